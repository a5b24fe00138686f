// SystemDocument: the system being edited, and the one owner of everything
// about it that lasts: the cell texts (the grid's model over the cell store),
// n, the history of changes with undo and redo, and what the last Compute read
// and gave. Every change to the texts or n goes through it; the grid and the
// scroll bar only show it, and the window's handlers are short adapters over
// it.
//
// n and the sizing. SetUnknowns(n) sizes the grid for n: n + 2 columns and
// n + 1 rows, the headers x(1)..x(n) and then "=" in column n + 1, the labels
// (1)..(n); no data cell is touched, and texts outside the size stay stored.
// AboutToResize comes first (the grid moves its current cell inside the new
// size, an open editor writing its text as a step of its own), UnknownsChanged
// after. The first sizing (from 0, when the window is made) is no step.
//
// Steps. Each change the user makes is one step of the history:
//   - a command brackets its changes in a Change scope, which may nest: the
//     outermost makes the step (a load, a paste, Wyczyść, Delete, Compute's
//     rewrite), and a change of n inside it is part of it;
//   - a change of n with no scope open is a step of its own, and the next
//     change of n by the same control merges into it while nothing else
//     happens in between: a drag of the scroll bar's thumb from 2 to 1000 is
//     one step, and so are two clicks on one of its arrows;
//   - the cell editor's text going into its cell is a step of its own.
// A step keeps only what it changed: each cell it touched once, with the
// text it had before (16 bytes and the text), and n before and after.
//
// Undo and redo swap the kept texts with the present ones, so each leaves the
// step holding the texts that were there just before it; n changes only when
// the step itself changed n. So undo followed by redo gives back exactly the
// state before the undo, texts and n. A new step drops whatever could have
// been redone. At most kSteps steps and kHistoryBytes of kept texts (cells and
// bytes) are kept: the oldest go first, the newest stays however large.
//
// Example (n = 2, as the window leaves it at start):
//   document.SetText(1, 1, "5");            // step 1 (in a scope, as the editor does)
//   document.SetUnknowns(3, scrollBar);     // step 2: n 2 -> 3
//   document.SetUnknowns(4, scrollBar);     // merged: step 2 is n 2 -> 4
//   document.Undo();                         // n = 2, cell (1, 1) still "5"
//   document.Undo();                         // cell (1, 1) empty, n still 2
//   document.Redo(); document.Redo();        // "5" and n = 4 again
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "solver/cell_block.h"

class GridModel;
class QUndoCommand;
class QUndoStack;
class SystemTexts;
struct SystemAnswer;

class SystemDocument : public QObject {
  Q_OBJECT
 public:
  explicit SystemDocument(QObject* parent = nullptr);
  ~SystemDocument() override;

  // The range of n.
  static constexpr int kMinUnknowns = 2;
  static constexpr int kMaxUnknowns = 1000;
  // The history's bounds.
  static constexpr int kSteps = 100;
  static constexpr size_t kHistoryBytes = size_t{256} << 20;

  GridModel* Model() const { return model_; }
  int Unknowns() const { return unknowns_; }
  std::string_view Text(int col, int row) const;
  QUndoStack* Stack() const { return stack_.get(); }
  // The bytes the history keeps, cells and texts, and the most it keeps:
  // kHistoryBytes unless set otherwise (tests use a small one).
  size_t HistoryBytes() const { return historyBytes_; }
  void SetHistoryLimit(size_t bytes) { historyLimit_ = bytes; }

  // The changes of a scope as one step of the history, however the scope is
  // left (errors included). `name` is the step's name; `control`, for a
  // change of n alone, what the user moved.
  class Change {
   public:
    Change(SystemDocument& document, const QString& name, const void* control = nullptr) : document_(document) {
      document_.Begin(name, control);
    }
    ~Change() { document_.End(); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

   private:
    SystemDocument& document_;
  };

  // Sizes for n (clamped into kMinUnknowns..kMaxUnknowns), as above. `control`
  // names what the user moved, for merging; it is never dereferenced.
  void SetUnknowns(int n, const void* control);
  void SetText(int col, int row, std::string_view text);
  // Wyczyść: each equation row 1..n loses every stored text, at every column,
  // hidden ones included, and gets its label back; row 0 and the rows beyond
  // n stay as they are.
  void ClearEquations();
  // Empties the cells of the block (corners in any order); negative corners
  // mean no block, and nothing changes.
  void EmptyBlock(int col1, int row1, int col2, int row2);
  // The block with its first field at (col, row), going right and down; what
  // would land outside the live cells (columns 1..n + 1, rows 1..n) is left
  // out, and an empty field empties its cell.
  void PasteBlock(int col, int row, const CellBlock& block);
  // The texts of a whole system into the live cells, row by row.
  void WriteSystem(const SystemTexts& texts);

  void Undo();
  void Redo();

  // What the last Compute read and gave (for the step-by-step window); null
  // before the first, and after a Compute that read no system, which says
  // why in ComputeFailure().
  void KeepComputed(std::shared_ptr<const SystemAnswer> computed);
  void KeepComputeFailure(std::string why);
  const std::shared_ptr<const SystemAnswer>& LastComputed() const { return lastComputed_; }
  const std::string& ComputeFailure() const { return computeFailure_; }

 signals:
  // The grid is about to become `cols` x `rows`.
  void AboutToResize(int cols, int rows);
  // The sizing for n has run, whoever changed n.
  void UnknownsChanged(int n);
  void ComputedChanged();

 public:
  // What a step changed: each cell once (by row, then column) with the text
  // it had before, all texts in one block; and n before and after. For the
  // history's steps (document_history.cpp).
  struct Cell {
    int32_t col, row;
    uint32_t offset, length;  // the kept text, in `texts`
  };
  struct Changes {
    std::vector<Cell> cells;  // while open: as they happen
    std::string texts;
    int unknownsBefore = 0, unknownsAfter = 0;
    size_t Bytes() const { return cells.capacity() * sizeof(Cell) + texts.capacity(); }
  };

 private:
  friend class DocumentStep;
  void Begin(const QString& name, const void* control);
  void End();
  // Called by the model with a cell's text just before a change replaces it.
  void Keep(int col, int row, std::string_view before);
  // Swaps the kept texts with the present ones; then n, when the step changed it.
  void Apply(Changes& changes, int unknowns);
  void Size(int n);
  // Drops the oldest steps until the history fits its limit.
  void Bound();

  GridModel* model_;  // a child of the document
  int unknowns_ = 0;
  std::unique_ptr<QUndoStack> stack_;
  size_t historyBytes_ = 0;
  size_t historyLimit_ = kHistoryBytes;
  // The step being made.
  int depth_ = 0;
  bool applying_ = false;
  QString name_;
  const void* control_ = nullptr;
  Changes open_;
  // The step of the run of changes of n going on, which the run's next change
  // merges into; null when nothing may merge (another step came, an undo or a
  // redo, or the run came back to where it started and its step went).
  const QUndoCommand* runStep_ = nullptr;
  bool merged_ = false;  // the last push merged into runStep_
  bool rebuilding_ = false;  // Bound() is pushing the kept steps again
  std::shared_ptr<const SystemAnswer> lastComputed_;
  std::string computeFailure_;
};
