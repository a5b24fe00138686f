#include "solver/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::vector<std::string_view> SplitDataLines(std::string_view bytes) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));

  std::vector<std::string_view> lines;
  size_t start = 0, i = 0;
  const size_t size = bytes.size();
  while (i < size) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(bytes.substr(start, i - start));
    // CR LF is one line end; LF CR is two, so only a CR swallows a following LF.
    i += (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < size) lines.push_back(bytes.substr(start));
  return lines;
}

size_t CountDataLines(std::string_view bytes) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));

  // Every line end closes one line; a last line without one still counts.
  size_t count = 0;
  const size_t size = bytes.size();
  size_t i = 0;
  bool open = false;  // a line has started since the last line end
  while (i < size) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      open = true;
      ++i;
      continue;
    }
    ++count;
    open = false;
    i += (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
  }
  return count + (open ? 1 : 0);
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowOpenError(ShownName(path), errno);
  // Closed on every way out, a failed allocation for a huge file included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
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
