#include "solver/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <emmintrin.h>

#include <cerrno>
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

// The first CR or LF in [p, end), or end: sixteen bytes at a time, as lines
// are short and a byte-by-byte loop pays a mispredicted branch at every end.
const char* FindLineEnd(const char* p, const char* const end) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
    if (ends != 0) return p + __builtin_ctz(static_cast<unsigned>(ends));
  }
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

// Calls line(text) for each line of the data, by the reading rules.
template <typename Line>
void ForEachLine(std::string_view bytes, Line&& line) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    const char* const lineEnd = FindLineEnd(p, end);
    line(std::string_view(p, static_cast<size_t>(lineEnd - p)));
    if (lineEnd == end) return;  // a last line without a line end
    // CR LF is one line end; LF CR is two, so only a CR swallows a following LF.
    p = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n') ? 2 : 1);
  }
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
  size_t count = 0;
  ForEachLine(DataPart(bytes), [&count](std::string_view) { ++count; });
  return count;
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
