// UnknownsScrollBar: the scroll bar for n. The keys move it as the user
// expects: Left, Up and Page Up take 1 off, Right, Down and Page Down add 1
// (Qt's own scroll bar turns the horizontal arrows round); Home and End go to
// either end. With the focus it draws a focus mark, which the style leaves
// out on a scroll bar and a keyboard user needs to see where the keys go.
#pragma once

#include <QScrollBar>

class UnknownsScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
