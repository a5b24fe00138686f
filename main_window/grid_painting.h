// How the grid's cells look: every cell, fixed or not, shows its text on one
// line from 2 pixels right of and below its top-left corner, cut off at its
// edges (no wrapping, no ellipsis). The data cells also get the style's
// background, selection and focus mark, and a text that is no number (which
// Compute counts as 0) is drawn in dark red; the fixed row and column a plain
// section face.
//
// CellDelegate also makes the cell editor (a CellEditor) and tells
// `onBlockPaste` when an editor asks for a block of cells to be pasted.
#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <functional>

class QHelpEvent;

// A tooltip with the whole text of a cell whose text does not fit it, and
// then `note` if there is one (shown at `cell`, in the coordinates of
// `over`); none for a text that fits and no note.
void ShowClippedTextTip(const QHelpEvent* event, QWidget* over, const QRect& cell, const QString& text,
                        const QString& note = QString());

class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(QObject* parent, std::function<void(QWidget* editor)> onBlockPaste);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;

 protected:
  // Ctrl+Tab and Ctrl+Shift+Tab are no Tab for the editor: they go on to the
  // grid, which leaves for the next or previous control.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  std::function<void(QWidget* editor)> onBlockPaste_;
};

class GridHeader : public QHeaderView {
 public:
  GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
