#include "solver/system_answer.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "data_lines.h"
#include "map_pages.h"
#include "solver/data_file.h"
#include "solver/errors.h"
#include "solver/number_text.h"
#include "solver/solve_steps.h"
#include "solver/solve_system.h"

RowCells::RowCells(int n, char separator, Extended* const* matrix, CellKind* kinds, SystemTexts* texts,
                   int firstRow)
    : n_(n),
      separator_(separator),
      matrix_(matrix),
      texts_(texts),
      row_(firstRow),
      values_(matrix[firstRow]),
      kinds_(kinds + static_cast<size_t>(firstRow) * (static_cast<size_t>(n) + 1)) {}

void RowCells::PassOver(int col) {
  // Their kinds are kNotNumber already: AnswerSystem starts every kind so.
  for (; next_ < col; ++next_) values_[next_] = 0.0L;
}

void RowCells::EndRow() {
  PassOver(n_ + 1);
  if (texts_ != nullptr) texts_->EndRow();
  next_ = 0;
  kinds_ += static_cast<size_t>(n_) + 1;
  // The row after the last one has no values: nothing is taken there.
  if (++row_ < n_) values_ = matrix_[row_];
}

void LineRows::ReadRows(int from, int to, RowCells& cells) const {
  const size_t width = static_cast<size_t>(n_) + 1;
  for (int r = from; r < to; ++r) {
    const size_t first = static_cast<size_t>(r) * width;
    for (size_t c = 0; c < width; ++c) cells.Take(static_cast<int>(c), lines_[first + c]);
    cells.EndRow();
  }
}

DataFileRows::DataFileRows(std::string_view bytes, int n) : bytes_(DataPart(bytes)), n_(n) {}

void DataFileRows::ReadRows(int from, int to, RowCells& cells) const {
  if (from >= to) return;
  const int width = n_ + 1;
  const size_t start = data_lines::LineStart(bytes_, static_cast<size_t>(from) * static_cast<size_t>(width));
  int row = from, col = 0;
  data_lines::ForEachLine(bytes_, start, [&](std::string_view text) {
    cells.Take(col, text);
    if (++col < width) return true;
    cells.EndRow();
    col = 0;
    return ++row < to;
  });
  // Rows the bytes fall short of (the caller counted the lines: none) are empty.
  for (; row < to; ++row) cells.EndRow();
}

void TextRows::ReadRows(int from, int to, RowCells& cells) const {
  for (int r = from; r < to; ++r) {
    for (int c = 0; c <= texts_.Unknowns(); ++c) cells.Take(c, texts_.Text(r, c));
    cells.EndRow();
  }
}

namespace {

// The pages of rows from..to-1 of the matrix (each n + 1 values wide) mapped
// before their cells are written (map_pages.h).
void MapRows(Extended* const* a, int from, int to, int n) {
  if (from < to) MapPages(a[from], a[to - 1] + n + 1);
}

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

  // Step 2: every cell by the rule, row by row as the cells are stored. Every
  // cell of the matrix is written here (a cell no row gives is empty: 0), by
  // the thread that reads its row, which is so the first to touch its pages.
  // Each thread has a RowCells of its own, on its own stack: what it notes at
  // every cell (a number beyond the double range) shares no cache line with
  // the other's.
  Extended** a = arrays.matrix.get();
  const auto width = static_cast<size_t>(n) + 1;
  result.cells.assign(static_cast<size_t>(n) * width, CellKind::kNotNumber);
  auto readRows = [&](int from, int to, bool& beyondDouble) {
    MapRows(a, from, to, n);
    RowCells cells(n, separator, a, result.cells.data(), hooks.keepTexts ? &result.texts : nullptr, from);
    rows.ReadRows(from, to, cells);
    beyondDouble = cells.beyondDouble_;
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
