#include "about_controls.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The left button went down inside the widget: remember it for the release.
bool startsClick(QMouseEvent* event) {
  event->accept();
  return event->button() == Qt::LeftButton;
}

// The left button came up: a click when it also went down here and the
// pointer is still inside.
bool endsClick(QMouseEvent* event, const QWidget* widget, bool pressed) {
  event->accept();
  return pressed && event->button() == Qt::LeftButton &&
         widget->rect().contains(event->position().toPoint());
}

}  // namespace

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) { pressed_ = startsClick(event); }

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = endsClick(event, this, pressed_);
  pressed_ = false;
  if (click) emit clicked();
}

void ClickLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit mouseEntered();
}

void ClickLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit mouseLeft();
}

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  // One frame per ring: the top and left edges in one colour, the right and
  // bottom edges (corners included) in the other.
  auto ring = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
    const int left = inset, top = inset;
    const int right = width() - 1 - inset, bottom = height() - 1 - inset;
    painter.setPen(topLeft);
    painter.drawLine(left, top, right - 1, top);
    painter.drawLine(left, top, left, bottom - 1);
    painter.setPen(bottomRight);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, bottom, right, bottom);
  };
  ring(0, light, dark);  // outer bevel, raised
  ring(1, dark, light);  // inner bevel, lowered
}

void BevelPanel::mousePressEvent(QMouseEvent* event) { pressed_ = startsClick(event); }

void BevelPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = endsClick(event, this, pressed_);
  pressed_ = false;
  if (click) emit clicked();
}

TopLineBevel::TopLineBevel(QWidget* parent) : QWidget(parent) {}

void TopLineBevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 1, width() - 1, 1);
}

// Accepted so they stop here instead of travelling on to the panel, whose
// click closes the window.
void TopLineBevel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TopLineBevel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TopLineBevel::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
