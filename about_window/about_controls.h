// The small widgets the About window is built from.
//
// ClickLabel    a label that reports a left click and the pointer entering and
//               leaving it. A click is a left-button press and release both
//               inside the label; a press that ends outside it is no click.
// BevelPanel    a plain panel with a raised outer and a lowered inner bevel,
//               each one pixel wide, drawn in the palette's light and dark
//               3D colours. Reports a left click the same way.
// TopLineBevel  a sunken separator: a dark line along the top edge with a
//               light line under it; the rest of it shows the parent through.
//               It swallows mouse clicks, so a click on it does nothing (the
//               parent never sees it).
#pragma once

#include <QLabel>
#include <QWidget>

class QEnterEvent;
class QMouseEvent;

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  ClickLabel(const QString& text, QWidget* parent);

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool pressed_ = false;
};

class BevelPanel : public QWidget {
  Q_OBJECT
 public:
  explicit BevelPanel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

class TopLineBevel : public QWidget {
  Q_OBJECT
 public:
  explicit TopLineBevel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
