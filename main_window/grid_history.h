// GridHistory: undo and redo for the grid's texts and n, on Qt's QUndoStack.
//
// A command brackets its changes in a Step; every cell text the grid replaces
// meanwhile (a write, or a row clear) is kept with its old text, and n with
// its old value. When the Step ends, whatever changed becomes one entry of the
// stack; a Step that changed nothing leaves none. A committed cell edit is a
// step of its own. The result list is no part of the history.
//
// A step holds only what it changed, once: each cell it touched with the text
// it had before the step (16 bytes and the text). Undo and redo swap the kept
// texts with the grid's, so after either the step holds the texts the grid had
// just before. Undo puts the texts back first and then n; redo does the same
// with the other side, so the sizing that n runs finds its labels already in
// place.
//
// Example:
//   {
//     GridHistory::Step step(history, "Wyczyść");
//     grid->ClearRow(1);              // kept: every text row 1 held
//   }                                 // one entry on the stack
//   history.Stack()->undo();          // row 1 as it was
#pragma once

#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStringGrid;

class GridHistory {
 public:
  // `unknowns` reads n; `setUnknowns` sets it as the window does (the scroll
  // bar, then the sizing).
  GridHistory(TStringGrid* grid, std::function<int()> unknowns, std::function<void(int)> setUnknowns);
  ~GridHistory();
  GridHistory(const GridHistory&) = delete;
  GridHistory& operator=(const GridHistory&) = delete;

  QUndoStack* Stack() const { return stack_.get(); }

  // The changes of a scope as one step. Steps may nest; the outermost makes
  // the entry, however the scope is left (errors included).
  class Step {
   public:
    Step(GridHistory& history, const QString& name) : history_(history) { history_.Begin(name); }
    ~Step() { history_.End(); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    GridHistory& history_;
  };

  // The oldest steps are dropped beyond this many.
  static constexpr int kSteps = 100;

 private:
  friend class GridStep;
  struct Change {
    int32_t col, row;
    uint32_t offset, length;  // the kept text, in `texts`
  };
  struct Changes {
    std::vector<Change> cells;  // while open: as they happen; then by row and column, each cell once
    std::string texts;
    int unknownsBefore = 0, unknownsAfter = 0;
  };

  void Begin(const QString& name);
  void End();
  void Keep(int col, int row, std::string_view before);
  // Swaps the kept texts with the grid's, then sets n to `unknowns`.
  void Apply(Changes& changes, int unknowns);

  TStringGrid* grid_;
  std::function<int()> unknowns_;
  std::function<void(int)> setUnknowns_;
  // The context of the connections to the grid, so they end with it.
  std::unique_ptr<QUndoStack> stack_;
  int depth_ = 0;
  bool applying_ = false;
  QString name_;
  Changes open_;
};
