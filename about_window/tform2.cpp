#include "tform2.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "about_controls.h"

TForm2* Form2 = nullptr;

namespace {

const QColor kBackground(0, 64, 128);  // dark blue, also the panel's
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);

// The window was laid out for "MS Sans Serif" 11 px and "Arial" 21 px; Liberation
// Sans has Arial's metrics and stands in for both.
const char* const kFontFamily = "Liberation Sans";

// The centred labels stand on the window's vertical middle line.
constexpr int kMiddleX = 185;

QFont windowFont() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(11);
  return font;
}

QFont titleFont() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(21);
  font.setBold(true);
  return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

// A link at rest is silver and plain; under the pointer it is white and its
// style is exactly underline. Family, size and the rest stay as they are.
void setLinkLook(ClickLabel* label, bool highlighted) {
  QFont font = label->font();
  font.setBold(false);
  font.setItalic(false);
  font.setStrikeOut(false);
  font.setUnderline(highlighted);
  label->setFont(font);
  setTextColor(label, highlighted ? kWhite : kSilver);
}

}  // namespace

TForm2::TForm2(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Informacje o Programie"));
  resize(370, 310);
  setFont(windowFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  setAutoFillBackground(true);
  setWindowOpacity(180.0 / 255.0);

  Panel1 = new BevelPanel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* layout = new QVBoxLayout(this);  // the panel follows the window's size
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1);
  connect(Panel1, &BevelPanel::clicked, this, [this] { Label1Click(Panel1); });

  // Every label sizes itself to its text and fills its background with the
  // panel's colour. `left` < 0 centres it on the middle line. Texts are plain:
  // a maker's name set at build time is shown as typed, never as markup.
  auto label = [this](const char* name, const QString& text, int left, int top,
                      const QColor* color) {
    auto* l = new ClickLabel(text, Panel1);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAutoFillBackground(true);
    if (color) setTextColor(l, *color);
    l->adjustSize();
    l->move(left >= 0 ? left : kMiddleX - l->width() / 2, top);
    return l;
  };
  constexpr int kCentred = -1;

  // Created bottom of the stack first: where two controls overlap (a separator
  // and the label under it) the later one is on top and takes the click.
  Label9 = label("Label9", QStringLiteral("4x - 2y + z = 0"), 48, 144, &kWhite);
  Label8 = label("Label8", QStringLiteral("3x + 4y + 5z = 10"), 48, 128, &kWhite);
  Label7 = label("Label7", QStringLiteral("jeżeli układ ma postać :"), 32, 104, &kSilver);
  Label6 = label("Label6", QStringLiteral("Równania w programie należy podawać w postaci następującej :"),
                 32, 80, &kSilver);
  Label5 = label("Label5", QString::fromUtf8(VELMORA_NOTICE), kCentred, 288, nullptr);
  Label4 = label("Label4", QString::fromUtf8(VELMORA_CONTACT), kCentred, 224, &kSilver);
  Label3 = label("Label3", QString::fromUtf8(VELMORA_MAKER), kCentred, 208, &kWhite);
  Label2 = label("Label2", QStringLiteral("Autor programu :"), kCentred, 192, &kSilver);
  Label15 = label("Label15", QString::fromUtf8(VELMORA_WEB), kCentred, 264, &kSilver);
  // The blanks inside the grid rows line the numbers up under each other.
  Label14 = label("Label14", QStringLiteral("1   0   1   5"), 232, 160, &kWhite);
  Label13 = label("Label13", QStringLiteral("4  -2   1   0"), 232, 144, &kWhite);
  Label12 = label("Label12", QStringLiteral("3   4   5   10"), 232, 128, &kWhite);
  Label11 = label("Label11", QStringLiteral("należy go wpisać do tablicy jako :"), 184, 104, &kSilver);
  Label10 = label("Label10", QStringLiteral("x + z = 5"), 48, 160, &kWhite);

  // The title wraps at word boundaries within its width; its height follows
  // the number of lines.
  Label1 = label("Label1", QStringLiteral("Velmora - metoda Gaussa v" VELMORA_VERSION), 21, 8, &kWhite);
  Label1->setFont(titleFont());
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setGeometry(21, 8, 327, Label1->heightForWidth(327));

  Bevel2 = new TopLineBevel(Panel1);
  Bevel2->setObjectName(QStringLiteral("Bevel2"));
  Bevel2->setGeometry(16, 184, 337, 9);
  Bevel1 = new TopLineBevel(Panel1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(16, 72, 337, 9);

  Label16 = label("Label16", QStringLiteral("Opis programu :"), kCentred, 248, &kSilver);

  // A click on any label but the two links closes the window.
  for (ClickLabel* l : {Label1, Label2, Label3, Label5, Label6, Label7, Label8, Label9, Label10, Label11,
                        Label12, Label13, Label14, Label16})
    connect(l, &ClickLabel::clicked, this, [this, l] { Label1Click(l); });

  // The two links: their own click, hover look and the hand pointer.
  Label4->setCursor(Qt::PointingHandCursor);
  Label15->setCursor(Qt::PointingHandCursor);
  connect(Label4, &ClickLabel::clicked, this, [this] { Label4Click(Label4); });
  connect(Label15, &ClickLabel::clicked, this, [this] { Label15Click(Label15); });
  connect(Label4, &ClickLabel::mouseEntered, this, [this] { Label4MouseEnter(Label4); });
  connect(Label4, &ClickLabel::mouseLeft, this, [this] { Label4MouseLeave(Label4); });
  connect(Label15, &ClickLabel::mouseEntered, this, [this] { Label15MouseEnter(Label15); });
  connect(Label15, &ClickLabel::mouseLeft, this, [this] { Label15MouseLeave(Label15); });
}

void TForm2::Label4Click(QObject*) {
  OpenLink(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(VELMORA_CONTACT) + QStringLiteral("?subject=Temacik")),
           QString::fromUtf8(VELMORA_CONTACT));
}

void TForm2::Label15Click(QObject*) { OpenLink(QUrl(QString::fromUtf8(VELMORA_WEB)), QString::fromUtf8(VELMORA_WEB)); }

// When no program takes the address, the user still gets it: in a message,
// and on the clipboard to paste wherever they like.
void TForm2::OpenLink(const QUrl& url, const QString& address) {
  if (QDesktopServices::openUrl(url)) return;
  QGuiApplication::clipboard()->setText(address);
  QMessageBox box(QMessageBox::Information, QStringLiteral("Informacja"),
                  QString::fromUtf8("Nie można otworzyć adresu %1: nie ma programu, który by go obsłużył.\n"
                                    "Adres skopiowano do schowka.")
                      .arg(address),
                  QMessageBox::Ok, this);
  box.exec();
}

void TForm2::Label4MouseEnter(QObject*) { setLinkLook(Label4, true); }

void TForm2::Label4MouseLeave(QObject*) { setLinkLook(Label4, false); }

void TForm2::Label15MouseLeave(QObject*) { setLinkLook(Label15, false); }

void TForm2::Label15MouseEnter(QObject*) { setLinkLook(Label15, true); }

// close() rejects the dialog, which ends exec() with QDialog::Rejected.
void TForm2::Label1Click(QObject*) { close(); }

void TForm2::setVisible(bool visible) {
  if (visible && !isVisible()) {
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->geometry();
      move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
  }
  QDialog::setVisible(visible);
}

// Escape closes the window, so a keyboard user is never locked in it; no other
// key is passed on to QDialog, whose Return would close it too.
void TForm2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    reject();
    return;
  }
  event->ignore();
}

void TForm2::mousePressEvent(QMouseEvent* event) {
  event->accept();
  pressed_ = event->button() == Qt::LeftButton;
}

void TForm2::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) Label1Click(this);
}
