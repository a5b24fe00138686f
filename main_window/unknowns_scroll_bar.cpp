/*
 * Gives the n scroll bar its own arrow and page keys, each stepping it through triggerAction, and
 * draws the style's focus frame over the whole bar whenever it has the focus, after the scroll bar
 * has painted itself.
 */
#include "unknowns_scroll_bar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

void UnknownsScrollBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      triggerAction(SliderSingleStepSub);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      triggerAction(SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      triggerAction(SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      triggerAction(SliderPageStepAdd);
      break;
    // Any other key, Home and End among them, goes to QScrollBar, which decides on accepting it;
    // the return skips the accept below.
    default:
      QScrollBar::keyPressEvent(event);
      return;
  }
  event->accept();
}

void UnknownsScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = rect();
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}
