#include "string_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "grid_model.h"
#include "grid_painting.h"

namespace {

constexpr int kDefaultColWidth = 30;
constexpr int kDefaultRowHeight = 25;

std::string_view View(const QByteArray& text) { return {text.constData(), static_cast<size_t>(text.size())}; }

}  // namespace

TStringGrid::TStringGrid(QWidget* parent, GridModel* model)
    : QTableView(parent), model_(model ? model : new GridModel(this)) {
  setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
  setVerticalHeader(new GridHeader(Qt::Vertical, this));
  setModel(model_);
  setItemDelegate(new CellDelegate(this, [this](QWidget* editor) { PasteBlockFromEditor(editor); }));
  // The view drops out of its editing state whenever rows or columns go,
  // even when the open editor's cell stays (n made smaller by the scroll
  // bar's wheel while a cell is being typed in). An editor still open keeps
  // the grid editing, or Enter and the first typed key would try to open a
  // second editor on the same cell, and the commands would not see the
  // editor's text.
  for (auto removed : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::columnsRemoved})
    connect(model_, removed, this, [this] {
      if (openEditor_ && indexWidget(currentIndex()) == openEditor_) setState(QAbstractItemView::EditingState);
    });

  // Every column kDefaultColWidth wide and every row kDefaultRowHeight high,
  // the fixed ones included; the user neither sizes nor moves them.
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->viewport()->installEventFilter(this);
  }
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  horizontalHeader()->setFixedHeight(kDefaultRowHeight);
  verticalHeader()->setFixedWidth(kDefaultColWidth);
  setCornerButtonEnabled(false);

  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // A click on the current cell opens the editor at once (mouseReleaseEvent),
  // not after the double-click interval as the view's SelectedClicked would:
  // keys typed in that interval were lost.
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::DoubleClicked);
  setTabKeyNavigation(true);
  // Dragging a scroll bar's thumb moves the cells when it is released.
  horizontalScrollBar()->setTracking(false);
  verticalScrollBar()->setTracking(false);

  SetColCount(5);
  SetRowCount(5);
  SetSelectedBlock(1, 1, 1, 1);

  connect(qApp, &QApplication::focusChanged, this, &TStringGrid::OnFocusChanged);
}

TStringGrid::~TStringGrid() = default;

QByteArray TStringGrid::Cell(int col, int row) const {
  const std::string_view text = CellText(col, row);
  return {text.data(), static_cast<qsizetype>(text.size())};
}

std::string_view TStringGrid::CellText(int col, int row) const { return model_->Store().Text(col, row); }

bool TStringGrid::viewportEvent(QEvent* event) {
  // A text cut off at its cell's edge shows whole as a tooltip; a text that is
  // no number says what Compute will make of it.
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return true;
  }
  const QString note = model()->data(index, GridModel::kNotNumberRole).toBool()
                           ? QString::fromUtf8("nie jest liczbą – przy obliczeniu liczy się jako 0")
                           : QString();
  ShowClippedTextTip(help, viewport(), visualRect(index), model()->data(index).toString(), note);
  return true;
}

void TStringGrid::commitData(QWidget* editor) {
  if (editor && editor == openEditor_) QTableView::commitData(editor);
}

void TStringGrid::ForEachCellInRow(int row, const std::function<void(int col, std::string_view text)>& visit) const {
  model_->Store().ForEachInRow(row, visit);
}

void TStringGrid::SetCell(int col, int row, const QByteArray& text) { model_->SetText(col, row, View(text)); }

void TStringGrid::ClearRow(int row) { model_->ClearRow(row); }

int TStringGrid::ColCount() const { return model_->Cols(); }
int TStringGrid::RowCount() const { return model_->Rows(); }

void TStringGrid::SetColCount(int count) {
  FitSelection(count, RowCount());
  model_->SetCounts(count, RowCount());
}

void TStringGrid::SetRowCount(int count) {
  FitSelection(ColCount(), count);
  model_->SetCounts(ColCount(), count);
}

void TStringGrid::FitSelection(int cols, int rows) {
  if ((cols == ColCount() && rows == RowCount()) || CurrentCol() < 0) return;
  const int col = std::min(CurrentCol(), cols - 1);
  const int row = std::min(CurrentRow(), rows - 1);
  SetSelectedBlock(col, row, col, row);
}

size_t TStringGrid::StoredTexts() const { return model_->Store().Count(); }

void TStringGrid::BeginUpdate() { model_->BeginUpdate(); }
void TStringGrid::EndUpdate() { model_->EndUpdate(); }

void TStringGrid::SetSelectedBlock(int left, int top, int right, int bottom) {
  QItemSelectionModel* selection = selectionModel();
  const QModelIndex current = model()->index(bottom - 1, right - 1);
  const QModelIndex anchor = model()->index(top - 1, left - 1);
  if (!current.isValid() || !anchor.isValid()) {
    // No current cell: the view's currentChanged commits and closes an open editor.
    anchorCol_ = anchorRow_ = -1;
    selection->clear();
    return;
  }
  if (current != currentIndex() || left != anchorCol_ || top != anchorRow_) CommitAndCloseEditor();
  anchorCol_ = left;
  anchorRow_ = top;
  selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  selection->select(QItemSelection(model()->index(std::min(top, bottom) - 1, std::min(left, right) - 1),
                                   model()->index(std::max(top, bottom) - 1, std::max(left, right) - 1)),
                    QItemSelectionModel::ClearAndSelect);
}

int TStringGrid::CurrentCol() const { return currentIndex().isValid() ? currentIndex().column() + 1 : -1; }
int TStringGrid::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() + 1 : -1; }
int TStringGrid::AnchorCol() const { return currentIndex().isValid() ? anchorCol_ : -1; }
int TStringGrid::AnchorRow() const { return currentIndex().isValid() ? anchorRow_ : -1; }

QByteArray TStringGrid::SelectedText() const {
  if (!currentIndex().isValid()) return {};
  const int left = std::min(AnchorCol(), CurrentCol()), right = std::max(AnchorCol(), CurrentCol());
  const int top = std::min(AnchorRow(), CurrentRow()), bottom = std::max(AnchorRow(), CurrentRow());
  QByteArray text;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      if (col > left) text += '\t';
      text += Cell(col, row);
    }
    text += "\r\n";
  }
  return text;
}

// Makes `index` current with the block collapsed onto it.
void TStringGrid::SetCurrent(const QModelIndex& index) {
  if (index.isValid()) SetSelectedBlock(index.column() + 1, index.row() + 1, index.column() + 1, index.row() + 1);
}

// Moves the current cell to `index` and spans the block from the anchor to it.
void TStringGrid::ExtendTo(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (anchorCol_ < 1) {
    SetCurrent(index);
    return;
  }
  SetSelectedBlock(anchorCol_, anchorRow_, index.column() + 1, index.row() + 1);
}

void TStringGrid::CommitAndCloseEditor() {
  QWidget* editor = openEditor_;
  if (!editor || indexWidget(currentIndex()) != editor) return;
  commitData(editor);
  CloseOpenEditor(editor, QAbstractItemDelegate::NoHint);
}

// Notes the editor it opened as the one editor open.
bool TStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A text too long to lay out in the editor is not opened for editing; a
  // typed character replaces it, and the editor starts empty.
  if (trigger != AnyKeyPressed && index.isValid() && state() != EditingState &&
      index.data(GridModel::kTooLongRole).toBool()) {
    emit TooLongToEdit();
    return false;
  }
  if (!QTableView::edit(index, trigger, event)) return false;
  if (QWidget* editor = indexWidget(index)) openEditor_ = editor;
  return true;
}

void TStringGrid::CloseOpenEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  if (editor == openEditor_) openEditor_ = nullptr;
}

// Tab in the editor closes it and moves on; the editor does not reopen on the
// next cell.
void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (!editor || editor != openEditor_) return;
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
  CloseOpenEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
  if (next || previous) SetCurrent(moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier));
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  // A press anywhere on the grid outside the editor closes it into its cell.
  CommitAndCloseEditor();
  // The right button only opens the pop-up menu; the current cell stays.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  // A click beyond the cells changes nothing: the current cell and the block
  // stay as they are, and stay drawn so.
  if (!index.isValid()) {
    pressedBeyond_ = true;
    event->accept();
    return;
  }
  if ((event->modifiers() & Qt::ShiftModifier) && currentIndex().isValid()) {
    ExtendTo(index);
    event->accept();
    return;
  }
  // A click on the cell that is already current opens its editor when the
  // button comes up (mouseReleaseEvent).
  pressedCurrent_ = index.isValid() && index == currentIndex() ? QPersistentModelIndex(index)
                                                                     : QPersistentModelIndex();
  QTableView::mousePressEvent(event);
  if (index.isValid() && currentIndex() == index) {
    anchorCol_ = index.column() + 1;
    anchorRow_ = index.row() + 1;
  }
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  if (pressedBeyond_) {
    event->accept();
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (std::exchange(pressedBeyond_, false)) {
    event->accept();
    return;
  }
  const QPersistentModelIndex pressed = pressedCurrent_;
  pressedCurrent_ = QPersistentModelIndex();
  QTableView::mouseReleaseEvent(event);
  // The editor opens on the cell's text, all of it selected, so the keys that
  // follow replace it as they would with the editor closed.
  if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex() &&
      indexAt(event->position().toPoint()) == pressed && state() != QAbstractItemView::EditingState)
    edit(currentIndex(), AllEditTriggers, nullptr);
}

void TStringGrid::PasteBlockFromEditor(QWidget* editor) {
  // The editor's text is still the cell's: it closes without writing.
  if (indexWidget(currentIndex()) == editor) CloseOpenEditor(editor, QAbstractItemDelegate::NoHint);
  emit PasteRequested();
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
  // A press on the header row or the label column closes the editor too.
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport()))
    CommitAndCloseEditor();
  return QTableView::eventFilter(watched, event);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  // The table would make its first cell current when it gets the focus; a
  // grid left with no current cell stays so until a key or a click picks one.
  const bool hadCurrent = currentIndex().isValid();
  QTableView::focusInEvent(event);
  if (!hadCurrent && currentIndex().isValid()) selectionModel()->clear();
}

void TStringGrid::OnFocusChanged(QWidget* old, QWidget* now) {
  if (!old || !now || now->window() != window()) return;
  const bool wasInside = old == this || isAncestorOf(old);
  const bool isInside = now == this || isAncestorOf(now);
  if (wasInside && !isInside) emit Exited();
}
