// Fuzz target: the whole velmora-solve path on small data files, against the
// same cells solved by the plain loops. Checks: no crash; the exit status the
// plain loops call for; each result line the text of the plain loops'
// unknown, in order, and none after an overflow; and SolveSystem on those
// cells bit for bit as the plain loops (solve_oracle.h).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/data_file.h"
#include "solver/number_text.h"
#include "solve_file.h"
#include "solve_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecimalSeparator('.');
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> printed;
  const SolveReport report = SolveDataFile(bytes, [&](std::string_view line) { printed.emplace_back(line); });

  // Step 1: n from the line count: the n in 2..1000 with n(n+1) lines.
  const std::vector<std::string_view> lines = SplitDataLines(bytes);
  int n = 0;
  for (int m = 2; m <= 1000; ++m)
    if (static_cast<size_t>(m) * static_cast<size_t>(m + 1) == lines.size()) n = m;
  auto expectReport = [&](int status, size_t lineCount) {
    if (report.status != status || printed.size() != lineCount)
      oracle::Fail("status %d with %zu lines, expected %d with %zu (n %d)", report.status, printed.size(), status,
                   lineCount, n);
  };
  if (n == 0) {
    expectReport(kBadFile, 0);
    return 0;
  }

  // Step 2: the cells, equation by equation: a number's value, 0 for any
  // other text. A number beyond the double range is an overflow before
  // anything is solved.
  oracle::Block cells(n);
  const auto width = static_cast<size_t>(n + 1);
  for (size_t k = 0; k < lines.size(); ++k) {
    Extended value = 0.0L;
    if (TryParseNumber(lines[k], value) && std::isinf(static_cast<double>(value))) {
      expectReport(kOverflow, 0);
      return 0;
    }
    cells[static_cast<int>(k / width)][k % width] = value;
  }

  // Step 3: SolveSystem and the plain loops on these cells, then the
  // report from the plain loops' unknowns.
  const oracle::PlainSolve plain = oracle::ExpectSolveAsPlainLoops(n, cells, 0);
  if (plain.singular) {
    expectReport(kSingular, 0);
    return 0;
  }
  expectReport(plain.Solved(n) ? kSolved : kOverflow, plain.unknowns.size());
  for (size_t i = 0; i < printed.size(); ++i) {
    const int unknown = n - static_cast<int>(i);
    const std::string line = FormatResultLine(unknown, plain.unknowns[i]) + "\n";
    if (printed[i] != line) oracle::Fail("line %zu is [%s], the plain loops give [%s]", i, printed[i].c_str(), line.c_str());
  }
  return 0;
}
