#include "grid_history.h"

#include <QUndoCommand>
#include <utility>

#include "string_grid.h"

// One entry of the stack: the texts and n a step changed. The changes are in
// the grid already when it is pushed, so the push's own redo() does nothing.
class GridStep : public QUndoCommand {
 public:
  GridStep(GridHistory& history, const QString& name, GridHistory::Changes changes)
      : QUndoCommand(name), history_(history), changes_(std::move(changes)) {}

  void undo() override { history_.Apply(changes_, true, changes_.unknownsBefore); }
  void redo() override {
    if (pushed_) history_.Apply(changes_, false, changes_.unknownsAfter);
    pushed_ = true;
  }

 private:
  GridHistory& history_;
  GridHistory::Changes changes_;
  bool pushed_ = false;
};

GridHistory::GridHistory(TStringGrid* grid, std::function<int()> unknowns, std::function<void(int)> setUnknowns)
    : grid_(grid), unknowns_(std::move(unknowns)), setUnknowns_(std::move(setUnknowns)), stack_(new QUndoStack) {
  stack_->setUndoLimit(kSteps);
  grid_->SetChangeObserver([this](int col, int row, std::string_view before) { Keep(col, row, before); });
  // A committed cell edit is a step of its own.
  QObject::connect(grid_, &TStringGrid::EditCommitting, stack_.get(),
                   [this] { Begin(QString::fromUtf8("Edycja komórki")); });
  QObject::connect(grid_, &TStringGrid::EditCommitted, stack_.get(), [this] { End(); });
}

GridHistory::~GridHistory() { grid_->SetChangeObserver(nullptr); }

void GridHistory::Begin(const QString& name) {
  if (depth_++ > 0) return;
  name_ = name;
  open_ = Changes{};
  open_.unknownsBefore = unknowns_();
}

void GridHistory::End() {
  if (depth_ == 0 || --depth_ > 0) return;
  open_.unknownsAfter = unknowns_();
  if (open_.cells.empty() && open_.unknownsBefore == open_.unknownsAfter) return;
  Changes changes = std::exchange(open_, Changes{});
  changes.cells.shrink_to_fit();
  changes.texts.shrink_to_fit();
  stack_->push(new GridStep(*this, name_, std::move(changes)));
}

void GridHistory::Keep(int col, int row, std::string_view before) {
  // Changes outside a step (the program's own sizing, the history's own
  // undo and redo) are no step of the user's.
  if (depth_ == 0 || applying_) return;
  open_.cells.push_back({col, row, open_.texts.size(), before.size()});
  open_.texts.append(before);
}

void GridHistory::Apply(Changes& changes, bool backwards, int unknowns) {
  applying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{applying_};
  std::string swapped;
  swapped.reserve(changes.texts.size());
  {
    GridUpdate update(grid_);
    const size_t count = changes.cells.size();
    for (size_t i = 0; i < count; ++i) {
      Change& change = changes.cells[backwards ? count - 1 - i : i];
      const std::string_view now = grid_->CellText(change.col, change.row);
      const size_t offset = swapped.size();
      swapped.append(now);
      grid_->SetCell(change.col, change.row,
                     QByteArray::fromRawData(changes.texts.data() + change.offset,
                                             static_cast<qsizetype>(change.length)));
      change.offset = offset;
      change.length = now.size();
    }
  }
  changes.texts = std::move(swapped);
  if (unknowns != unknowns_()) setUnknowns_(unknowns);
}
