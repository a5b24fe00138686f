// The About window as the user meets it: real widgets on the offscreen
// platform, clicks and pointer moves sent to the window (so they reach
// whichever control lies on top at that point), links caught by our own URL
// handlers so nothing is launched.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QDir>
#include <QEnterEvent>
#include <QFontInfo>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "about_controls.h"
#include "modal_answers.h"
#include "tform2.h"

namespace {

const QColor kBlue(0, 64, 128);
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);

const QString kMailTarget = QStringLiteral("mailto:" VELMORA_CONTACT "?subject=Temacik");
const QString kWebTarget = QString::fromUtf8(VELMORA_WEB);

QPoint centreOf(const QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

// How a link looks, in words, so a failing comparison says what it saw.
QString linkLook(const QLabel* label) {
  const QFont font = label->font();
  const QColor color = label->palette().color(QPalette::WindowText);
  QString look = color == kWhite ? QStringLiteral("white") : color == kSilver ? QStringLiteral("silver") : color.name();
  if (font.underline()) look += QStringLiteral(" underline");
  if (font.bold()) look += QStringLiteral(" bold");
  if (font.italic()) look += QStringLiteral(" italic");
  if (font.strikeOut()) look += QStringLiteral(" strikeout");
  if (!font.underline() && !font.bold() && !font.italic() && !font.strikeOut()) look += QStringLiteral(" plain");
  // Hovering changes colour and style only.
  if (QFontInfo(font).family() != QStringLiteral("Liberation Sans") || font.pixelSize() != 11)
    look += QStringLiteral(" (font changed)");
  return look;
}

const QString kRest = QStringLiteral("silver plain");
const QString kHighlighted = QStringLiteral("white underline");

}  // namespace

// Stands in for the desktop's mail program and browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class AboutWindowTest : public QObject {
  Q_OBJECT

  UrlCatcher catcher;

  // The pointer comes into the window over empty panel space, announced as
  // the window system does (QTest moves no pointer into a window).
  static void pointerEnters(TForm2* form) {
    const QPoint local(10, 120);
    QEnterEvent enter(local, local, form->mapToGlobal(local));
    QCoreApplication::sendEvent(form->windowHandle(), &enter);
  }

  // A fresh window, shown (not modal) and exposed, as each display builds one.
  std::unique_ptr<TForm2> shownForm(QWidget* owner = nullptr) {
    auto form = std::make_unique<TForm2>(owner);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
  }

 private slots:
  void initTestCase() {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
  }
  void cleanupTestCase() {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  void init() { catcher.urls.clear(); }

  void windowIsFramelessBlueAndSemiTransparent() {
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->size(), QSize(370, 310));
    QCOMPARE(form->frameGeometry(), form->geometry());
    QCOMPARE(form->windowTitle(), QStringLiteral("Informacje o Programie"));

    const Qt::WindowFlags flags = form->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint,
                                Qt::WindowContextHelpButtonHint})
      QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));

    QCOMPARE(form->windowOpacity(), 180.0 / 255.0);
    QCOMPARE(form->windowHandle()->opacity(), 180.0 / 255.0);
    QCOMPARE(form->palette().color(QPalette::Window), kBlue);
    QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(form->font().pixelSize(), 11);

    // The panel fills the window and follows its size.
    QCOMPARE(form->Panel1->geometry(), QRect(0, 0, 370, 310));
    form->resize(400, 330);
    QTRY_COMPARE(form->Panel1->geometry(), QRect(0, 0, 400, 330));
  }

  // Centred on the screen, even when the owner stands in a corner.
  void centredOnScreenNotOnOwner() {
    QWidget owner;
    owner.setGeometry(10, 10, 120, 90);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const QRect screen = owner.screen()->geometry();
    for (int display = 0; display < 2; ++display) {
      auto form = shownForm(&owner);
      QVERIFY(form);
      QCOMPARE(form->pos(), screen.topLeft() + QPoint((screen.width() - 370) / 2, (screen.height() - 310) / 2));
    }
  }

  // Painted pixels: the panel's blue, its raised outer and lowered inner
  // bevels, and the sunken top line of each separator.
  void panelAndSeparatorsAsDrawn() {
    auto form = shownForm();
    QVERIFY(form);
    const QImage image = form->grab().toImage();
    QCOMPARE(image.size(), QSize(370, 310));
    // Compared by name: the palette's colours and the image's are stored differently (RGB against ARGB).
    auto pixel = [&](int x, int y) { return image.pixelColor(x, y).name(); };
    const QString blue = kBlue.name();
    const QString light = form->palette().color(QPalette::Light).name();
    const QString dark = form->palette().color(QPalette::Dark).name();
    QVERIFY(light != dark);
    QCOMPARE(pixel(8, 120), blue);
    QCOMPARE(pixel(100, 0), light);   // outer ring: top and left light
    QCOMPARE(pixel(0, 100), light);
    QCOMPARE(pixel(369, 100), dark);  // right and bottom dark
    QCOMPARE(pixel(100, 309), dark);
    QCOMPARE(pixel(100, 1), dark);    // inner ring the other way round
    QCOMPARE(pixel(1, 100), dark);
    QCOMPARE(pixel(368, 100), light);
    QCOMPARE(pixel(100, 308), light);
    for (int top : {72, 184}) {
      QCOMPARE(pixel(16, top), dark);
      QCOMPARE(pixel(352, top), dark);
      QCOMPARE(pixel(185, top + 1), light);
      QCOMPARE(pixel(10, top), blue);  // just left of the separator
    }
    QCOMPARE(form->Bevel1->geometry(), QRect(16, 72, 337, 9));
    QCOMPARE(form->Bevel2->geometry(), QRect(16, 184, 337, 9));
  }

  void labels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");  // -1: centred on x = 185
    QTest::addColumn<int>("top");
    QTest::addColumn<QColor>("color");  // invalid: the system's window text

    const int centred = -1;
    auto row = [](const char* name, const QString& text, int left, int top, const QColor& color) {
      QTest::newRow(name) << QString::fromLatin1(name) << text << left << top << color;
    };
    row("Label6", QStringLiteral("Równania w programie należy podawać w postaci następującej :"), 32, 80, kSilver);
    row("Label7", QStringLiteral("jeżeli układ ma postać :"), 32, 104, kSilver);
    row("Label11", QStringLiteral("należy go wpisać do tablicy jako :"), 184, 104, kSilver);
    row("Label8", QStringLiteral("3x + 4y + 5z = 10"), 48, 128, kWhite);
    row("Label9", QStringLiteral("4x - 2y + z = 0"), 48, 144, kWhite);
    row("Label10", QStringLiteral("x + z = 5"), 48, 160, kWhite);
    // The blanks line the grid rows up: three between numbers, two before -2.
    row("Label12", QStringLiteral("3   4   5   10"), 232, 128, kWhite);
    row("Label13", QStringLiteral("4  -2   1   0"), 232, 144, kWhite);
    row("Label14", QStringLiteral("1   0   1   5"), 232, 160, kWhite);
    row("Label2", QStringLiteral("Autor programu :"), centred, 192, kSilver);
    row("Label3", QString::fromUtf8(VELMORA_MAKER), centred, 208, kWhite);
    row("Label4", QString::fromUtf8(VELMORA_CONTACT), centred, 224, kSilver);
    row("Label16", QStringLiteral("Opis programu :"), centred, 248, kSilver);
    row("Label15", QString::fromUtf8(VELMORA_WEB), centred, 264, kSilver);
    row("Label5", QString::fromUtf8(VELMORA_NOTICE), centred, 288, QColor());
  }

  // Text, place, colour and font of every label, and its text shown whole.
  void labels() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QColor, color);
    auto form = shownForm();
    QVERIFY(form);
    auto* label = form->findChild<ClickLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), form->Panel1);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->y(), top);
    if (left >= 0)
      QCOMPARE(label->x(), left);
    else
      QVERIFY2(qAbs(label->x() + label->width() / 2.0 - 185) <= 3,
               qPrintable(QStringLiteral("centre at %1").arg(label->x() + label->width() / 2.0)));
    QCOMPARE(label->palette().color(QPalette::WindowText),
             color.isValid() ? color : QApplication::palette().color(QPalette::WindowText));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Window), kBlue);
    QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(label->font().pixelSize(), 11);
    QVERIFY(!label->font().bold());

    // Nothing clipped: as large as its text wants, and inside the panel's bevels.
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(label->height() >= label->sizeHint().height());
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    QVERIFY2(QRect(2, 2, 366, 306).contains(label->geometry()),
             qPrintable(QStringLiteral("%1 spans x %2..%3").arg(name).arg(label->x()).arg(label->geometry().right())));
  }

  void titleIsBoldCentredAndWraps() {
    auto form = shownForm();
    QVERIFY(form);
    ClickLabel* title = form->Label1;
    QCOMPARE(title->text(), QStringLiteral("Velmora - metoda Gaussa v" VELMORA_VERSION));
    QCOMPARE(title->pos(), QPoint(21, 8));
    QCOMPARE(title->width(), 327);
    QCOMPARE(QFontInfo(title->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(title->font().pixelSize(), 21);
    QVERIFY(title->font().bold());
    QCOMPARE(title->palette().color(QPalette::WindowText), kWhite);
    QVERIFY(title->wordWrap());
    QCOMPARE(title->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Tall enough for every wrapped line, and still above the first separator.
    const QRect needed = title->fontMetrics().boundingRect(QRect(0, 0, 327, 1000),
                                                           Qt::AlignHCenter | Qt::TextWordWrap, title->text());
    QVERIFY(title->height() >= needed.height());
    QVERIFY(title->geometry().bottom() < 72);
  }

  // Two labels never cover each other's text.
  void labelsDoNotOverlap() {
    auto form = shownForm();
    QVERIFY(form);
    const QList<ClickLabel*> labels = form->Panel1->findChildren<ClickLabel*>();
    QCOMPARE(labels.size(), 16);
    for (qsizetype i = 0; i < labels.size(); ++i)
      for (qsizetype j = i + 1; j < labels.size(); ++j)
        QVERIFY2(!labels[i]->geometry().intersects(labels[j]->geometry()),
                 qPrintable(labels[i]->objectName() + QStringLiteral(" / ") + labels[j]->objectName()));
  }

  void clicks_data() {
    QTest::addColumn<QString>("target");  // a control's centre, or...
    QTest::addColumn<QPoint>("point");    // ...this point when target is empty
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("opens");

    auto on = [](const char* row, const char* control, bool closes, const QString& opens = QString()) {
      QTest::newRow(row) << QString::fromLatin1(control) << QPoint() << closes << opens;
    };
    auto at = [](const char* row, QPoint point, bool closes) {
      QTest::newRow(row) << QString() << point << closes << QString();
    };
    on("title", "Label1", true);
    on("instruction line", "Label6", true);
    on("left column heading", "Label7", true);
    on("right column heading", "Label11", true);
    on("example equation", "Label9", true);
    on("example grid row", "Label13", true);
    on("author heading", "Label2", true);
    on("maker's name", "Label3", true);
    on("description heading", "Label16", true);
    on("notice line", "Label5", true);
    at("empty panel", QPoint(10, 120), true);
    at("between the links", QPoint(185, 242), true);
    at("panel bevel", QPoint(0, 0), true);
    on("contact link", "Label4", false, kMailTarget);
    on("web link", "Label15", false, kWebTarget);
    at("first separator, middle", QPoint(185, 76), false);
    at("first separator, left end", QPoint(16, 72), false);
    at("first separator, right end", QPoint(352, 80), false);
    // Each separator lies over the top pixel row of the label below it.
    at("first separator over the instruction line", QPoint(60, 80), false);
    at("second separator, middle", QPoint(185, 188), false);
    at("second separator over the author heading", QPoint(185, 192), false);
  }

  void clicks() {
    QFETCH(QString, target);
    QFETCH(QPoint, point);
    QFETCH(bool, closes);
    QFETCH(QString, opens);
    auto form = shownForm();
    QVERIFY(form);
    if (!target.isEmpty()) {
      auto* control = form->findChild<QWidget*>(target);
      QVERIFY(control);
      point = centreOf(control);
    }
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    QCOMPARE(!form->isVisible(), closes);
    if (closes) QCOMPARE(form->result(), int(QDialog::Rejected));
    const QList<QUrl> expected = opens.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opens)};
    QCOMPARE(catcher.urls, expected);
    if (!opens.isEmpty()) QCOMPARE(catcher.urls.front().toString(), opens);
  }

  // The whole display as the About command runs it: modal, ended by a click.
  void modalDisplayEndsWithCancel() {
    TForm2 form;
    bool wasModal = false;
    QTimer::singleShot(0, &form, [&] {
      wasModal = QApplication::activeModalWidget() == &form;
      QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.Label8));
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QVERIFY(wasModal);
  }

  // Escape is the one key that closes the window, so a keyboard user is
  // never locked in it; the others leave it open.
  void onlyEscapeCloses_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
  }

  void onlyEscapeCloses() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    auto form = shownForm();
    QVERIFY(form);
    form->activateWindow();
    QTest::keyClick(form->windowHandle(), Qt::Key(key));
    QCoreApplication::processEvents();
    QCOMPARE(form->isVisible(), !closes);
    if (closes) QCOMPARE(form->result(), int(QDialog::Rejected));
  }

  // The pointer moving over the links, as the window system reports it.
  void hoverHighlightsEachLinkOnItsOwn() {
    auto form = shownForm();
    QVERIFY(form);
    QWindow* window = form->windowHandle();
    for (ClickLabel* link : {form->Label4, form->Label15})
      QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form->Label3->cursor().shape(), Qt::ArrowCursor);

    pointerEnters(form.get());
    QCOMPARE(linkLook(form->Label4), kRest);
    QCOMPARE(linkLook(form->Label15), kRest);
    QTest::mouseMove(window, centreOf(form->Label4));
    QCOMPARE(linkLook(form->Label4), kHighlighted);
    QCOMPARE(linkLook(form->Label15), kRest);
    QTest::mouseMove(window, centreOf(form->Label15));
    QCOMPARE(linkLook(form->Label4), kRest);
    QCOMPARE(linkLook(form->Label15), kHighlighted);
    QTest::mouseMove(window, QPoint(10, 120));
    QCOMPARE(linkLook(form->Label4), kRest);
    QCOMPARE(linkLook(form->Label15), kRest);
  }

  // Each enter and leave handler works on its own label, whoever sends.
  void hoverHandlersIgnoreTheSender() {
    TForm2 form;
    form.Label4MouseEnter(form.Label15);
    QCOMPARE(linkLook(form.Label4), kHighlighted);
    QCOMPARE(linkLook(form.Label15), kRest);
    form.Label15MouseEnter(nullptr);
    QCOMPARE(linkLook(form.Label15), kHighlighted);
    form.Label4MouseLeave(form.Label15);
    QCOMPARE(linkLook(form.Label4), kRest);
    QCOMPARE(linkLook(form.Label15), kHighlighted);
    form.Label15MouseLeave(&form);
    QCOMPARE(linkLook(form.Label15), kRest);
  }

  // Each display builds a new window, so a link left highlighted does not
  // carry over.
  void nextDisplayStartsPlain() {
    {
      auto form = shownForm();
      QVERIFY(form);
      pointerEnters(form.get());
      QTest::mouseMove(form->windowHandle(), centreOf(form->Label4));
      QCOMPARE(linkLook(form->Label4), kHighlighted);
      form->Label15MouseEnter(nullptr);
      QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, centreOf(form->Label3));
      QVERIFY(!form->isVisible());
    }
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(linkLook(form->Label4), kRest);
    QCOMPARE(linkLook(form->Label15), kRest);
  }

  // A picture of the window for review, next to the test in the build folder.
  // With no program for the address (here no handler at all), a click on a
  // link says so in Polish, gives the address and puts it on the clipboard.
  // (Only a line on standard error said anything.)
  void linkWithNoProgramGivesTheAddress() {
    cleanupTestCase();  // no handlers now
    auto form = shownForm();
    QVERIFY(form);
    for (QLabel* link : {form->Label4, form->Label15}) {
      const QString address = link == form->Label4 ? QString::fromUtf8(VELMORA_CONTACT) : QString::fromUtf8(VELMORA_WEB);
      QString said;
      WhenModalOpens<QMessageBox>([&said](QMessageBox* box) {
        said = box->text();
        box->accept();
      });
      QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
      QTRY_VERIFY(!said.isEmpty());
      QCOMPARE(said, QString::fromUtf8("Nie można otworzyć adresu %1: nie ma programu, który by go obsłużył.\n"
                                       "Adres skopiowano do schowka.")
                         .arg(address));
      QCOMPARE(QGuiApplication::clipboard()->text(), address);
      QVERIFY(form->isVisible());
    }
    initTestCase();
  }

  void screenshot() {
    auto form = shownForm();
    QVERIFY(form);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("about_window.png"));
    QVERIFY(form->grab().save(path));
    QCOMPARE(QImage(path).size(), QSize(370, 310));
    qInfo("saved %s", qPrintable(path));
  }
};

QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
