/*
 * Paints the grid's cells and headers and shows their tooltips, always drawing the text itself on
 * one line from the inset corner, clipped to the cell. CellDelegate lets the style draw a data
 * cell with its text removed, then picks a pen from the selection state and the model's
 * kNotNumberRole before drawing the text. GridHeader paints a plain section face and the header
 * text the same way, and its tooltips go through ShowClippedTextTip, which shows the whole text
 * only when it is wider than the cell. The delegate also builds each CellEditor, passes its
 * block-paste requests on, and opens a too-long text as an empty editor.
 */
#include "grid_painting.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "cell_editor.h"
#include "grid_model.h"

namespace {

// A cell's text starts this far right of and below the cell's top-left corner.
constexpr int kTextInset = 2;

// The colour of a text that is no number.
const QColor kNotNumberColour(192, 0, 0);

// Draws `text` on one line from the inset corner of `rect`, cut off at its edges.
void DrawCellText(QPainter* painter, const QRect& rect, const QString& text) {
  if (text.isEmpty()) return;
  // The save/restore pair keeps the narrowed clip from reaching whatever the painter draws after
  // this cell.
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  painter->drawText(rect.adjusted(kTextInset, kTextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    text);
  painter->restore();
}

}  // namespace

void ShowClippedTextTip(const QHelpEvent* event, QWidget* over, const QRect& cell, const QString& text,
                        const QString& note) {
  QString tip;
  // The text counts as cut off when its width in `over`'s font exceeds the room right of the
  // inset: in a 100-pixel cell, a 99-pixel text gives 99 > 98, so the tip shows.
  if (!text.isEmpty() && over->fontMetrics().horizontalAdvance(text) > cell.width() - kTextInset) tip = text;
  if (!note.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + note;
  // With nothing to show, any tip still up from a neighbouring cell is taken down.
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPos(), tip, over, cell);
}

CellDelegate::CellDelegate(QObject* parent, std::function<void(QWidget* editor)> onBlockPaste)
    : QStyledItemDelegate(parent), onBlockPaste_(std::move(onBlockPaste)) {}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The style draws everything but the text, which goes from the inset corner.
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // Without the text, the style draws background, selection and focus only; left in, it would draw
  // the text a second time, at its own place.
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  // Chosen the way the style chooses its colours, so the pen matches the palette of the background
  // just drawn.
  const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                           : QPalette::Inactive;
  // A text that is no number, which Compute will count as 0, stands out.
  const bool selected = opt.state & QStyle::State_Selected;
  // Selection wins over the dark red, so a selected text keeps the highlight's own text colour.
  painter->setPen(selected                                           ? opt.palette.color(group, QPalette::HighlightedText)
                  : index.data(GridModel::kNotNumberRole).toBool() ? kNotNumberColour
                                                                     : opt.palette.color(group, QPalette::Text));
  painter->setFont(opt.font);
  DrawCellText(painter, opt.rect, text);
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* editor = new CellEditor(parent);
  // The editor is the connection's context object, so the connection ends when the editor is
  // destroyed.
  connect(editor, &CellEditor::BlockPasteRequested, editor, [this, editor] { onBlockPaste_(editor); });
  return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* cell = qobject_cast<CellEditor*>(editor);
  // A text too long for the editor opens it only to be replaced by what is
  // typed: it starts empty.
  if (cell && index.data(GridModel::kTooLongRole).toBool()) {
    cell->clear();
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
  if (cell) cell->MarkUnchanged();
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning false here skips the base class's own Tab handling for these keys and lets the
    // event go on its usual way.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier))
      return false;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

bool GridHeader::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const int section = logicalIndexAt(help->pos());
  // No section under the pointer: no tip, and the event counts as handled.
  if (section < 0) {
    QToolTip::hideText();
    return true;
  }
  const int at = sectionViewportPosition(section);
  // The section's rectangle in viewport coordinates, across the header's whole thickness.
  const QRect cell = orientation() == Qt::Horizontal ? QRect(at, 0, sectionSize(section), viewport()->height())
                                                     : QRect(0, at, viewport()->width(), sectionSize(section));
  ShowClippedTextTip(help, viewport(), cell, model()->headerData(section, orientation(), Qt::DisplayRole).toString());
  return true;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  opt.rect = rect;
  // opt.text stays empty, so the style draws only the face and DrawCellText draws the text.
  opt.section = logicalIndex;
  style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
  painter->setPen(palette().color(QPalette::ButtonText));
  DrawCellText(painter, rect, model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
}
