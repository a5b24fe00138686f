#include "window_layout.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "string_grid.h"
#include "tform1.h"

namespace window_layout {

QIcon Picture(const char* path) {
  const QString name = QString::fromLatin1(path);
  return QFile::exists(name) ? QIcon(name) : QIcon();
}

QFont WindowFont(int pixels, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const Box& box) {
  auto* label = new QLabel(text, parent);
  label->move(box.left, box.top);
  label->adjustSize();
  return label;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* glyph, const QString& hint, const Box& box) {
  auto* button = new QToolButton(parent);
  button->setGeometry(box.left, box.top, box.width, box.height);
  button->setIcon(Picture(glyph));
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(false);  // drawn like a push button, not flat
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(hint);
  return button;
}

QFileDialog* MakeFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  // Neither dialog insists that the file exist, nor asks before overwriting.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  // "All files" is "*": on Linux "*.*" would miss every name without a dot.
  dialog->setNameFilters({QString::fromUtf8("Pliki tekstowe (*.txt)"), QString::fromUtf8("Wszystkie pliki (*)")});
  // The open command adds ".txt" itself, only when no file of the typed name
  // exists; the dialog would add it to every name without a dot.
  if (mode == QFileDialog::AcceptSave) dialog->setDefaultSuffix(QStringLiteral("txt"));
  return dialog;
}

}  // namespace window_layout

using namespace window_layout;

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

// The anchors, for a client area of W x H: the grid stretches with the window;
// the controls anchored top and right keep their distance from the right
// edge; the heading keeps its centre at the same fraction of the width.
void TForm1::PlaceControls() {
  const int w = width();
  const int dw = w - kDesignedWidth;
  const int dh = height() - kDesignedHeight;
  StringGrid1->setGeometry(kGrid.left, kGrid.top, std::max(0, kGrid.width + dw), std::max(0, kGrid.height + dh));

  // Our note on Compute runs along the strip below the grid.
  ZeroNote->setGeometry(kGrid.left, height() - kZeroNoteBottom, std::max(0, w - 2 * kGrid.left), kZeroNoteHeight);

  const std::pair<QWidget*, const Box*> topRight[] = {
      {Label1, &kLabel1},   {Label2, &kLabel2},       {Label4, &kLabel4},       {SpeedButton1, &kSpeedButton1},
      {Button1, &kButton1}, {SpeedButton2, &kSpeedButton2}, {ScrollBar1, &kScrollBar1}, {Memo1, &kMemo1}};
  for (const auto& [control, box] : topRight) control->move(box->left + dw, box->top);

  // c = designed left + half the designed width, rounded down (270); the new
  // left is c * W / 536 rounded to nearest, less half the width.
  const int centre = kLabel5.left + kLabel5.width / 2;
  const int newCentre = (2 * centre * w + kDesignedWidth) / (2 * kDesignedWidth);
  Label5->move(newCentre - Label5->width() / 2, kLabel5.top);
}
