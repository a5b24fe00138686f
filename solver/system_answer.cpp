#include "solver/system_answer.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "solver/errors.h"
#include "solver/number_text.h"
#include "solver/solve_steps.h"
#include "solver/solve_system.h"

void LineRows::ForEachInRow(int row, const std::function<void(int col, std::string_view text)>& visit) const {
  const size_t width = static_cast<size_t>(n_) + 1;
  const size_t first = static_cast<size_t>(row) * width;
  for (size_t c = 0; c < width; ++c)
    if (!lines_[first + c].empty()) visit(static_cast<int>(c), lines_[first + c]);
}

void TextRows::ForEachInRow(int row, const std::function<void(int col, std::string_view text)>& visit) const {
  for (int c = 0; c <= texts_.Unknowns(); ++c) visit(c, texts_.Text(row, c));
}

namespace {

// From this many unknowns on, the cells of a large system are read by two
// threads, each half of the rows: converting a million texts takes about a
// tenth of the solve's time, while the solve has both cores.
constexpr int kTwoThreadReadUnknowns = 200;

// Runs second on a thread of its own while first runs here, when the system
// is large enough and nothing is kept in row order (kept texts are appended
// row by row); false, having run neither, otherwise or when no thread can be
// started.
template <typename Second, typename First>
bool ReadInTwoHalves(int n, bool keepTexts, Second&& second, First&& first) {
  if (keepTexts || n < kTwoThreadReadUnknowns) return false;
  std::exception_ptr secondFailed;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        second();
      } catch (...) {
        secondFailed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::exception_ptr firstFailed;
  try {
    first();
  } catch (...) {
    firstFailed = std::current_exception();
  }
  helper.join();
  if (firstFailed) std::rethrow_exception(firstFailed);
  if (secondFailed) std::rethrow_exception(secondFailed);
  return true;
}

}  // namespace

SystemAnswer AnswerSystem(int n, char separator, const CellRows& rows, const AnswerHooks& hooks) {
  SystemAnswer result(n, separator, hooks.keepTexts);
  ProgramAnswer& answer = result.answer;

  // Step 1: the arrays, before anything else.
  const SystemArrays arrays = AllocSystemArrays(n);
  if (!arrays) {
    answer.outcome = ProgramAnswer::Outcome::kNoMemory;
    return result;
  }

  // Step 2: every cell by the rule, row by row as the cells are stored. A
  // cell no row gives is empty, which is no number: 0.
  Extended** a = arrays.matrix.get();
  const auto width = static_cast<size_t>(n) + 1;
  result.cells.assign(static_cast<size_t>(n) * width, CellKind::kNotNumber);
  // Each thread notes a number beyond the double range in a flag of its own,
  // told once at the end: flags side by side in one cache line, written at
  // every cell by both threads, would cost more than the conversions.
  auto readRows = [&](int from, int to, bool& beyondDoubleSeen) {
    bool beyondDouble = false;
    for (int r = from; r < to; ++r) {
      std::fill(a[r], a[r] + n + 1, 0.0L);
      CellKind* kinds = result.cells.data() + static_cast<size_t>(r) * width;
      rows.ForEachInRow(r, [&](int c, std::string_view text) {
        const CellKind kind = ClassifyCell(text, separator, a[r][c]);
        kinds[c] = kind;
        beyondDouble |= kind == CellKind::kBeyondDouble;
        if (kind == CellKind::kNumber && hooks.keepTexts) result.texts.Put(c, text);
      });
      if (hooks.keepTexts) result.texts.EndRow();
    }
    beyondDoubleSeen = beyondDouble;
  };
  bool beyondDouble = false, beyondInSecondHalf = false;
  if (!ReadInTwoHalves(n, hooks.keepTexts, [&] { readRows(n / 2, n, beyondInSecondHalf); },
                       [&] { readRows(0, n / 2, beyondDouble); }))
    readRows(0, n, beyondDouble);
  beyondDouble |= beyondInSecondHalf;
  result.notNumbers = static_cast<size_t>(std::count(result.cells.begin(), result.cells.end(), CellKind::kNotNumber));
  if (n <= kMaxRecordedUnknowns)
    for (int r = 0; r < n; ++r) result.matrix.insert(result.matrix.end(), a[r], a[r] + n + 1);

  // Step 3: the caller's turn.
  if (hooks.read && !hooks.read(result)) return result;

  // Step 4: a number beyond the double range is never solved with.
  if (beyondDouble) {
    answer.outcome = ProgramAnswer::Outcome::kBeyondDouble;
    return result;
  }

  // Step 5: the solve; each unknown is shown as soon as it is known.
  answer.values.reserve(static_cast<size_t>(n));
  answer.shown.reserve(static_cast<size_t>(n));
  try {
    const SolveOutcome outcome =
        SolveSystem(n, a, arrays.vector.get(), result.product, [&](int unknown, Extended value) {
          answer.values.push_back(value);
          answer.shown.push_back(FormatNumber(value, separator));
          if (hooks.deliver) hooks.deliver(unknown, answer.shown.back());
        });
    answer.outcome =
        outcome == SolveOutcome::Solved ? ProgramAnswer::Outcome::kSolved : ProgramAnswer::Outcome::kSingular;
  } catch (const EOverflow&) {
    answer.outcome = ProgramAnswer::Outcome::kOverflow;
  }
  return result;
}
