#include "data_file.h"

#include <cmath>
#include <cstring>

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

int UnknownsForLineCount(size_t lineCount) {
  // n*(n+1) grows monotonically, so the root of n^2 + n - count is the only
  // candidate; check its neighbours against rounding.
  const auto root = static_cast<long long>(std::sqrt(static_cast<double>(lineCount)));
  for (long long n = root - 1; n <= root + 1; ++n) {
    if (n >= 2 && n <= 1000 && static_cast<size_t>(n * (n + 1)) == lineCount) return static_cast<int>(n);
  }
  return 0;
}
