#include "solve_file.h"

#include <new>
#include <vector>

#include "solver/data_file.h"
#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/number_text.h"

SolveReport SolveDataFile(std::string_view bytes, const std::function<void(std::string_view)>& emit,
                          const SolveOptions& options) try {
  // Counted first, so a count no n allows is refused before anything is
  // read; the cells are then read straight out of the bytes, with no table
  // of the lines.
  const int n = UnknownsForLineCount(CountDataLines(bytes));
  if (n == 0) return {kBadFile, kWrongLineCountMessage, {}};

  // Every line is read before anything is solved: the lines that are no
  // number are told (and refused under --strict); a number beyond the double
  // range ends the run before them.
  AnswerHooks hooks;
  hooks.keepTexts = options.keepTexts;
  hooks.read = [&](const SystemAnswer& read) {
    if (read.notNumbers == 0) return true;
    for (CellKind kind : read.cells)
      if (kind == CellKind::kBeyondDouble) return true;
    NotNumbers notNumbers;
    notNumbers.count = read.notNumbers;
    // Cell k is line k of the file.
    std::vector<size_t> listed;
    for (size_t k = 0; k < read.cells.size() && listed.size() < NotNumbers::kListed; ++k)
      if (read.cells[k] == CellKind::kNotNumber) listed.push_back(k);
    const std::vector<std::string_view> texts = PickDataLines(bytes, listed);
    for (size_t i = 0; i < listed.size(); ++i) notNumbers.listed.push_back({listed[i] + 1, texts[i]});
    if (options.notNumbers) options.notNumbers(notNumbers);
    return !options.strict;
  };
  std::string line;
  hooks.deliver = [&](int unknown, std::string_view shown) {
    line = FormatResultLine(unknown, shown);
    line += '\n';
    emit(line);
  };
  SystemAnswer system = AnswerSystem(n, DecimalSeparator(), DataFileRows(bytes, n), hooks);

  using Outcome = ProgramAnswer::Outcome;
  switch (system.answer.outcome) {
    case Outcome::kNoMemory:
      return {kNoMemory, kNoMemoryMessage, {}};
    case Outcome::kBeyondDouble:
      return {kOverflow, WithFullStop(EOverflow().Message()), {}};
    case Outcome::kNotSolved: {
      const size_t count = system.notNumbers;
      return {kBadFile, count == 1 ? std::string("1 line is not a number")
                                   : std::to_string(count) + " lines are not numbers", {}};
    }
    case Outcome::kSingular:
      return {kSingular, kSingularMessage, std::move(system)};
    case Outcome::kOverflow:
      return {kOverflow, WithFullStop(EOverflow().Message()), std::move(system)};
    case Outcome::kSolved:
      break;
  }
  return {kSolved, {}, std::move(system)};
} catch (const std::bad_alloc&) {
  // The kinds, the texts or the solver's scratch did not fit, as the arrays
  // may not.
  return {kNoMemory, kNoMemoryMessage, {}};
}
