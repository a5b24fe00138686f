#include "string_grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>

#include "cell_editor.h"
#include "cell_store.h"
#include "data_file.h"

namespace {

constexpr int kDefaultColWidth = 30;
constexpr int kDefaultRowHeight = 25;
// A cell's text starts this far right of and below the cell's top-left corner.
constexpr int kTextInset = 2;

std::string_view View(const QByteArray& text) { return {text.constData(), static_cast<size_t>(text.size())}; }

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Draws `text` on one line from the inset corner of `rect`, cut off at its edges.
void DrawCellText(QPainter* painter, const QRect& rect, const QString& text) {
  if (text.isEmpty()) return;
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  painter->drawText(rect.adjusted(kTextInset, kTextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    text);
  painter->restore();
}

// The view's model over the cell store. Model index (r, c) is cell (c + 1, r + 1);
// row 0 and column 0 of the store are the header data. data() only looks.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}

  CellStore& Store() { return store_; }
  const CellStore& Store() const { return store_; }
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_ - 1; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : cols_ - 1;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return ToQString(store_.Text(index.column() + 1, index.row() + 1));
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal)
      return section < cols_ - 1 ? ToQString(store_.Text(section + 1, 0)) : QVariant();
    return section < rows_ - 1 ? ToQString(store_.Text(0, section + 1)) : QVariant();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    // A cell text never holds a line break: one would split the cell into
    // several lines of a data file. The editor already keeps them out.
    SetText(index.column() + 1, index.row() + 1, View(FirstLine(value.toString()).toUtf8()));
    return true;
  }

  void SetText(int col, int row, std::string_view text) {
    store_.Set(col, row, text);
    Changed(col, row, col);
  }

  void ClearRow(int row) {
    int last = -1;
    store_.ForEachInRow(row, [&last](int col, std::string_view) { last = col; });
    store_.ClearRow(row);
    if (last >= 0) Changed(0, row, last);
  }

  // Counts include the fixed row and column; both stay at least 1.
  void SetCounts(int cols, int rows) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols > cols_) {
      beginInsertColumns(QModelIndex(), cols_ - 1, cols - 2);
      cols_ = cols;
      endInsertColumns();
    } else if (cols < cols_) {
      beginRemoveColumns(QModelIndex(), cols - 1, cols_ - 2);
      cols_ = cols;
      endRemoveColumns();
    }
    if (rows > rows_) {
      beginInsertRows(QModelIndex(), rows_ - 1, rows - 2);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      beginRemoveRows(QModelIndex(), rows - 1, rows_ - 2);
      rows_ = rows;
      endRemoveRows();
    }
  }

  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate() {
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    if (dataDirty_ && rows_ > 1 && cols_ > 1) emit dataChanged(index(0, 0), index(rows_ - 2, cols_ - 2));
    if (headerDirty_[0] && cols_ > 1) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 2);
    if (headerDirty_[1] && rows_ > 1) emit headerDataChanged(Qt::Vertical, 0, rows_ - 2);
    dataDirty_ = headerDirty_[0] = headerDirty_[1] = false;
  }

 private:
  // Tells the views that cells first..last of `row` changed, or, inside
  // BeginUpdate/EndUpdate, notes it for the one refresh at the end. Cells
  // outside the size are not shown, so nobody hears of them.
  void Changed(int first, int row, int last) {
    if (row >= rows_) return;
    last = std::min(last, cols_ - 1);
    if (first > last) return;
    if (row == 0) {
      if (last < 1) return;  // the corner is never shown
      if (updateDepth_ > 0)
        headerDirty_[0] = true;
      else
        emit headerDataChanged(Qt::Horizontal, std::max(first, 1) - 1, last - 1);
      return;
    }
    if (first == 0) {
      if (updateDepth_ > 0)
        headerDirty_[1] = true;
      else
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
      first = 1;
    }
    if (first > last) return;
    if (updateDepth_ > 0)
      dataDirty_ = true;
    else
      emit dataChanged(index(row - 1, first - 1), index(row - 1, last - 1));
  }

  CellStore store_;
  int cols_ = 1;
  int rows_ = 1;
  int updateDepth_ = 0;
  bool dataDirty_ = false;
  bool headerDirty_[2] = {false, false};
};

// Cells: the style's background, selection and focus mark, then the text from
// the inset corner. The editor is a CellEditor: one line of any length.
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    painter->setFont(opt.font);
    DrawCellText(painter, opt.rect, text);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new CellEditor(parent);
    connect(editor, &CellEditor::BlockPasteRequested, grid_, [grid = grid_, editor] { grid->PasteBlockFromEditor(editor); });
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* cell = qobject_cast<CellEditor*>(editor)) cell->MarkUnchanged();
  }

 private:
  TStringGrid* grid_;
};

// The fixed row or column: a plain section face with the text from the inset
// corner, like the data cells.
class GridHeader : public QHeaderView {
 public:
  GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    painter->setPen(palette().color(QPalette::ButtonText));
    DrawCellText(painter, rect, model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
  }
};

std::string_view TrimSpaces(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace

CellBlock SplitCellBlock(std::string_view text) {
  const char separator = text.find('\t') != std::string_view::npos ? '\t' : ';';
  CellBlock block;
  for (std::string_view line : SplitDataLines(text)) {
    std::vector<std::string_view>& fields = block.emplace_back();
    for (;;) {
      const size_t end = line.find(separator);
      fields.push_back(TrimSpaces(line.substr(0, end)));
      if (end == std::string_view::npos) break;
      line.remove_prefix(end + 1);
    }
  }
  return block;
}

class TStringGrid::Impl {
 public:
  GridModel* model = nullptr;
  // The selected block's fixed corner, in cell coordinates; (-1, -1) with no current cell.
  int anchorCol = -1;
  int anchorRow = -1;
  // The current cell when a plain left click pressed on it; the editor opens
  // on it when the button comes up.
  QPersistentModelIndex pressedCurrent;
};

TStringGrid::TStringGrid(QWidget* parent) : QTableView(parent), impl_(new Impl) {
  impl_->model = new GridModel(this);
  setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
  setVerticalHeader(new GridHeader(Qt::Vertical, this));
  setModel(impl_->model);
  setItemDelegate(new CellDelegate(this));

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

TStringGrid::~TStringGrid() { delete impl_; }

QByteArray TStringGrid::Cell(int col, int row) const {
  const std::string_view text = CellText(col, row);
  return {text.data(), static_cast<qsizetype>(text.size())};
}

std::string_view TStringGrid::CellText(int col, int row) const { return impl_->model->Store().Text(col, row); }

void TStringGrid::ForEachCellInRow(int row, const std::function<void(int col, std::string_view text)>& visit) const {
  impl_->model->Store().ForEachInRow(row, visit);
}

void TStringGrid::SetCell(int col, int row, const QByteArray& text) { impl_->model->SetText(col, row, View(text)); }

void TStringGrid::ClearRow(int row) { impl_->model->ClearRow(row); }

int TStringGrid::ColCount() const { return impl_->model->Cols(); }
int TStringGrid::RowCount() const { return impl_->model->Rows(); }

void TStringGrid::SetColCount(int count) {
  if (count == ColCount()) return;
  // Step 1: a current cell beyond the new last column moves onto it, and the
  // block collapses onto the current cell, before the columns go.
  if (CurrentCol() >= 0) {
    const int col = std::min(CurrentCol(), count - 1);
    SetSelectedBlock(col, CurrentRow(), col, CurrentRow());
  }
  // Step 2: the view's count follows; the stored texts stay as they are.
  impl_->model->SetCounts(count, RowCount());
}

void TStringGrid::SetRowCount(int count) {
  if (count == RowCount()) return;
  if (CurrentRow() >= 0) {
    const int row = std::min(CurrentRow(), count - 1);
    SetSelectedBlock(CurrentCol(), row, CurrentCol(), row);
  }
  impl_->model->SetCounts(ColCount(), count);
}

size_t TStringGrid::StoredTexts() const { return impl_->model->Store().Count(); }

void TStringGrid::BeginUpdate() { impl_->model->BeginUpdate(); }
void TStringGrid::EndUpdate() { impl_->model->EndUpdate(); }

void TStringGrid::SetSelectedBlock(int left, int top, int right, int bottom) {
  QItemSelectionModel* selection = selectionModel();
  const QModelIndex current = model()->index(bottom - 1, right - 1);
  const QModelIndex anchor = model()->index(top - 1, left - 1);
  if (!current.isValid() || !anchor.isValid()) {
    // No current cell: the view's currentChanged commits and closes an open editor.
    impl_->anchorCol = impl_->anchorRow = -1;
    selection->clear();
    return;
  }
  if (current != currentIndex() || left != impl_->anchorCol || top != impl_->anchorRow) CommitAndCloseEditor();
  impl_->anchorCol = left;
  impl_->anchorRow = top;
  selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  selection->select(QItemSelection(model()->index(std::min(top, bottom) - 1, std::min(left, right) - 1),
                                   model()->index(std::max(top, bottom) - 1, std::max(left, right) - 1)),
                    QItemSelectionModel::ClearAndSelect);
}

int TStringGrid::CurrentCol() const { return currentIndex().isValid() ? currentIndex().column() + 1 : -1; }
int TStringGrid::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() + 1 : -1; }
int TStringGrid::AnchorCol() const { return currentIndex().isValid() ? impl_->anchorCol : -1; }
int TStringGrid::AnchorRow() const { return currentIndex().isValid() ? impl_->anchorRow : -1; }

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

void TStringGrid::PasteBlock(int col, int row, const CellBlock& block, int lastCol, int lastRow) {
  GridUpdate update(this);
  for (size_t i = 0; i < block.size() && row + static_cast<int>(i) <= lastRow; ++i) {
    const std::vector<std::string_view>& fields = block[i];
    for (size_t j = 0; j < fields.size() && col + static_cast<int>(j) <= lastCol; ++j)
      impl_->model->SetText(col + static_cast<int>(j), row + static_cast<int>(i), fields[j]);
  }
}

// Makes `index` current with the block collapsed onto it.
void TStringGrid::SetCurrent(const QModelIndex& index) {
  if (index.isValid()) SetSelectedBlock(index.column() + 1, index.row() + 1, index.column() + 1, index.row() + 1);
}

// Moves the current cell to `index` and spans the block from the anchor to it.
void TStringGrid::ExtendTo(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (impl_->anchorCol < 1) {
    SetCurrent(index);
    return;
  }
  SetSelectedBlock(impl_->anchorCol, impl_->anchorRow, index.column() + 1, index.row() + 1);
}

void TStringGrid::CommitAndCloseEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  // The block is only ever spanned from the anchor; there is no select-all.
  if (event->matches(QKeySequence::SelectAll)) {
    event->ignore();
    return;
  }
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                     !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));

  CursorAction action = MoveNext;
  bool moves = true;
  switch (key) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_Left: action = MoveLeft; break;
    case Qt::Key_Right: action = MoveRight; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    case Qt::Key_Tab: action = MoveNext; break;
    case Qt::Key_Backtab: action = MovePrevious; break;
    default: moves = false;
  }
  const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter;

  // With no current cell (the focus came back after leaving the grid), the
  // first key only picks a cell: (1, 1), or the last cell for Shift+Tab. A
  // typed character then goes on into the editor and Enter opens it.
  if (!currentIndex().isValid()) {
    if (!moves && !opens && !typed && key != Qt::Key_F2) {
      QTableView::keyPressEvent(event);
      return;
    }
    SetCurrent(key == Qt::Key_Backtab ? moveCursor(MovePrevious, Qt::NoModifier)
                                      : model()->index(0, 0));
    if (opens)
      edit(currentIndex());
    else if (typed)
      edit(currentIndex(), AnyKeyPressed, event);
    event->accept();
    return;
  }

  if (moves) {
    const QModelIndex target = moveCursor(action, modifiers);
    const bool extends = (modifiers & Qt::ShiftModifier) && key != Qt::Key_Tab && key != Qt::Key_Backtab;
    if (extends)
      ExtendTo(target);
    else
      SetCurrent(target);
    event->accept();
    return;
  }
  if (opens) {
    if (state() != QAbstractItemView::EditingState) edit(currentIndex());
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// Tab and Shift+Tab walk the data cells row by row and wrap at both ends; the
// other moves are the table's own.
QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (action != MoveNext && action != MovePrevious) return QTableView::moveCursor(action, modifiers);
  const int lastCol = model()->columnCount() - 1;
  const int lastRow = model()->rowCount() - 1;
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return action == MoveNext ? model()->index(0, 0) : model()->index(lastRow, lastCol);
  int col = current.column();
  int row = current.row();
  if (action == MoveNext) {
    if (++col > lastCol) {
      col = 0;
      if (++row > lastRow) row = 0;
    }
  } else if (--col < 0) {
    col = lastCol;
    if (--row < 0) row = lastRow;
  }
  return model()->index(row, col);
}

// Tab in the editor closes it and moves on; the editor does not reopen on the
// next cell.
void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
  QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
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
  if (index.isValid() && (event->modifiers() & Qt::ShiftModifier) && currentIndex().isValid()) {
    ExtendTo(index);
    event->accept();
    return;
  }
  // A click on the cell that is already current opens its editor when the
  // button comes up (mouseReleaseEvent).
  impl_->pressedCurrent = index.isValid() && index == currentIndex() ? QPersistentModelIndex(index)
                                                                     : QPersistentModelIndex();
  QTableView::mousePressEvent(event);
  if (index.isValid() && currentIndex() == index) {
    impl_->anchorCol = index.column() + 1;
    impl_->anchorRow = index.row() + 1;
  }
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPersistentModelIndex pressed = impl_->pressedCurrent;
  impl_->pressedCurrent = QPersistentModelIndex();
  QTableView::mouseReleaseEvent(event);
  // The editor opens on the cell's text, all of it selected, so the keys that
  // follow replace it as they would with the editor closed.
  if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex() &&
      indexAt(event->position().toPoint()) == pressed && state() != QAbstractItemView::EditingState)
    edit(currentIndex());
}

void TStringGrid::PasteBlockFromEditor(QWidget* editor) {
  // The editor's text is still the cell's: it closes without writing.
  if (indexWidget(currentIndex()) == editor) QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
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
