// Fuzz target: the whole velmora-solve path on small data files. Checks: no
// crash; a known exit status; a solved file lists exactly n unknowns, last
// first.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data_file.h"
#include "number_text.h"
#include "solve_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecimalSeparator('.');
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  int expectedUnknown = -1;
  bool ordered = true;
  const SolveReport report = SolveDataFile(bytes, [&](std::string_view line) {
    const int unknown = std::atoi(std::string(line.substr(2)).c_str());
    if (expectedUnknown >= 0 && unknown != expectedUnknown) ordered = false;
    expectedUnknown = unknown - 1;
    ++lines;
  });
  const int n = UnknownsForLineCount(SplitDataLines(bytes).size());
  switch (report.status) {
    case kSolved:
      if (lines != n || !ordered || expectedUnknown != 0) std::abort();
      break;
    case kSingular:
    case kBadFile:
      if (lines != 0) std::abort();
      break;
    case kOverflow:
      if (lines >= n || !ordered) std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
