// Fuzz target: splitting data-file bytes into lines. Checks: no crash, no line
// holds a line end, the count agrees with a plain reference count. (The line
// count rule is checked for every count in data_file_test.cpp.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "solver/data_file.h"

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

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = SplitDataLines(bytes);
  for (auto line : lines)
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string_view::npos) Fail("a line holds a line end");
  if (lines.size() != ReferenceCount(bytes)) Fail("the line count differs from the plain count");
  return 0;
}
