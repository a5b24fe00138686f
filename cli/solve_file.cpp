#include "solve_file.h"

#include <new>
#include <vector>

#include "solver/data_file.h"
#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/number_text.h"
#include "solver/solve_system.h"

SolveReport SolveDataFile(std::string_view bytes, const std::function<void(std::string_view)>& emit,
                          const SolveOptions& options) try {
  // Counted first, so a count no n allows is refused without a line table.
  const int n = UnknownsForLineCount(CountDataLines(bytes));
  if (n == 0) return {kBadFile, kWrongLineCountMessage};
  const std::vector<std::string_view> lines = SplitDataLines(bytes);

  const SystemArrays arrays = AllocSystemArrays(n);
  if (!arrays) return {kNoMemory, kNoMemoryMessage};

  try {
    // Every line is tested before anything is solved.
    const auto width = static_cast<size_t>(n + 1);
    NotNumbers notNumbers;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (TakeNumber(lines[k], arrays.matrix.get()[k / width][k % width])) continue;
      if (notNumbers.listed.size() < NotNumbers::kListed) notNumbers.listed.push_back({k + 1, lines[k]});
      ++notNumbers.count;
    }
    if (notNumbers.count > 0) {
      if (options.notNumbers) options.notNumbers(notNumbers);
      if (options.strict)
        return {kBadFile, notNumbers.count == 1 ? std::string("1 line is not a number")
                                                : std::to_string(notNumbers.count) + " lines are not numbers"};
    }

    Extended product = 1.0L;
    std::string line;
    const SolveOutcome outcome =
        SolveSystem(n, arrays.matrix.get(), arrays.vector.get(), product, [&](int unknown, Extended value) {
          line = FormatResultLine(unknown, value) + "\n";
          emit(line);
        });
    if (outcome == SolveOutcome::Singular)
      return {kSingular, kSingularMessage};
  } catch (const EOverflow& e) {
    return {kOverflow, WithFullStop(e.Message())};
  }
  return {kSolved, {}};
} catch (const std::bad_alloc&) {
  // The line table or the solver's scratch did not fit, as the arrays may not.
  return {kNoMemory, kNoMemoryMessage};
}
