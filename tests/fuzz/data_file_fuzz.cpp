// Fuzz target: splitting data-file bytes into lines. Checks: no crash, no line
// holds a line end, the count agrees with a plain reference count, and the
// line count rule agrees with a plain search.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data_file.h"

namespace {

// Line ends normalised to LF, then counted; a last line without one counts.
size_t ReferenceCount(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string lf;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lf += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      lf += bytes[i];
    }
  }
  size_t count = 0;
  for (char c : lf) count += c == '\n';
  if (!lf.empty() && lf.back() != '\n') ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = SplitDataLines(bytes);
  for (auto line : lines)
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string_view::npos) std::abort();
  if (lines.size() != ReferenceCount(bytes)) std::abort();

  const int n = UnknownsForLineCount(size);
  int expected = 0;
  for (int m = 2; m <= 1000 && !expected; ++m)
    if (static_cast<size_t>(m) * static_cast<size_t>(m + 1) == size) expected = m;
  if (n != expected) std::abort();
  return 0;
}
