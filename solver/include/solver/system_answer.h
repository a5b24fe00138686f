// AnswerSystem: the program's answer to a system given as cell texts. It is
// the one way from texts to an answer: Compute, velmora-solve and the
// accuracy report of the exact answer all take it, so the report judges
// exactly the answer the program gave.
//
// In:   n >= 1; the decimal separator the texts are read with (no
//       process-wide state is read: any thread may call it); the cells, row by
//       row (CellRows: for each row 0..n-1 the texts of columns 0..n, the
//       right-hand side last, a cell not given being empty); and hooks.
// Steps:
//   1. The arrays for the solve (alloc_array). Refused: outcome kNoMemory,
//      nothing else is done and no hook is called.
//   2. Every cell by the rule of solver/system_texts.h (ClassifyCell): its
//      kind in `cells`, its value in the matrix (0 for a non-number), and,
//      with keepTexts, its text in `texts` ("0" for a non-number).
//   3. hooks.read(answer), once every cell is read and before anything is
//      solved: the caller acts on the kinds (Compute writes "0" into its grid,
//      velmora-solve lists the lines). Returning false ends the work here
//      (outcome kNotSolved); an exception it throws passes through.
//   4. A cell beyond the double range: outcome kBeyondDouble, no solve.
//   5. SolveSystem. Each unknown goes, as it is delivered, into answer.values
//      and answer.shown (FormatNumber with the separator) and to hooks.deliver
//      with its result line's text, so a caller shows it at once. Outcome
//      kSolved or kSingular, or kOverflow when the solve overflowed (the
//      unknowns delivered before that stay).
// Out:  a SystemAnswer; `product` is the diagonal product the solve left.
// Fails: std::bad_alloc (the texts, the kinds), and what a hook throws.
//
// Example: rows "2", "1", "5" and "1", "x", "1" at n = 2 ('.'): cells
//   kNumber except (1, 1) kNotNumber; texts "2 1 5 / 1 0 1"; the solve of
//   (2, 1 | 5), (1, 0 | 1) delivers x[2] = 3 then x[1] = 1; outcome kSolved.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/extended.h"
#include "solver/system_texts.h"

// The program's own answer, as Compute and velmora-solve show it.
struct ProgramAnswer {
  enum class Outcome { kSolved, kSingular, kOverflow, kBeyondDouble, kNoMemory, kNotSolved };
  Outcome outcome = Outcome::kNotSolved;
  std::vector<Extended> values;    // unknown n first
  std::vector<std::string> shown;  // FormatNumber of each, as listed
};

// What one run of AnswerSystem read and gave.
struct SystemAnswer {
  SystemAnswer(int unknowns, char separator, bool keepTexts)
      : n(unknowns), texts(keepTexts ? unknowns : 0, separator) {}
  int Unknowns() const { return n; }

  int n;
  SystemTexts texts;             // after the rule (for no unknowns unless keepTexts)
  std::vector<CellKind> cells;   // n rows of n + 1, row by row
  size_t notNumbers = 0;         // cells of kind kNotNumber
  // The matrix as read, n rows of n + 1, for systems small enough that the
  // step-by-step window shows their steps (n <= kMaxRecordedUnknowns).
  std::vector<Extended> matrix;
  Extended product = 1.0L;       // the diagonal product
  ProgramAnswer answer;
};

class CellRows;
struct AnswerHooks;

// Where the cells of a system go as they are read: each cell by the rule of
// solver/system_texts.h (ClassifyCell) into its place in the matrix, its kind,
// and (with the texts kept) its text. A cell not given is empty: 0, kNotNumber,
// "0". AnswerSystem makes one for each thread that reads and hands it to
// CellRows::ReadRows, so what a thread writes besides the cells stays in a
// RowCells of its own.
class RowCells {
 public:
  // The cell at `col` of the current row. Columns in increasing order, each
  // in 0..n; those passed over are empty. Inline: called once per cell.
  void Take(int col, std::string_view text) {
    if (col != next_) PassOver(col);
    const CellKind kind = ClassifyCell(text, separator_, values_[col]);
    kinds_[col] = kind;
    beyondDouble_ |= kind == CellKind::kBeyondDouble;
    if (texts_ != nullptr && kind == CellKind::kNumber) texts_->Put(col, text);
    next_ = col + 1;
  }
  // Ends the current row (the columns after the last one taken are empty);
  // the next row becomes current.
  void EndRow();

 private:
  friend SystemAnswer AnswerSystem(int n, char separator, const CellRows& rows, const AnswerHooks& hooks);
  RowCells(int n, char separator, Extended* const* matrix, CellKind* kinds, SystemTexts* texts, int firstRow);
  // Empties the columns from next_ to col - 1.
  void PassOver(int col);

  int n_;
  char separator_;
  Extended* const* matrix_;
  SystemTexts* texts_;  // null unless the texts are kept
  int row_;             // the current row
  Extended* values_;    // its values
  CellKind* kinds_;     // and kinds
  int next_ = 0;        // the column after the last one taken
  bool beyondDouble_ = false;
};

// The texts of a system's cells, row by row.
class CellRows {
 public:
  virtual ~CellRows() = default;
  // Gives `cells` the rows from..to-1 in order: for each row, Take(col, text)
  // for its cells that hold a text, columns in increasing order, then
  // EndRow(). When a large system is read, called for the two halves of the
  // rows from two threads at once, each with a RowCells of its own.
  virtual void ReadRows(int from, int to, RowCells& cells) const = 0;
};

// A system's cells from the lines of a data file: row r is lines r(n + 1) to
// r(n + 1) + n.
class LineRows : public CellRows {
 public:
  LineRows(const std::vector<std::string_view>& lines, int n) : lines_(lines), n_(n) {}
  void ReadRows(int from, int to, RowCells& cells) const override;

 private:
  const std::vector<std::string_view>& lines_;
  int n_;
};

// A system's cells straight out of a data file's bytes (solver/data_file.h),
// with no table of its lines: the bytes hold n(n + 1) lines, row r being
// lines r(n + 1) to r(n + 1) + n. The rows from `from` on are found by
// counting line ends up to their first line. The bytes must outlive it.
class DataFileRows : public CellRows {
 public:
  DataFileRows(std::string_view bytes, int n);
  void ReadRows(int from, int to, RowCells& cells) const override;

 private:
  std::string_view bytes_;  // the data part
  int n_;
};

// A system's cells from SystemTexts.
class TextRows : public CellRows {
 public:
  explicit TextRows(const SystemTexts& texts) : texts_(texts) {}
  void ReadRows(int from, int to, RowCells& cells) const override;

 private:
  const SystemTexts& texts_;
};

struct AnswerHooks {
  std::function<bool(const SystemAnswer&)> read;
  std::function<void(int unknown, std::string_view shown)> deliver;
  bool keepTexts = true;
};

SystemAnswer AnswerSystem(int n, char separator, const CellRows& rows, const AnswerHooks& hooks = {});
