#include "solver/system_answer.h"

#include <algorithm>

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
  bool beyondDouble = false;
  for (int r = 0; r < n; ++r) {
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
