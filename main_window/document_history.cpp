// The document's history: how a step is recorded, kept, merged, undone and
// redone, and the bound on what the history keeps.
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <new>
#include <utility>

#include "grid_model.h"
#include "system_document.h"

// One step on the stack: the texts and n it changed. The changes are in the
// document already when it is pushed, so the push's own redo() does nothing.
class DocumentStep : public QUndoCommand {
 public:
  DocumentStep(SystemDocument& document, const QString& name, SystemDocument::Changes changes, const void* control)
      : QUndoCommand(name), document_(document), changes_(std::move(changes)), control_(control) {
    Recount();
  }
  ~DocumentStep() override { document_.historyBytes_ -= bytes_; }
  DocumentStep(const DocumentStep&) = delete;
  DocumentStep& operator=(const DocumentStep&) = delete;

  // Changes of n alone share an id, so the stack offers each to the step
  // before it (mergeWith).
  int id() const override { return control_ ? 1 : -1; }
  bool mergeWith(const QUndoCommand* other) override;

  void undo() override {
    document_.Apply(changes_, changes_.unknownsBefore);
    Recount();
  }
  void redo() override {
    if (pushed_) {
      document_.Apply(changes_, changes_.unknownsAfter);
      Recount();
    }
    pushed_ = true;
  }

  size_t Bytes() const { return bytes_; }
  const void* Control() const { return control_; }
  // The step's changes, for a new step that takes its place; this one is
  // left empty.
  SystemDocument::Changes Take() {
    SystemDocument::Changes taken = std::move(changes_);
    changes_ = {};
    Recount();
    return taken;
  }

 private:
  // The document counts the bytes of every step there is.
  void Recount() {
    document_.historyBytes_ -= bytes_;
    bytes_ = changes_.Bytes();
    document_.historyBytes_ += bytes_;
  }

  SystemDocument& document_;
  SystemDocument::Changes changes_;
  const void* control_;
  size_t bytes_ = 0;
  bool pushed_ = false;
};

namespace {

using Cell = SystemDocument::Cell;

bool Before(const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }
bool Same(const Cell& a, const Cell& b) { return a.row == b.row && a.col == b.col; }

// The texts of `cells` gathered anew, in their order, into one block.
std::string Gather(std::vector<Cell>& cells, const std::string& texts) {
  std::string gathered;
  for (Cell& cell : cells) {
    const auto offset = static_cast<uint32_t>(gathered.size());
    gathered.append(texts, cell.offset, cell.length);
    cell.offset = offset;
  }
  return gathered;
}

// A cell that holds the text it had before the step is no change.
template <typename Document>
void DropUnchanged(SystemDocument::Changes& changes, const Document& document) {
  std::erase_if(changes.cells, [&](const Cell& c) {
    return document.Text(c.col, c.row) == std::string_view(changes.texts).substr(c.offset, c.length);
  });
}

}  // namespace

bool DocumentStep::mergeWith(const QUndoCommand* other) {
  const auto* next = static_cast<const DocumentStep*>(other);
  if (document_.rebuilding_ || next->control_ != control_ || document_.runStep_ != this) return false;
  document_.merged_ = true;
  // This step keeps its own texts from before; the cells only the next one
  // changed join with the texts they had before it, which are the texts they
  // had before this one too.
  SystemDocument::Changes merged;
  const auto& mine = changes_.cells;
  const auto& theirs = next->changes_.cells;
  size_t i = 0, j = 0;
  auto take = [&merged](const Cell& cell, const std::string& texts) {
    merged.cells.push_back({cell.col, cell.row, static_cast<uint32_t>(merged.texts.size()), cell.length});
    merged.texts.append(texts, cell.offset, cell.length);
  };
  while (i < mine.size() || j < theirs.size()) {
    if (j == theirs.size() || (i < mine.size() && !Before(theirs[j], mine[i]))) {
      if (j < theirs.size() && Same(mine[i], theirs[j])) ++j;
      take(mine[i++], changes_.texts);
    } else {
      take(theirs[j++], next->changes_.texts);
    }
  }
  merged.unknownsBefore = changes_.unknownsBefore;
  merged.unknownsAfter = next->changes_.unknownsAfter;
  DropUnchanged(merged, document_);
  merged.texts = Gather(merged.cells, merged.texts);
  changes_ = std::move(merged);
  Recount();
  // Back where it started (2 -> 5 -> 2): no step at all, and the run's next
  // change starts a step of its own rather than merge into the one below.
  if (changes_.cells.empty() && changes_.unknownsBefore == changes_.unknownsAfter) {
    setObsolete(true);
    document_.runStep_ = nullptr;
  }
  return true;
}

void SystemDocument::Begin(const QString& name, const void* control) {
  if (depth_++ > 0) return;
  name_ = name;
  control_ = control;
  open_ = Changes{};
  open_.unknownsBefore = unknowns_;
}

void SystemDocument::End() {
  if (depth_ == 0 || --depth_ > 0) return;
  open_.unknownsAfter = unknowns_;
  Changes changes = std::exchange(open_, Changes{});
  // Each cell once, with the text it had before the step: the first change
  // of it. Sorted by row and column, so the swaps go along each row's texts.
  auto& cells = changes.cells;
  if (!std::is_sorted(cells.begin(), cells.end(), Before)) std::stable_sort(cells.begin(), cells.end(), Before);
  cells.erase(std::unique(cells.begin(), cells.end(), Same), cells.end());
  DropUnchanged(changes, *this);
  if (cells.empty() && changes.unknownsBefore == changes.unknownsAfter) return;
  cells.shrink_to_fit();
  changes.texts = Gather(cells, changes.texts);
  auto* step = new DocumentStep(*this, name_, std::move(changes), control_);
  merged_ = false;
  stack_->push(step);  // deletes `step` when it merges
  if (!merged_) runStep_ = control_ ? step : nullptr;
  Bound();
}

void SystemDocument::Keep(int col, int row, std::string_view before) {
  // Changes outside a step (the window's first sizing, the history's own
  // undo and redo) are no step of the user's.
  if (depth_ == 0 || applying_) return;
  if (open_.texts.size() + before.size() > UINT32_MAX) throw std::bad_alloc();
  open_.cells.push_back({col, row, static_cast<uint32_t>(open_.texts.size()), static_cast<uint32_t>(before.size())});
  open_.texts.append(before);
}

void SystemDocument::Undo() {
  runStep_ = nullptr;
  stack_->undo();
}

void SystemDocument::Redo() {
  runStep_ = nullptr;
  stack_->redo();
}

void SystemDocument::Apply(Changes& changes, int unknowns) {
  applying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{applying_};
  // Row by row: first the texts that go, from the right, then the ones that
  // come or change, from the left, so a row's texts never move more than once.
  std::string swapped;
  swapped.reserve(changes.texts.size());
  std::vector<Cell> now(changes.cells.size());
  {
    model_->BeginUpdate();
    struct EndUpdate {
      GridModel* model;
      ~EndUpdate() { model->EndUpdate(); }
    } endUpdate{model_};
    auto& cells = changes.cells;
    for (size_t first = 0; first < cells.size();) {
      size_t last = first;
      while (last < cells.size() && cells[last].row == cells[first].row) ++last;
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < last - first; ++k) {
          const size_t i = pass == 0 ? last - 1 - k : first + k;
          const Cell& cell = cells[i];
          if ((cell.length == 0) != (pass == 0)) continue;
          const std::string_view text = Text(cell.col, cell.row);
          now[i] = {cell.col, cell.row, static_cast<uint32_t>(swapped.size()), static_cast<uint32_t>(text.size())};
          swapped.append(text);
          model_->SetText(cell.col, cell.row, std::string_view(changes.texts).substr(cell.offset, cell.length));
        }
      }
      first = last;
    }
  }
  changes.cells = std::move(now);
  changes.texts = Gather(changes.cells, swapped);
  // n only when the step itself changed it: any other step leaves n as the
  // user has it now.
  if (changes.unknownsBefore != changes.unknownsAfter && unknowns != unknowns_) {
    emit AboutToResize(unknowns + 2, unknowns + 1);
    Size(unknowns);
  }
}

// QUndoStack cannot drop its oldest steps: when the history holds more than
// its limit, the steps to keep are taken out and pushed again, the oldest
// left out. Right after a push every step on the stack is done, so they all
// go back as done.
void SystemDocument::Bound() {
  if (historyBytes_ <= historyLimit_ || stack_->count() <= 1) return;
  const int count = stack_->count();
  auto step = [this](int i) { return static_cast<DocumentStep*>(const_cast<QUndoCommand*>(stack_->command(i))); };
  size_t total = historyBytes_;
  int first = 0;
  while (first < count - 1 && total > historyLimit_) total -= step(first++)->Bytes();
  struct Kept {
    QString name;
    Changes changes;
    const void* control;
  };
  std::vector<Kept> kept;
  kept.reserve(static_cast<size_t>(count - first));
  for (int i = first; i < count; ++i) kept.push_back({step(i)->text(), step(i)->Take(), step(i)->Control()});
  rebuilding_ = true;
  runStep_ = nullptr;
  stack_->clear();
  for (Kept& k : kept) stack_->push(new DocumentStep(*this, k.name, std::move(k.changes), k.control));
  rebuilding_ = false;
}
