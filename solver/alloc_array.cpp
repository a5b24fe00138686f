#include "solver/alloc_array.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<std::FILE*> messageStream{nullptr};  // null: stdout

}  // namespace

void SetAllocMessageStream(std::FILE* stream) { messageStream.store(stream, std::memory_order_relaxed); }

void* alloc_array(int D, int s, ...) {
  if (D <= 0 || s <= 0) return nullptr;

  // Step 1: take the extents off the argument list.
  int* extents = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(D)));
  if (!extents) return nullptr;
  va_list args;
  va_start(args, s);
  for (int l = 0; l < D; ++l) extents[l] = va_arg(args, int);
  va_end(args);

  // Step 2: sizes. Computed wide so a request that does not fit is refused
  // instead of wrapping into a small block.
  constexpr int64_t P = sizeof(void*);
  int64_t tables = 0, count = 1;
  bool fits = true;
  for (int l = 0; l < D && fits; ++l) {
    if (extents[l] <= 0) fits = false;
    count *= extents[l];
    if (count > INT_MAX) fits = false;
    if (l < D - 1) tables += P * count;
    if (tables > INT_MAX) fits = false;
  }
  const int64_t gap = fits ? (s - tables % s) % s : 0;
  const int64_t elementBytes = count * s;
  const int64_t total = tables + gap + elementBytes;
  if (!fits || elementBytes > INT_MAX || total > INT_MAX) {
    std::free(extents);
    return nullptr;
  }

  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(total)));
  if (!block) {
    std::FILE* stream = messageStream.load(std::memory_order_relaxed);
    if (!stream) stream = stdout;
    std::fprintf(stream, "Error allocating %d dim matrix of size %d\n", D, static_cast<int>(total));
    std::fflush(stream);
    std::free(extents);
    return nullptr;
  }

  // Step 3: fill the tables in one pass. Each level's slots follow the previous
  // level's; the address they receive runs through the next level (or, for the
  // last level, through the element rows after the gap).
  char* address = block + P * extents[0];
  char** slot = reinterpret_cast<char**>(block);
  int64_t runningCount = 1;
  for (int l = 0; l <= D - 2; ++l) {
    int64_t stride;
    if (l < D - 2) {
      stride = P * extents[l + 1];
    } else {
      address += gap;
      stride = static_cast<int64_t>(s) * extents[D - 1];
    }
    const int64_t slots = runningCount * extents[l];
    for (int64_t e = 0; e < slots; ++e) {
      *slot++ = address;
      address += stride;
    }
    runningCount = slots;
  }

  std::free(extents);
  return block;
}
