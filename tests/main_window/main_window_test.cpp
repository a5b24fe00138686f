// The main window as the user meets it: the state right after start, the
// layout and its anchors, the grid across changes of n, Clear, leaving and
// re-entering the grid, About and Close, and the event loop's error display.
// Runs under TApplication, the program's own application object.
#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>
#include <new>

#include "application.h"
#include "modal_answers.h"
#include "qt_keys.h"
#include "solver/errors.h"
#include "solver/number_text.h"
#include "string_grid.h"
#include "tform1.h"
#include "tform2.h"
#include "x87.h"

namespace {

QRect Geometry(const QWidget* w) { return w->geometry(); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;

  QByteArray Cell(int col, int row) const { return form->StringGrid1->Cell(col, row); }

  // Every data cell of rows 1..n, columns 1..n+1 gets "r,c".
  void FillLiveCells(int n) {
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + 1; ++c) form->StringGrid1->SetCell(c, r, QByteArray::number(r) + ',' + QByteArray::number(c));
  }

  void CheckLabels(int n) {
    QCOMPARE(form->StringGrid1->ColCount(), n + 2);
    QCOMPARE(form->StringGrid1->RowCount(), n + 1);
    QCOMPARE(form->Unknowns(), n);
    QCOMPARE(form->Label2->text(), QString::number(n));
    QCOMPARE(Cell(0, 0), QByteArray());
    for (int i = 1; i <= n; ++i) {
      QCOMPARE(Cell(i, 0), "x(" + QByteArray::number(i) + ")");
      QCOMPARE(Cell(0, i), "(" + QByteArray::number(i) + ")");
    }
    QCOMPARE(Cell(n + 1, 0), QByteArray("="));
  }

 private slots:
  void init() {
    form = new TForm1;
    Form1 = form;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }
  void cleanup() {
    delete form;
    form = nullptr;
  }

  void startState() {
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Velmora"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString(VELMORA_VERSION));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("org.velmora.Velmora"));
    QCOMPARE(form->windowTitle(), QString("Velmora - metoda Gaussa v" VELMORA_VERSION));
    QCOMPARE(form->size(), QSize(536, 322));
    const QPoint offCentre = form->geometry().center() - form->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QString("off by %1, %2").arg(offCentre.x()).arg(offCentre.y())));

    QCOMPARE(Focus(), form->StringGrid1);
    CheckLabels(2);
    QCOMPARE(form->StringGrid1->StoredTexts(), size_t(5));  // labels only, every data cell empty
    QCOMPARE(QPoint(form->StringGrid1->CurrentCol(), form->StringGrid1->CurrentRow()), QPoint(1, 1));
    QCOMPARE(form->ScrollBar1->value(), 2);
    QCOMPARE(form->ScrollBar1->minimum(), 2);
    QCOMPARE(form->ScrollBar1->maximum(), 1000);
    QCOMPARE(form->ScrollBar1->singleStep(), 1);
    QCOMPARE(form->ScrollBar1->pageStep(), 1);
    QVERIFY(form->ScrollBar1->hasTracking());
    QCOMPARE(form->Memo1->toPlainText(), QString());
    QVERIFY(form->Memo1->isReadOnly());
    QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(SameBits(form->PivotProduct(), 1.0L));
    QCOMPARE(x87::ControlWord(), x87::kExtendedNearest);

    QCOMPARE(form->Label1->text(), QString::fromUtf8("Ilość niewiadomych :"));
    QCOMPARE(form->Label4->text(), QString::fromUtf8("Wyniki Obliczen :"));
    QCOMPARE(form->Label5->text(), QString::fromUtf8("Velmora "));
    QCOMPARE(form->Button1->text(), QString::fromUtf8("Oblicz"));
    QCOMPARE(form->SpeedButton1->toolTip(), QString::fromUtf8("Informacje o programie"));
    QCOMPARE(form->SpeedButton2->toolTip(), QString::fromUtf8("Zamyka program"));
    QCOMPARE(form->SpeedButton1->iconSize(), QSize(32, 32));
    QCOMPARE(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->font().family(), QString("Liberation Sans"));
    QCOMPARE(QFontInfo(form->font()).family(), QString("Liberation Sans"));  // installed, not substituted
    QCOMPARE(form->font().pixelSize(), 11);
    QVERIFY(form->Label4->font().bold());
    QCOMPARE(form->Label5->font().pixelSize(), 19);
    QVERIFY(form->Label5->font().bold());
    QCOMPARE(form->Label5->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    const QList<QAction*> menu1 = form->PopupMenu1->actions();
    const QList<QAction*> menu2 = form->PopupMenu2->actions();
    QCOMPARE(menu1.mid(0, 3), (QList<QAction*>{form->Wczytajdanedoukadurwna1, form->Zapiszdaneukadurwna1, form->Wyczy1}));
    QCOMPARE(menu2.mid(0, 2), (QList<QAction*>{form->Doschowka1, form->Zapiszwynik1}));
    QCOMPARE(form->Wczytajdanedoukadurwna1->text(), QString::fromUtf8("Wczytaj dane do układu równań"));
    QCOMPARE(form->Zapiszdaneukadurwna1->text(), QString::fromUtf8("Zapisz dane układu równań"));
    QCOMPARE(form->Wyczy1->text(), QString::fromUtf8("Wyczyść"));
    QCOMPARE(form->Doschowka1->text(), QString::fromUtf8("Do schowka"));
    QCOMPARE(form->Zapiszwynik1->text(), QString::fromUtf8("Zapisz wynik"));
    QCOMPARE(form->ImageList1.size(), 4);

    // "All files" is "*": on Linux "*.*" would miss every name without a dot.
    for (QFileDialog* dialog : {form->OpenDialog1, form->SaveDialog1}) {
      QCOMPARE(dialog->nameFilters(),
               (QStringList{QString::fromUtf8("Pliki tekstowe (*.txt)"), QString::fromUtf8("Wszystkie pliki (*)")}));
      // The save dialog adds ".txt" to a name without one; the open command
      // adds it itself, only when no file of the typed name exists
      // (CommandsTest::openTakesTheNameAsTyped).
      QCOMPARE(dialog->defaultSuffix(), dialog == form->SaveDialog1 ? QString("txt") : QString());
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    }
    QCOMPARE(form->OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(form->SaveDialog1->acceptMode(), QFileDialog::AcceptSave);

    // A picture of the window as it starts, for a look by eye.
    QVERIFY(form->grab().save("main_window_start.png"));
  }

  // A right click opens the grid's menu over the cells and over the header
  // row and label column, and the result list's menu over the list; the
  // current cell stays where it was.
  void popupMenusOpenOverTheirControls_data() {
    QTest::addColumn<QString>("over");
    QTest::newRow("grid cells") << "cells";
    QTest::newRow("grid header row") << "header";
    QTest::newRow("grid label column") << "labels";
    QTest::newRow("result list") << "memo";
  }
  void popupMenusOpenOverTheirControls() {
    QFETCH(QString, over);
    TStringGrid* grid = form->StringGrid1;
    QWidget* target = over == "cells"    ? grid->viewport()
                      : over == "header" ? grid->horizontalHeader()->viewport()
                      : over == "labels" ? grid->verticalHeader()->viewport()
                                         : form->Memo1->viewport();
    QMenu* menu = over == "memo" ? form->PopupMenu2 : form->PopupMenu1;
    const QPoint pos(40, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &click);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 1));
  }

  // The tab order runs grid, Oblicz, scroll bar, result list and round; Tab
  // inside the grid moves between cells instead.
  void tabOrder() {
    form->Button1->setFocus();
    Press(Qt::Key_Tab);
    QCOMPARE(Focus(), form->ScrollBar1);
    Press(Qt::Key_Tab);
    QCOMPARE(Focus(), form->Memo1);
    Press(Qt::Key_Tab);
    QCOMPARE(Focus(), form->StringGrid1);
    Press(Qt::Key_Tab);
    QCOMPARE(Focus(), form->StringGrid1);
  }

  // At the designed size every control is where the form puts it. Labels size
  // themselves to their text from their designed corner: nothing is cut off.
  void designedLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("box");
    QTest::newRow("StringGrid1") << "StringGrid1" << QRect(8, 40, 345, 265);
    QTest::newRow("Button1") << "Button1" << QRect(360, 96, 65, 41);
    QTest::newRow("ScrollBar1") << "ScrollBar1" << QRect(384, 64, 121, 16);
    QTest::newRow("Memo1") << "Memo1" << QRect(359, 163, 163, 142);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(432, 96, 41, 41);
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(480, 96, 42, 42);
    QTest::newRow("Label5") << "Label5" << QRect(80, 8, 381, 22);
    QTest::newRow("Label1") << "Label1" << QRect(384, 40, -1, 13);
    QTest::newRow("Label2") << "Label2" << QRect(488, 40, -1, 13);
    QTest::newRow("Label4") << "Label4" << QRect(392, 144, -1, 13);
  }
  void designedLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, box);
    const std::map<QString, QWidget*> controls = {
        {"StringGrid1", form->StringGrid1}, {"Button1", form->Button1},           {"ScrollBar1", form->ScrollBar1},
        {"Memo1", form->Memo1},             {"SpeedButton1", form->SpeedButton1}, {"SpeedButton2", form->SpeedButton2},
        {"Label1", form->Label1},           {"Label2", form->Label2},             {"Label4", form->Label4},
        {"Label5", form->Label5}};
    QWidget* w = controls.at(control);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QSize text = label->fontMetrics().size(0, label->text());
      QVERIFY2(label->width() >= text.width() && label->height() >= text.height(), "label text cut off");
    }
    if (box.width() < 0) {
      QCOMPARE(w->pos(), box.topLeft());
      QCOMPARE(w->height(), box.height());
    } else {
      QCOMPARE(Geometry(w), box);
    }
  }

  // After a resize to W x H: the grid stretches (margins 183 right, 17
  // bottom), the top-right group keeps its distance from the right edge, and
  // the heading's centre stays at 270/536 of the width.
  void anchorsFollowTheSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("label5Left");
    QTest::newRow("designed") << QSize(536, 322) << 80;
    QTest::newRow("wider by 100") << QSize(636, 322) << 130;    // 270 * 636 / 536 = 320.4
    QTest::newRow("taller by 100") << QSize(536, 422) << 80;
    QTest::newRow("narrower") << QSize(500, 300) << 62;         // 251.9 rounds up
    QTest::newRow("half rounds up") << QSize(268 * 3, 500) << 215;  // 405 exactly
    QTest::newRow("large") << QSize(1024, 700) << 326;          // 515.8
  }
  void anchorsFollowTheSize() {
    QFETCH(QSize, size);
    QFETCH(int, label5Left);
    const QSize designed(536, 322);
    const QSize label1 = form->Label1->size();
    form->resize(size);
    QTRY_COMPARE(form->size(), size);
    const int dw = size.width() - designed.width();
    const int dh = size.height() - designed.height();
    QCOMPARE(Geometry(form->StringGrid1), QRect(8, 40, 345 + dw, 265 + dh));
    QCOMPARE(Geometry(form->Button1), QRect(360 + dw, 96, 65, 41));
    QCOMPARE(Geometry(form->ScrollBar1), QRect(384 + dw, 64, 121, 16));
    QCOMPARE(Geometry(form->Memo1), QRect(359 + dw, 163, 163, 142));
    QCOMPARE(Geometry(form->SpeedButton1), QRect(432 + dw, 96, 41, 41));
    QCOMPARE(Geometry(form->SpeedButton2), QRect(480 + dw, 96, 42, 42));
    QCOMPARE(form->Label1->pos(), QPoint(384 + dw, 40));
    QCOMPARE(form->Label1->size(), label1);
    QCOMPARE(form->Label2->pos(), QPoint(488 + dw, 40));
    QCOMPARE(form->Label4->pos(), QPoint(392 + dw, 144));
    QCOMPARE(Geometry(form->Label5), QRect(label5Left, 8, 381, 22));
  }

  void maximisedStartFillsTheScreen() {
    TForm1 big;
    big.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&big));
    QTRY_VERIFY(big.width() > 536);
    QCOMPARE(Geometry(big.StringGrid1), QRect(8, 40, big.width() - 191, big.height() - 57));
    QCOMPARE(big.Memo1->x(), big.width() - 177);
  }

  // Data typed at n = 5 survives a trip to 3 and back, unchanged; at 3 the
  // right-hand-side column shows what were the coefficients of x(4).
  void dataSurvivesFiveThreeFive() {
    form->ScrollBar1->setValue(5);
    FillLiveCells(5);
    const size_t stored = form->StringGrid1->StoredTexts();
    form->ScrollBar1->setValue(3);
    CheckLabels(3);
    QCOMPARE(form->StringGrid1->model()->data(form->StringGrid1->model()->index(0, 3)).toByteArray(), QByteArray("1,4"));
    QCOMPARE(Cell(6, 1), QByteArray("1,6"));  // out of view, still stored
    form->ScrollBar1->setValue(5);
    CheckLabels(5);
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 6; ++c) QCOMPARE(Cell(c, r), QByteArray::number(r) + ',' + QByteArray::number(c));
    QCOMPARE(form->StringGrid1->StoredTexts(), stored);
  }

  // Right-hand sides typed at n = 3 (column 4) become coefficients of x(4) at
  // n = 5, and the new "=" column 6 shows what it held: nothing.
  void rightHandSidesBecomeCoefficientsThreeFive() {
    form->ScrollBar1->setValue(3);
    FillLiveCells(3);
    form->ScrollBar1->setValue(5);
    CheckLabels(5);
    QCOMPARE(Cell(4, 0), QByteArray("x(4)"));  // the old "=" gave way
    for (int r = 1; r <= 3; ++r) {
      QCOMPARE(Cell(4, r), QByteArray::number(r) + ",4");
      QCOMPARE(Cell(6, r), QByteArray());
    }
  }

  // Running the sizing again changes nothing.
  void sizingTwiceIsSizingOnce() {
    form->ScrollBar1->setValue(7);
    FillLiveCells(7);
    const size_t stored = form->StringGrid1->StoredTexts();
    form->ScrollBar1Change(form->ScrollBar1);
    CheckLabels(7);
    QCOMPARE(form->StringGrid1->StoredTexts(), stored);
  }

  // Positions are clamped into 2..1000 and only a real change runs the sizing.
  void scrollBarChangesOnlyOnRealChange_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("sizings");
    QTest::newRow("assign 2 at 2") << 2 << "=2" << 2 << 0;
    QTest::newRow("assign 1 at 2") << 2 << "=1" << 2 << 0;
    QTest::newRow("assign 1 at 5") << 5 << "=1" << 2 << 1;
    QTest::newRow("assign 1001") << 5 << "=1001" << 1000 << 1;
    QTest::newRow("Right arrow") << 5 << "Right" << 6 << 1;
    QTest::newRow("Page Down") << 5 << "PageDown" << 6 << 1;
    QTest::newRow("Page Up") << 5 << "PageUp" << 4 << 1;
    QTest::newRow("Home") << 5 << "Home" << 2 << 1;
    QTest::newRow("End") << 5 << "End" << 1000 << 1;
    QTest::newRow("Left") << 5 << "Left" << 4 << 1;
    QTest::newRow("Down") << 5 << "Down" << 6 << 1;
    QTest::newRow("Left at 2") << 2 << "Left" << 2 << 0;
  }
  void scrollBarChangesOnlyOnRealChange() {
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, position);
    QFETCH(int, sizings);
    form->ScrollBar1->setValue(start);
    QSignalSpy changes(form->ScrollBar1, &QScrollBar::valueChanged);
    if (action.startsWith('=')) {
      form->ScrollBar1->setValue(action.mid(1).toInt());
    } else {
      const std::map<QString, Qt::Key> keys = {{"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},
                                               {"PageDown", Qt::Key_PageDown}, {"PageUp", Qt::Key_PageUp},
                                               {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"Down", Qt::Key_Down}};
      form->ScrollBar1->setFocus();
      QTest::keyClick(form->ScrollBar1, keys.at(action));
    }
    QCOMPARE(form->ScrollBar1->value(), position);
    QCOMPARE(changes.count(), sizings);
    CheckLabels(position);
  }

  // During a drag the grid and Label2 follow every position; the release adds
  // nothing.
  void thumbDragSizesAsItGoes() {
    QSignalSpy changes(form->ScrollBar1, &QScrollBar::valueChanged);
    form->ScrollBar1->setSliderDown(true);
    for (int p : {3, 50, 1000, 400}) {
      form->ScrollBar1->setSliderPosition(p);
      CheckLabels(p);
    }
    form->ScrollBar1->setSliderDown(false);
    QCOMPARE(changes.count(), 4);
    CheckLabels(400);
  }

  void thousandUnknowns() {
    form->ScrollBar1->setValue(1000);
    QCOMPARE(form->StringGrid1->ColCount(), 1002);
    QCOMPARE(form->StringGrid1->RowCount(), 1001);
    QCOMPARE(Cell(1000, 0), QByteArray("x(1000)"));
    QCOMPARE(Cell(1001, 0), QByteArray("="));
    QCOMPARE(Cell(0, 1000), QByteArray("(1000)"));
    QCOMPARE(form->Label2->text(), QString("1000"));
  }

  // Clear at n = 3 after data at n = 5 empties rows 1..3 at every column, the
  // hidden 5 and 6 included, keeps labels, headers and size, and leaves rows 4
  // and 5 alone.
  void clearReachesHiddenColumns() {
    form->ScrollBar1->setValue(5);
    FillLiveCells(5);
    form->StringGrid1->SetCell(40, 2, "far");
    form->ScrollBar1->setValue(3);
    form->Wyczy1->trigger();
    CheckLabels(3);
    QCOMPARE(Cell(5, 0), QByteArray("x(5)"));
    QCOMPARE(Cell(6, 0), QByteArray("="));
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 40; ++c) QCOMPARE(Cell(c, r), QByteArray());
    form->ScrollBar1->setValue(5);
    for (int r = 4; r <= 5; ++r)
      for (int c = 1; c <= 6; ++c) QCOMPARE(Cell(c, r), QByteArray::number(r) + ',' + QByteArray::number(c));
    QCOMPARE(form->StringGrid1->StoredTexts(), size_t(11 + 2 * 6));  // labels, rows 4 and 5
  }

  // Typing into a cell and clicking into the result list keeps the text in
  // that cell and drops the grid's selection. Coming back by keyboard, the
  // first typed character lands on (1, 1).
  void leavingAndReenteringTheGrid() {
    QAbstractItemModelTester tester(form->StringGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    TStringGrid* grid = form->StringGrid1;
    grid->SetCell(1, 1, "old");
    grid->SetSelectedBlock(2, 2, 2, 2);
    Type("12.5");
    QVERIFY(grid->isAncestorOf(Focus()));  // the editor is open
    QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton);
    QCOMPARE(Focus(), form->Memo1);
    QCOMPARE(Cell(2, 2), QByteArray("12.5"));
    QCOMPARE(grid->CurrentCol(), -1);
    QCOMPARE(grid->CurrentRow(), -1);
    QVERIFY(!grid->selectionModel()->hasSelection());

    form->Button1->setFocus();
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Focus(), grid);
    QCOMPARE(grid->CurrentCol(), -1);  // still nothing current until a key
    Type("7");
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 1));
    Press(Qt::Key_Return);
    QTRY_COMPARE(Cell(1, 1), QByteArray("7"));

    // Shift+Tab as the first key lands on the last cell.
    form->Button1->setFocus();
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(3, 2));
  }

  // An exception out of a handler is shown in the box captioned "Velmora",
  // with a full stop after a final character above '.'; EAbort shows
  // nothing. The window and its data stay, and the program goes on.
  void handlerErrorIsShownAndTheProgramGoesOn_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");  // null: no box at all
    QTest::newRow("overflow") << "overflow" << "Floating point overflow.";
    QTest::newRow("file error") << "open" << "Cannot open file \"/no/such.txt\". No such file or directory.";
    QTest::newRow("ends in a parenthesis") << "paren" << "Bad value (x)";
    QTest::newRow("ends in an exclamation mark") << "bang" << "Stop!";
    QTest::newRow("ends in a full stop") << "stop" << "Done.";
    QTest::newRow("empty message") << "empty" << "";
    // Out of memory is the program's own error, as the arrays give it.
    QTest::newRow("out of memory") << "bad_alloc" << QString::fromUtf8("Zbyt duży rozmiar tablicy");
    QTest::newRow("silent abort") << "abort" << QString();
  }
  void handlerErrorIsShownAndTheProgramGoesOn() {
    QFETCH(QString, error);
    QFETCH(QString, text);
    QVERIFY(qobject_cast<TApplication*>(qApp));
    auto* trigger = new QPushButton("throw", form);
    trigger->setGeometry(0, 0, 40, 20);
    trigger->show();
    connect(trigger, &QPushButton::clicked, form, [error] {
      if (error == "overflow") throw EOverflow();
      if (error == "open") throw EFOpenError("Cannot open file \"/no/such.txt\". No such file or directory");
      if (error == "paren") throw Exception("Bad value (x)");
      if (error == "bang") throw Exception("Stop!");
      if (error == "stop") throw Exception("Done.");
      if (error == "empty") throw Exception("");
      if (error == "bad_alloc") throw std::bad_alloc();
      throw EAbort();
    });
    form->ScrollBar1->setValue(3);
    form->StringGrid1->SetCell(2, 2, "5");
    form->Memo1->setPlainText("x[1] = 1");
    // A computation could leave another precision behind; the display puts
    // the extended, nearest control word back after a floating-point error.
    x87::SetControlWord(0x027F);

    SeenModal seen;
    QPointer<QTimer> watch = AnswerNextModal(seen);
    QTest::mouseClick(trigger, Qt::LeftButton);
    QTest::qWait(50);
    if (text.isNull()) {
      QCOMPARE(seen.windows, 0);
      QVERIFY(!QApplication::activeModalWidget());
      delete watch;
    } else {
      QTRY_COMPARE(seen.windows, 1);
      QCOMPARE(seen.kind, QString("message"));
      QCOMPARE(seen.text, text);
      QCOMPARE(seen.caption, error == "bad_alloc" ? QString::fromUtf8("Błąd") : QString("Velmora"));
      QCOMPARE(seen.icon, QMessageBox::Critical);
      QCOMPARE(seen.buttons, 1);
    }
    if (error == "overflow") QCOMPARE(x87::ControlWord(), x87::kExtendedNearest);
    x87::SetControlWord(x87::kExtendedNearest);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(Cell(2, 2), QByteArray("5"));
    QCOMPARE(form->Memo1->toPlainText(), QString("x[1] = 1"));
    // And the program still answers.
    form->ScrollBar1->setValue(4);
    CheckLabels(4);
  }

  // The same display for a real command: a number beyond the double range
  // ends Compute with the overflow error, shown by the event loop.
  void computeOverflowIsShownByTheLoop() {
    form->StringGrid1->SetCell(1, 1, "1e400");
    SeenModal seen;
    AnswerNextModal(seen, form);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QTRY_COMPARE(seen.windows, 1);
    QCOMPARE(seen.kind, QString("message"));
    QCOMPARE(seen.text, QString("Floating point overflow."));
    QCOMPARE(seen.caption, QString("Velmora"));
    QCOMPARE(x87::ControlWord(), x87::kExtendedNearest);
    QVERIFY(form->isVisible());
  }

  // Each About display builds a new window, shows it modally and destroys it.
  void aboutWindowIsBuiltForEachDisplay() {
    for (int display = 0; display < 2; ++display) {
      QPointer<QWidget> shown;
      WhenModalOpens([&shown](QWidget* modal) {
        shown = modal;
        QCOMPARE(modal, static_cast<QWidget*>(Form2));
        modal->close();
      });
      QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
      QTRY_VERIFY(Form2 == nullptr);
      QVERIFY(shown.isNull());  // built, then destroyed
      QVERIFY(form->isVisible());
    }
  }

  // The heading is drawn navy on screen, read from the rendered pixels: the
  // darkest pixel of its text is (0, 0, 128), and none is black.
  void headingIsDrawnNavy() {
    const QImage image = form->grab(form->Label5->geometry()).toImage();
    QColor darkest(255, 255, 255);
    bool black = false;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue()) darkest = c;
        black = black || (c.red() < 40 && c.green() < 40 && c.blue() < 40);
      }
    QCOMPARE(darkest, QColor(0, 0, 128));
    QVERIFY(!black);
  }

  // No keyboard trap: Ctrl+Tab and Ctrl+Shift+Tab leave the grid (from its
  // editor too, which keeps its text), Return on the focused Oblicz computes,
  // the focused scroll bar shows its focus, F1 opens the About window and
  // Escape closes it.
  void keyboardReachesAndLeavesEverything() {
    form->StringGrid1->setFocus();
    QTRY_COMPARE(Focus(), static_cast<QWidget*>(form->StringGrid1));
    Press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(Focus(), static_cast<QWidget*>(form->Button1));
    form->StringGrid1->setFocus();
    Type("2");
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Focus(), static_cast<QWidget*>(form->Memo1));
    QCOMPARE(form->StringGrid1->Cell(1, 1), QByteArray("2"));

    form->StringGrid1->SetCell(1, 2, "1");
    form->StringGrid1->SetCell(2, 2, "1");
    form->StringGrid1->SetCell(3, 1, "4");
    form->StringGrid1->SetCell(3, 2, "3");
    form->Button1->setFocus();
    Press(Qt::Key_Return);
    QCOMPARE(form->Memo1->toPlainText(), QString("x[2] = 1\nx[1] = 2"));

    const QImage unfocused = form->ScrollBar1->grab().toImage();
    form->ScrollBar1->setFocus();
    QTRY_VERIFY(form->ScrollBar1->hasFocus());
    QVERIFY(form->ScrollBar1->grab().toImage() != unfocused);

    QPointer<QWidget> shown;
    QPointer<QTimer> watch = WhenModalOpens([&shown](QWidget* modal) {
      shown = modal;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Press(Qt::Key_F1);
    QVERIFY(!shown.isNull() || Form2 == nullptr);
    QTRY_VERIFY(Form2 == nullptr);
    QVERIFY(shown.isNull());  // shown, closed by Escape and destroyed
    delete watch;
  }

  // Close ends at once: nothing is asked, whatever the grid and list hold.
  void closeButtonClosesTheWindow() {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    form->StringGrid1->SetCell(1, 1, "3");
    form->Memo1->setPlainText("x[1] = 1");
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!form->isVisible());
    QGuiApplication::setQuitOnLastWindowClosed(true);
  }

  // A text that is no number stands out before Compute counts it as 0: drawn
  // in dark red, with a tooltip saying so; after Compute a note below the grid
  // says how many cells counted as 0 and where the first is. Under a comma
  // separator "2.5" is such a text and "2,5" is not. At n = 1000 the far
  // corner is drawn the same way (only the cells in view are judged).
  // ("2.5" became "0" without a word.)
  void textsThatAreNoNumberStandOut_data() {
    QTest::addColumn<int>("n");
    QTest::newRow("n = 2") << 2;
    QTest::newRow("n = 1000") << 1000;
  }
  void textsThatAreNoNumberStandOut() {
    QFETCH(int, n);
    const char separator = DecimalSeparator();
    SetDecimalSeparator(',');
    struct Restore {
      char separator;
      ~Restore() { SetDecimalSeparator(separator); }
    } restore{separator};
    form->ScrollBar1->setValue(n);
    TStringGrid* grid = form->StringGrid1;
    for (int r = 1; r <= n; ++r) grid->SetCell(r, r, "1");
    grid->SetCell(n, n - 1, "2.5");  // no number here
    grid->SetCell(n - 1, n, "2,5");
    grid->SetSelectedBlock(1, 1, 1, 1);
    QCoreApplication::processEvents();  // the view lays out its new rows first
    grid->scrollTo(grid->model()->index(n - 1, n - 1));
    auto reddish = [grid](int col, int row) {
      const QRect cell = grid->visualRect(grid->model()->index(row - 1, col - 1));
      const QImage image = grid->viewport()->grab(cell).toImage();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.red() > 120 && c.green() < 80 && c.blue() < 80) return true;
        }
      return false;
    };
    QTRY_VERIFY(reddish(n, n - 1));
    QVERIFY(!reddish(n - 1, n));
    QVERIFY(!reddish(n, n));
    const QRect cell = grid->visualRect(grid->model()->index(n - 2, n - 1));
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString::fromUtf8("nie jest liczbą – przy obliczeniu liczy się jako 0"));
    QToolTip::hideText();

    QVERIFY(form->ZeroNote->text().isEmpty());
    SeenModal seen;
    WhenModalOpens<QMessageBox>([&seen](QMessageBox* box) { RecordAndClose(box, seen); }, form);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // Every other cell of the live area was empty, and counts as 0 too; the
    // first, column by column, is "2.5" itself at n = 2 and an empty cell
    // below (1, 1) at n = 1000.
    const int counted = n * (n + 1) - n - 1;
    QCOMPARE(form->ZeroNote->text(),
             QString::fromUtf8("Komórki liczone jako 0 (puste lub nie będące liczbą): %1; pierwsza w kolumnie %2, "
                               "w równaniu (%3).")
                 .arg(counted)
                 .arg(n == 2 ? "x(2)" : "x(1)")
                 .arg(n == 2 ? 1 : 2));
    QVERIFY(form->ZeroNote->isVisible());
    QVERIFY(form->ZeroNote->geometry().top() >= grid->geometry().bottom());
  }

  // The decimal separator comes from the regional settings at start (a run
  // under a Polish locale is registered as a test of its own) and is read
  // again when they change.
  void decimalSeparatorFollowsTheLocale() {
    const char expected = QLocale::system().decimalPoint() == "," ? ',' : '.';
    if (qgetenv("LC_ALL").startsWith("pl_PL")) QCOMPARE(expected, ',');
    QCOMPARE(DecimalSeparator(), expected);
    SetDecimalSeparator(expected == ',' ? '.' : ',');
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &changed);
    QCOMPARE(DecimalSeparator(), expected);
  }
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  MainWindowTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
