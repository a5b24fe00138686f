#include "solver/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "data_lines.h"
#include "map_pages.h"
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

std::string_view DataPart(std::string_view bytes) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
  return bytes;
}

std::vector<std::string_view> SplitDataLines(std::string_view bytes) {
  bytes = DataPart(bytes);
  std::vector<std::string_view> lines;
  lines.reserve(CountDataLines(bytes));
  data_lines::ForEachLine(bytes, 0, [&lines](std::string_view text) {
    lines.push_back(text);
    return true;
  });
  return lines;
}

size_t CountDataLines(std::string_view bytes) {
  bytes = DataPart(bytes);
  size_t count = 0, start = 0;
  data_lines::ForEachBlock(bytes, 0, [&](size_t offset, uint64_t ends, uint64_t marks) {
    count += static_cast<size_t>(__builtin_popcountll(ends));
    if (marks != 0) start = offset + 64 - static_cast<size_t>(__builtin_clzll(marks));
    return true;
  });
  return count + (start < bytes.size() ? 1 : 0);
}

std::vector<std::string_view> PickDataLines(std::string_view bytes, const std::vector<size_t>& numbers) {
  bytes = DataPart(bytes);
  std::vector<std::string_view> picked;
  picked.reserve(numbers.size());
  size_t number = 0;
  data_lines::ForEachLine(bytes, 0, [&](std::string_view text) {
    if (picked.size() < numbers.size() && numbers[picked.size()] == number) picked.push_back(text);
    ++number;
    return picked.size() < numbers.size();
  });
  picked.resize(numbers.size());  // numbers past the last line: empty texts
  return picked;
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
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size));
    MapPages(bytes.data(), bytes.data() + bytes.capacity());
  }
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
