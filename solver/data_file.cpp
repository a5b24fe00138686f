#include "solver/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <emmintrin.h>

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "solver/errors.h"

namespace {

// How a message names the file at `path`: its absolute form. An empty name
// has none and is shown as given.
std::string ShownName(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(path, failed).lexically_normal();
  return failed || path.empty() ? path : full.string();
}

[[noreturn]] void ThrowOpenError(const std::string& name, int error) {
  throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(error));
}

}  // namespace

namespace {

// The bytes up to the first byte 0, where the data end.
std::string_view DataPart(std::string_view bytes) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
  return bytes;
}

// The line ends of a block of 64 bytes: bit i for byte i.
struct EndMasks {
  uint64_t cr = 0, lf = 0;
};

EndMasks Masks(const char* p) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  EndMasks m;
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m.cr |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))) << (16 * k);
    m.lf |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))) << (16 * k);
  }
  return m;
}

// Calls block(offset, ends, marks) for each 64 bytes of the data: `marks` has
// a bit at every CR and LF, `ends` at those that end a line (a CR, or an LF
// not right after a CR: CR LF is one line end, LF CR two). The last block is
// copied into zeros, which end nothing.
template <typename Block>
void ForEachBlock(std::string_view bytes, Block&& block) {
  uint64_t crBefore = 0;  // a CR as the previous block's last byte
  for (size_t offset = 0; offset < bytes.size(); offset += 64) {
    EndMasks m;
    if (bytes.size() - offset >= 64) {
      m = Masks(bytes.data() + offset);
    } else {
      char last[64] = {};
      std::memcpy(last, bytes.data() + offset, bytes.size() - offset);
      m = Masks(last);
    }
    const uint64_t afterCr = (m.cr << 1) | crBefore;
    crBefore = m.cr >> 63;
    block(offset, m.cr | (m.lf & ~afterCr), m.cr | m.lf);
  }
}

// Calls line(text) for each line of the data, by the reading rules: every
// line end ends one line, and text after the last one is a line too.
template <typename Line>
void ForEachLine(std::string_view bytes, Line&& line) {
  size_t start = 0;
  ForEachBlock(bytes, [&](size_t offset, uint64_t ends, uint64_t marks) {
    for (; marks != 0; marks &= marks - 1) {
      const auto bit = static_cast<unsigned>(__builtin_ctzll(marks));
      const size_t at = offset + bit;
      if ((ends >> bit) & 1) line(std::string_view(bytes.data() + start, at - start));
      start = at + 1;  // past a line end, or past the LF of a CR LF
    }
  });
  if (start < bytes.size()) line(bytes.substr(start));
}

}  // namespace

std::vector<std::string_view> SplitDataLines(std::string_view bytes) {
  bytes = DataPart(bytes);
  std::vector<std::string_view> lines;
  lines.reserve(CountDataLines(bytes));
  ForEachLine(bytes, [&lines](std::string_view text) { lines.push_back(text); });
  return lines;
}

size_t CountDataLines(std::string_view bytes) {
  bytes = DataPart(bytes);
  size_t count = 0, start = 0;
  ForEachBlock(bytes, [&](size_t offset, uint64_t ends, uint64_t marks) {
    count += static_cast<size_t>(__builtin_popcountll(ends));
    if (marks != 0) start = offset + 64 - static_cast<size_t>(__builtin_clzll(marks));
  });
  return count + (start < bytes.size() ? 1 : 0);
}

int UnknownsForLineCount(size_t lineCount) {
  // n*(n+1) grows monotonically, so the root of n^2 + n - count is the only
  // candidate; check its neighbours against rounding.
  const auto root = static_cast<long long>(std::sqrt(static_cast<double>(lineCount)));
  for (long long n = root - 1; n <= root + 1; ++n) {
    if (n >= 2 && n <= 1000 && static_cast<size_t>(n * (n + 1)) == lineCount) return static_cast<int>(n);
  }
  return 0;
}

std::string ReadWholeFile(const std::string& path) {
  // Opened without waiting: a named pipe would otherwise hold the caller
  // until some program writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowOpenError(ShownName(path), errno);
  // Closed on every way out, a failed allocation for a huge file included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A data file is a regular file: a pipe, a device or a socket may never
  // end, or never begin.
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowOpenError(ShownName(path), errno);
  if (S_ISDIR(info.st_mode)) ThrowOpenError(ShownName(path), EISDIR);
  if (!S_ISREG(info.st_mode))
    throw EFOpenError("Cannot open file \"" + ShownName(path) + "\". Not a regular file");
  return ReadWholeFile(fd, ShownName(path));
}

std::string ReadWholeFile(int fd, const std::string& name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowOpenError(name, errno);
  if (S_ISDIR(info.st_mode)) ThrowOpenError(name, EISDIR);
  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOpenError(name, errno);
    }
    // The data end at the first byte 0: nothing after it is read (a device
    // such as /dev/zero would never end).
    if (const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(got))) {
      bytes.append(buffer, static_cast<size_t>(static_cast<const char*>(nul) - buffer));
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}
