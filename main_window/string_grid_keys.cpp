// The grid's keys: moving and spanning the block, Tab wrapping through the
// data cells, the first key after the grid was left, Enter and typing into
// the editor, Delete, and Ctrl+Tab leaving the grid.
#include <QKeyEvent>

#include "string_grid.h"

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  // The block is only ever spanned from the anchor; there is no select-all.
  if (event->matches(QKeySequence::SelectAll)) {
    event->ignore();
    return;
  }
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Ctrl+Tab and Ctrl+Shift+Tab leave the grid, which Tab never does.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
    // An open editor writes its text first; then the widget's own focus chain,
    // from the grid, not the view's, which would take the key as Tab.
    CommitAndCloseEditor();
    setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
    event->accept();
    return;
  }
  if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !(modifiers & ~Qt::KeypadModifier) &&
      currentIndex().isValid() && state() != QAbstractItemView::EditingState) {
    emit DeleteRequested();
    event->accept();
    return;
  }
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
      edit(currentIndex(), AllEditTriggers, nullptr);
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
    if (state() != QAbstractItemView::EditingState) edit(currentIndex(), AllEditTriggers, nullptr);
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
