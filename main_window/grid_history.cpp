#include "grid_history.h"

#include <QUndoCommand>
#include <algorithm>
#include <new>
#include <utility>

#include "string_grid.h"

// One entry of the stack: the texts and n a step changed. The changes are in
// the grid already when it is pushed, so the push's own redo() does nothing.
class GridStep : public QUndoCommand {
 public:
  GridStep(GridHistory& history, const QString& name, GridHistory::Changes changes)
      : QUndoCommand(name), history_(history), changes_(std::move(changes)) {}

  void undo() override { history_.Apply(changes_, changes_.unknownsBefore); }
  void redo() override {
    if (pushed_) history_.Apply(changes_, changes_.unknownsAfter);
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

namespace {

// The texts of `cells` gathered anew, in their order, into one block.
template <typename Change>
std::string Gather(std::vector<Change>& cells, const std::string& texts) {
  std::string gathered;
  for (Change& change : cells) {
    const auto offset = static_cast<uint32_t>(gathered.size());
    gathered.append(texts, change.offset, change.length);
    change.offset = offset;
  }
  return gathered;
}

}  // namespace

void GridHistory::End() {
  if (depth_ == 0 || --depth_ > 0) return;
  open_.unknownsAfter = unknowns_();
  Changes changes = std::exchange(open_, Changes{});
  // Each cell once, with the text it had before the step: the first change
  // of it. Sorted by row and column, so the swaps go along each row's texts.
  auto& cells = changes.cells;
  const auto before = [](const Change& a, const Change& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
  if (!std::is_sorted(cells.begin(), cells.end(), before)) std::stable_sort(cells.begin(), cells.end(), before);
  cells.erase(std::unique(cells.begin(), cells.end(),
                          [](const Change& a, const Change& b) { return a.row == b.row && a.col == b.col; }),
              cells.end());
  // A cell that ends as it began is no change.
  cells.erase(std::remove_if(cells.begin(), cells.end(),
                             [&](const Change& c) {
                               return grid_->CellText(c.col, c.row) ==
                                      std::string_view(changes.texts).substr(c.offset, c.length);
                             }),
              cells.end());
  if (cells.empty() && changes.unknownsBefore == changes.unknownsAfter) return;
  cells.shrink_to_fit();
  changes.texts = Gather(cells, changes.texts);
  stack_->push(new GridStep(*this, name_, std::move(changes)));
}

void GridHistory::Keep(int col, int row, std::string_view before) {
  // Changes outside a step (the program's own sizing, the history's own
  // undo and redo) are no step of the user's.
  if (depth_ == 0 || applying_) return;
  if (open_.texts.size() + before.size() > UINT32_MAX) throw std::bad_alloc();
  open_.cells.push_back({col, row, static_cast<uint32_t>(open_.texts.size()), static_cast<uint32_t>(before.size())});
  open_.texts.append(before);
}

void GridHistory::Apply(Changes& changes, int unknowns) {
  applying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{applying_};
  // Row by row: first the texts that go, from the right, then the ones that
  // come or change, from the left, so a row's texts never move more than once.
  std::string swapped;
  swapped.reserve(changes.texts.size());
  std::vector<Change> now(changes.cells.size());
  {
    GridUpdate update(grid_);
    auto& cells = changes.cells;
    for (size_t first = 0; first < cells.size();) {
      size_t last = first;
      while (last < cells.size() && cells[last].row == cells[first].row) ++last;
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < last - first; ++k) {
          const size_t i = pass == 0 ? last - 1 - k : first + k;
          const Change& change = cells[i];
          if ((change.length == 0) != (pass == 0)) continue;
          const std::string_view text = grid_->CellText(change.col, change.row);
          now[i] = {change.col, change.row, static_cast<uint32_t>(swapped.size()), static_cast<uint32_t>(text.size())};
          swapped.append(text);
          grid_->SetCell(change.col, change.row,
                         QByteArray::fromRawData(changes.texts.data() + change.offset,
                                                 static_cast<qsizetype>(change.length)));
        }
      }
      first = last;
    }
  }
  changes.cells = std::move(now);
  changes.texts = Gather(changes.cells, swapped);
  if (unknowns != unknowns_()) setUnknowns_(unknowns);
}
