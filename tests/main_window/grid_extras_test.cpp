// Blocks of cells through the clipboard, files dropped on the window, the
// keys of the commands and the accessible names, driven through the real main
// window under TApplication, so errors reach the event loop's display as they
// do in the program.
#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "application.h"
#include "modal_answers.h"
#include "qt_keys.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

QString Clipboard() { return QGuiApplication::clipboard()->text(); }
void SetClipboard(const QByteArray& text) { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); }

}  // namespace

class GridExtrasTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;
  TStringGrid* grid = nullptr;
  std::unique_ptr<QTemporaryDir> folder;
  QPointer<QTimer> watch;

  QPoint Current() const { return {grid->CurrentCol(), grid->CurrentRow()}; }

  // Cells 1..cols of rows 1..rows as stored, inside the size or not: fields
  // joined by '|', rows ended by '/'.
  QByteArray Region(int cols, int rows) const {
    QByteArray out;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) out += (c > 1 ? "|" : "") + grid->Cell(c, r);
      out += '/';
    }
    return out;
  }
  QByteArray LiveCells() const { return Region(form->Unknowns() + 1, form->Unknowns()); }

  void FillRegion(int cols, int rows, const QByteArray& text) {
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) grid->SetCell(c, r, text);
  }

  // Leaves the grid, then comes back to it by keyboard: the focus is in the
  // grid and no cell is current.
  void ReenterWithoutCurrentCell() {
    form->Memo1->setFocus();
    QTRY_COMPARE(Focus(), form->Memo1);
    form->Button1->setFocus();
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Focus(), grid);
    QCOMPARE(Current(), QPoint(-1, -1));
  }

  // Sends a drag of `urls` over the middle of `over` through the window, as
  // the window system does; true when the window takes it as a copy.
  bool DragOver(const QList<QUrl>& urls, QWidget* over, QMimeData* data) {
    data->setUrls(urls);
    const QPoint at = over->mapTo(form, over->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->windowHandle(), &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, enter.possibleActions(), data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->windowHandle(), &move);
    return move.isAccepted() && move.dropAction() == Qt::CopyAction;
  }

  // Drags `path` over the grid and drops it there.
  void DropFile(const QString& path) {
    QMimeData data;
    QVERIFY(DragOver({QUrl::fromLocalFile(path)}, grid->viewport(), &data));
    const QPoint at = grid->viewport()->mapTo(form, grid->viewport()->rect().center());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->windowHandle(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
  }

 private slots:
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    form = new TForm1;
    Form1 = form;
    grid = form->StringGrid1;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_COMPARE(Focus(), grid);
  }
  void cleanup() {
    delete watch;
    delete form;
    form = nullptr;
    folder.reset();
  }

  // A block goes in from the current cell, right and down, texts as they
  // stand but for the spaces at both ends. A whole system (m rows of m + 1
  // fields) at (1, 1), or with no cell current, sets n to m first; anything
  // else keeps n, and whatever falls outside the live area is left out. Every
  // cell of a 5 x 4 region holds "." before, so the region shows exactly
  // which cells were written.
  void pasteFillsFromTheCurrentCell_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QPoint>("at");  // (-1, -1): no current cell
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("newN");
    QTest::addColumn<QByteArray>("region");
    const QByteArray system = "1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n";
    QTest::newRow("3 x 4 at (1, 1), tabs and CR LF")
        << 2 << QPoint(1, 1) << system << 3 << QByteArray("1|2|3|4|./5|6|7|8|./9|10|11|12|./.|.|.|.|./");
    QTest::newRow("3 x 4 with no current cell, ';' and LF, no last line end")
        << 5 << QPoint(-1, -1) << QByteArray("1;2;3;4\n5;6;7;8\n9;10;11;12") << 3
        << QByteArray("1|2|3|4|./5|6|7|8|./9|10|11|12|./.|.|.|.|./");
    // With tabs present, ';' and ',' are part of the texts; the other
    // decimal separator is left for Compute to judge.
    QTest::newRow("CR alone, spaces trimmed, other texts kept")
        << 4 << QPoint(1, 1) << QByteArray(" 1,5 \t-2\t a;b \t\xc4\x85\r5\t6\t7\t8\r9\t10\t11\t12\r") << 3
        << QByteArray("1,5|-2|a;b|\xc4\x85|./5|6|7|8|./9|10|11|12|./.|.|.|.|./");
    QTest::newRow("empty fields keep their column and empty their cells")
        << 3 << QPoint(1, 1) << QByteArray("a;;b\n;c;\n") << 2 << QByteArray("a||b|.|./|c||.|./.|.|.|.|./.|.|.|.|./");
    QTest::newRow("3 x 4 at (2, 2) fills only the live area")
        << 2 << QPoint(2, 2) << system << 2 << QByteArray(".|.|.|.|./.|1|2|.|./.|.|.|.|./.|.|.|.|./");
    QTest::newRow("3 x 3 at (1, 1) is no system: n stays")
        << 2 << QPoint(1, 1) << QByteArray("1;2;3\n4;5;6\n7;8;9\n") << 2
        << QByteArray("1|2|3|.|./4|5|6|.|./.|.|.|.|./.|.|.|.|./");
    QTest::newRow("1 x 2 at (1, 1): n stays, at least 2")
        << 3 << QPoint(1, 1) << QByteArray("7;8") << 3 << QByteArray("7|8|.|.|./.|.|.|.|./.|.|.|.|./.|.|.|.|./");
    QTest::newRow("3 x 4 at (2, 1) keeps n")
        << 3 << QPoint(2, 1) << system << 3 << QByteArray(".|1|2|3|./.|5|6|7|./.|9|10|11|./.|.|.|.|./");
    QTest::newRow("empty clipboard changes nothing")
        << 2 << QPoint(2, 1) << QByteArray() << 2 << QByteArray(".|.|.|.|./.|.|.|.|./.|.|.|.|./.|.|.|.|./");
  }
  void pasteFillsFromTheCurrentCell() {
    QFETCH(int, n);
    QFETCH(QPoint, at);
    QFETCH(QByteArray, text);
    QFETCH(int, newN);
    QFETCH(QByteArray, region);
    form->ScrollBar1->setValue(n);
    FillRegion(5, 4, ".");
    if (at.x() < 0)
      ReenterWithoutCurrentCell();
    else
      grid->SetSelectedBlock(at.x(), at.y(), at.x(), at.y());
    SetClipboard(text);
    Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->Unknowns(), newN);
    QCOMPARE(form->ScrollBar1->value(), newN);
    QCOMPARE(form->Label2->text(), QString::number(newN));
    QCOMPARE(grid->Cell(newN + 1, 0), QByteArray("="));
    QCOMPARE(Region(5, 4), region);
    // No cell current: the paste made (1, 1) current, as a first key does.
    QCOMPARE(Current(), at.x() < 0 ? QPoint(1, 1) : at);
  }

  // Copy gives the block spanned from the anchor to the current cell (either
  // corner first), or the current cell alone, as tab-separated rows each
  // ending with CR LF; pasting the whole live area back gives the same grid.
  void copyThenPasteGivesTheSameCells() {
    form->ScrollBar1->setValue(3);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) grid->SetCell(c, r, QByteArray::number(r) + ',' + QByteArray::number(c));
    grid->SetCell(3, 2, "");
    grid->SetCell(4, 3, "\xc4\x85 x");
    const QByteArray cells = LiveCells();

    grid->SetSelectedBlock(3, 2, 2, 1);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), QString("1,2\t1,3\r\n2,2\t\r\n"));
    grid->SetSelectedBlock(1, 3, 1, 3);
    form->CopyItem->trigger();  // the menu item does the same
    QCOMPARE(Clipboard(), QString("3,1\r\n"));

    grid->SetSelectedBlock(1, 1, 4, 3);
    Press(Qt::Key_C, Qt::ControlModifier);
    form->Wyczy1Click(nullptr);
    form->ScrollBar1->setValue(6);
    grid->SetSelectedBlock(1, 1, 1, 1);
    form->PasteItem->trigger();
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(LiveCells(), cells);

    // With no current cell there is nothing to copy; the clipboard stays.
    SetClipboard("kept");
    ReenterWithoutCurrentCell();
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), QString("kept"));
  }

  // An open cell editor keeps Ctrl+V and Ctrl+C for its own text, and the
  // result list keeps its own Ctrl+C.
  void editorAndResultListKeepTheirOwnKeys() {
    grid->SetCell(2, 1, "right");
    SetClipboard("3.5");
    Type("12");
    QVERIFY(grid->isAncestorOf(Focus()));
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_Return);
    QTRY_COMPARE(grid->Cell(1, 1), QByteArray("123.5"));
    QCOMPARE(grid->Cell(2, 1), QByteArray("right"));

    form->Memo1->setPlainText("x[1] = 1");
    form->Memo1->setFocus();
    form->Memo1->selectAll();
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), QString("x[1] = 1"));
  }

  // No way of pasting puts a line break into a cell. Ctrl+V in an editor
  // nobody has typed in (opened by a click, Enter or F2), with a block of
  // several cells on the clipboard, pastes the block as the grid's own paste
  // does, n included; in an editor already typed in, or with a single line,
  // only the first line goes in; a text dropped on the editor likewise. The
  // grid then saves as n(n + 1) lines and loads back the same.
  void pastedLineBreaksNeverEnterACell_data() {
    QTest::addColumn<QString>("open");  // click, enter, f2, typed (then Ctrl+V), drop (after typing)
    QTest::addColumn<QByteArray>("clipboard");
    QTest::addColumn<int>("newN");
    QTest::addColumn<QByteArray>("cells");  // the live cells afterwards
    const QByteArray system = "1\t2\t3\r\n4\t5\t6\r\n";
    QTest::newRow("click, a whole system: pasted, n set") << "click" << system << 2 << QByteArray("1|2|3/4|5|6/");
    QTest::newRow("Enter, a whole system") << "enter" << system << 2 << QByteArray("1|2|3/4|5|6/");
    QTest::newRow("F2, a whole system") << "f2" << system << 2 << QByteArray("1|2|3/4|5|6/");
    QTest::newRow("click, a column of lines: pasted down")
        << "click" << QByteArray("7\n8\n9\n10\n11\n12\n13") << 3 << QByteArray("7|3|0|0/8|0|0|0/9|0|0|0/");
    QTest::newRow("click, one line and its line end: the line")
        << "click" << QByteArray("5\r\n") << 3 << QByteArray("5|3|0|0/0|0|0|0/0|0|0|0/");
    QTest::newRow("typed in, several lines: the first line")
        << "typed" << QByteArray("7\n8\n9") << 3 << QByteArray("17|3|0|0/0|0|0|0/0|0|0|0/");
    QTest::newRow("typed in, CR line ends: the first line")
        << "typed" << QByteArray("7\r8\r") << 3 << QByteArray("17|3|0|0/0|0|0|0/0|0|0|0/");
    QTest::newRow("dropped text: the first line") << "drop" << QByteArray("7\r\n8") << 3
                                                  << QByteArray("17|3|0|0/0|0|0|0/0|0|0|0/");
    // A byte 0 goes wherever it comes from: in a saved file the data would
    // end there, and the file would no longer load.
    QTest::newRow("click, a block with a byte 0: without it")
        << "click" << QByteArray("1\0" "5\t2\r\n", 7) << 3 << QByteArray("15|2|0|0/0|0|0|0/0|0|0|0/");
    QTest::newRow("typed in, a byte 0: without it")
        << "typed" << QByteArray("7\0" "8", 3) << 3 << QByteArray("178|3|0|0/0|0|0|0/0|0|0|0/");
    QTest::newRow("dropped text with a byte 0: without it")
        << "drop" << QByteArray("7\0" "8", 3) << 3 << QByteArray("178|3|0|0/0|0|0|0/0|0|0|0/");
  }
  void pastedLineBreaksNeverEnterACell() {
    QFETCH(QString, open);
    QFETCH(QByteArray, clipboard);
    QFETCH(int, newN);
    QFETCH(QByteArray, cells);
    form->ScrollBar1->setValue(3);
    FillRegion(4, 3, "0");  // numbers all, so the load takes every cell back as it stands
    grid->SetCell(1, 1, "2");
    grid->SetCell(2, 1, "3");
    grid->SetSelectedBlock(1, 1, 1, 1);
    SetClipboard(clipboard);
    if (open == "click")
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    else if (open == "enter" || open == "f2")
      Press(open == "enter" ? Qt::Key_Return : Qt::Key_F2);
    else
      Type("1");
    auto* editor = qobject_cast<QLineEdit*>(Focus());
    QVERIFY(editor && grid->isAncestorOf(editor));
    if (open == "drop") {
      // Dropped past the end of the text, where it goes in.
      QMimeData data;
      data.setText(QString::fromUtf8(clipboard));
      const QPoint at(editor->width() - 2, editor->height() / 2);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(editor, &enter);
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(editor, &drop);
    } else {
      Press(Qt::Key_V, Qt::ControlModifier);
    }
    if (Focus() == editor) Press(Qt::Key_Return);
    QTRY_COMPARE(Focus(), grid);
    QCOMPARE(form->Unknowns(), newN);
    QCOMPARE(LiveCells(), cells);

    const QString path = folder->filePath("pasted.txt");
    AnswerFileDialog(path, form);
    form->Zapiszdaneukadurwna1Click(nullptr);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), newN * (newN + 1));
    form->ScrollBar1->setValue(5);
    AnswerFileDialog(path, form);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(form->Unknowns(), newN);
    QCOMPARE(LiveCells(), cells);
  }

  // Qt's own texts are Polish like the program's: the file dialog's buttons
  // when Qt's Polish translations are installed.
  void fileDialogSpeaksPolish() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pl.qm"))
      QSKIP("Qt's Polish translations are not installed");
    QString accept, cancel;
    WhenModalOpens<QFileDialog>(
        [&accept, &cancel](QFileDialog* dialog) {
          auto* buttons = dialog->findChild<QDialogButtonBox*>();
          QVERIFY(buttons);
          accept = buttons->button(QDialogButtonBox::Open)->text();
          cancel = buttons->button(QDialogButtonBox::Cancel)->text();
          dialog->reject();
        },
        form);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(QString(accept).remove('&'), QString::fromUtf8("Otwórz"));
    QCOMPARE(QString(cancel).remove('&'), QString("Anuluj"));
  }

  // A dropped file is loaded as the load command loads it: the same cells,
  // the same message for a wrong line count (answered while it is open), and
  // the same error from the event loop for a file that cannot be opened.
  void droppedFileIsLoaded_data() {
    QTest::addColumn<QByteArray>("bytes");  // null: no such file
    QTest::addColumn<int>("newN");
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    const QByteArray before = "a|b||/|||/|||/";
    QTest::newRow("six lines") << QByteArray("1\r\n 2.5 \r\nabc\r\n4\r\n5\r\n6\r\n") << 2
                               << QByteArray("1| 2.5 |0/4|5|6/") << QString() << QString() << 0;
    QTest::newRow("wrong line count") << QByteArray("1\n2\n3\n4\n5\n6\n7\n") << 3 << before
                                      << QString::fromUtf8("Nieprawidłowa ilość danych w pliku") << "Informacja"
                                      << int(QMessageBox::Warning);
    QTest::newRow("no such file") << QByteArray() << 3 << before
                                  << "Cannot open file \"%1\". No such file or directory." << "Velmora"
                                  << int(QMessageBox::Critical);
  }
  void droppedFileIsLoaded() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, newN);
    QFETCH(QByteArray, cells);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    const QString path = folder->filePath("dropped.txt");
    if (!bytes.isNull()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    form->ScrollBar1->setValue(3);
    grid->SetCell(1, 1, "a");
    grid->SetCell(2, 1, "b");
    form->Memo1->setPlainText("x[1] = 1");

    SeenModal seen;
    watch = AnswerNextModal(seen);
    DropFile(path);
    if (message.isEmpty()) {
      QTRY_COMPARE(form->Unknowns(), newN);
      QTest::qWait(50);
      QCOMPARE(seen.windows, 0);
    } else {
      QTRY_COMPARE(seen.windows, 1);
      QCOMPARE(seen.kind, QString("message"));
      QCOMPARE(seen.text, QString(message).replace("%1", path));
      QCOMPARE(seen.caption, caption);
      QCOMPARE(int(seen.icon), icon);
    }
    QCOMPARE(form->Unknowns(), newN);
    QCOMPARE(LiveCells(), cells);
    QCOMPARE(form->Memo1->toPlainText(), QString("x[1] = 1"));
  }

  // A text typed into a cell but not yet entered is written before a dropped
  // file is loaded, so it cannot overwrite the loaded cell afterwards.
  void dropAfterTypingLoadsOverTheTypedText() {
    const QString path = folder->filePath("dropped.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n2\n3\n4\n5\n6\n");
    file.close();
    Type("99");
    QVERIFY(grid->isAncestorOf(Focus()));
    DropFile(path);
    QTRY_COMPARE(LiveCells(), QByteArray("1|2|3/4|5|6/"));
    // Moving on writes nothing more: the editor is closed.
    Press(Qt::Key_Tab);
    QCOMPARE(LiveCells(), QByteArray("1|2|3/4|5|6/"));
  }

  // Only a single local file is taken, over any part of the window.
  void dragsThatAreTaken_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("over");
    QTest::addColumn<bool>("taken");
    const QUrl file = QUrl::fromLocalFile("/tmp/data.txt");
    QTest::newRow("one file over the grid") << QList<QUrl>{file} << "grid" << true;
    QTest::newRow("one file over the result list") << QList<QUrl>{file} << "results" << true;
    QTest::newRow("one file over the button") << QList<QUrl>{file} << "button" << true;
    QTest::newRow("two files") << QList<QUrl>{file, QUrl::fromLocalFile("/tmp/other.txt")} << "grid" << false;
    QTest::newRow("a web address") << QList<QUrl>{QUrl("https://example.org/data.txt")} << "grid" << false;
    QTest::newRow("no file at all") << QList<QUrl>{} << "grid" << false;
  }
  void dragsThatAreTaken() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, over);
    QFETCH(bool, taken);
    QWidget* target = over == "grid" ? grid->viewport() : over == "results" ? form->Memo1->viewport() : form->Button1;
    QMimeData data;
    if (urls.isEmpty()) data.setText("1\n2\n3\n4\n5\n6\n");
    QCOMPARE(DragOver(urls, target, &data), taken);
  }

  // Ctrl+Return, or Ctrl+Enter on the keypad, computes wherever the focus is
  // in the window; a text still in the cell editor counts.
  void computeKeyComputes_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = Qt::ControlModifier;
    const int keypad = Qt::ControlModifier | Qt::KeypadModifier;
    QTest::newRow("grid, Ctrl+Return") << "grid" << int(Qt::Key_Return) << ctrl;
    QTest::newRow("grid, keypad Ctrl+Enter") << "grid" << int(Qt::Key_Enter) << keypad;
    QTest::newRow("open cell editor") << "editor" << int(Qt::Key_Return) << ctrl;
    QTest::newRow("open cell editor, n made smaller by the wheel")
        << "editor, wheel" << int(Qt::Key_Return) << ctrl;
    QTest::newRow("button") << "button" << int(Qt::Key_Enter) << keypad;
    QTest::newRow("scroll bar") << "scroll bar" << int(Qt::Key_Return) << ctrl;
    QTest::newRow("result list") << "results" << int(Qt::Key_Return) << ctrl;
  }
  void computeKeyComputes() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const QByteArray cells[] = {"2", "1", "5", "1", "-1", "1"};
    for (int k = 1; k < 6; ++k) grid->SetCell(k % 3 + 1, k / 3 + 1, cells[k]);
    if (focus.startsWith("editor")) {
      if (focus == "editor, wheel") form->ScrollBar1->setValue(3);
      Type("2");
      QVERIFY(grid->isAncestorOf(Focus()));
      if (focus == "editor, wheel") {
        // The wheel turns over the scroll bar without taking the focus from
        // the editor.
        QScrollBar* bar = form->ScrollBar1;
        const QPoint at = bar->rect().center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        QCOMPARE(bar->value(), 2);
        QVERIFY(grid->isAncestorOf(Focus()));
      }
    } else {
      grid->SetCell(1, 1, "2");
    }
    if (focus == "button") form->Button1->setFocus();
    if (focus == "scroll bar") form->ScrollBar1->setFocus();
    if (focus == "results") form->Memo1->setFocus();
    Press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form->Memo1->toPlainText(), QString("x[2] = 1\nx[1] = 2"));
    QCOMPARE(grid->Cell(1, 1), QByteArray("2"));
    QCOMPARE(form->ScrollBar1->value(), 2);
  }

  // A cell of 20 MB (spaces, then "1": a number) costs what it shows: it is
  // drawn and tipped from its first 10,000 characters, Enter and F2 say it is
  // too long to edit here instead of laying it all out in the editor, Ctrl+C
  // says it is too long to copy, and a typed key still replaces it; the text
  // itself stays whole: Compute reads it and the save writes it byte for byte.
  // No Qt warning meanwhile. (F2 then Escape froze the window for half a
  // minute and more, with thousands of glyph warnings.)
  void aVeryLongCellCostsWhatItShows() {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                  const QString& message) {
      // The offscreen platform's notes on what it lacks (propagateSizeHints()
      // when a dialog sizes itself), which a real platform has, are no fault.
      const bool offscreenOnly = message.startsWith(QLatin1String("This plugin does not support "));
      if (type != QtDebugMsg && type != QtInfoMsg && !offscreenOnly) warnings << message;
    });
    struct Restore {
      QtMessageHandler handler;
      ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    const QByteArray huge = QByteArray(20 << 20, ' ') + '1';
    const QString path = folder->filePath("long.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(huge + "\r\n0\r\n3\r\n0\r\n1\r\n2\r\n");
    file.close();
    DropFile(path);
    QTRY_COMPARE(grid->Cell(1, 1).size(), huge.size());
    QCOMPARE(grid->Cell(1, 1), huge);
    QVERIFY(grid->model()->data(grid->model()->index(0, 0)).toString().size() <= 10001);
    QVERIFY(!grid->grab().isNull());

    const QString tooLong = QString::fromUtf8(
        "Tekst tej komórki ma ponad 10000 znaków: jest za długi, by go tu edytować. Zostaje w komórce w całości "
        "i w całości jest zapisywany; wpisanie znaku go zastąpi.");
    grid->setFocus();
    QTRY_COMPARE(Focus(), grid);
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
      SeenModal seen;
      watch = AcceptNextMessage(seen, form);
      Press(key);
      QTRY_COMPARE(seen.windows, 1);
      QCOMPARE(seen.text, tooLong);
      QVERIFY(!qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())));  // no editor
      form->activateWindow();
      QTRY_COMPARE(Focus(), grid);
    }
    SetClipboard("old");
    SeenModal copy;
    watch = AcceptNextMessage(copy, form);
    Press(Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(copy.windows, 1);
    QVERIFY(copy.text.contains(QString::fromUtf8("jest za długi, by go skopiować")));
    QCOMPARE(Clipboard(), QString("old"));
    form->activateWindow();
    QTRY_COMPARE(Focus(), grid);

    Press(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(form->Memo1->toPlainText(), QString("x[2] = 2\nx[1] = 3"));
    const QString saved = folder->filePath("saved.txt");
    AnswerFileDialog(saved, form);
    form->Zapiszdaneukadurwna1Click(nullptr);
    QFile back(saved);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), huge + "\r\n0\r\n3\r\n0\r\n1\r\n2\r\n");

    form->activateWindow();
    QTRY_COMPARE(Focus(), grid);
    Type("7");
    Press(Qt::Key_Return);
    QTRY_COMPARE(grid->Cell(1, 1), QByteArray("7"));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  // A click beyond the cells changes nothing: the block stays as it was and
  // stays drawn selected, and Ctrl+C and Delete act on exactly what is drawn.
  // (The view's own press handling dropped the drawn selection on the empty
  // area and kept the block, so Delete emptied cells that showed nothing.)
  void clickBeyondTheCellsChangesNothing_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("empty area beyond the cells") << "empty";
    QTest::newRow("label column below the rows") << "labels";
    QTest::newRow("header strip right of the headers") << "headers";
  }
  void clickBeyondTheCellsChangesNothing() {
    QFETCH(QString, where);
    Type("1");
    Press(Qt::Key_Tab);
    Type("2");
    Press(Qt::Key_Tab);
    Type("3");
    Press(Qt::Key_Tab);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    auto drawn = [this] {
      QList<QPoint> cells;
      for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
        cells.append({index.column() + 1, index.row() + 1});
      std::sort(cells.begin(), cells.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
      return cells;
    };
    const QList<QPoint> block = {{1, 1}, {2, 1}, {3, 1}};
    QCOMPARE(drawn(), block);

    QWidget* target = where == "empty" ? grid->viewport()
                      : where == "labels" ? grid->verticalHeader()->viewport()
                                          : grid->horizontalHeader()->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() - 6, target->height() - 6));
    QCOMPARE(drawn(), block);
    QCOMPARE(Current(), QPoint(3, 1));
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard(), QString("1\t2\t3\r\n"));
    Press(Qt::Key_Delete);
    QCOMPARE(LiveCells(), QByteArray("||/||/"));
  }

  // Ctrl+O and Ctrl+S open the file commands' dialogs anywhere in the window;
  // Ctrl+Shift+C copies the results from anywhere in the window. The menus
  // show the keys, the button's tip names its key, and the controls have
  // names for assistive technology.
  void keysNamesAndTips() {
    const std::pair<int, QFileDialog*> dialogs[] = {{Qt::Key_O, form->OpenDialog1}, {Qt::Key_S, form->SaveDialog1}};
    for (const auto& [key, dialog] : dialogs) {
      SeenModal seen;
      watch = AnswerNextModal(seen);
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form));
      grid->setFocus();
      QTRY_COMPARE(Focus(), grid);
      Press(key, Qt::ControlModifier);
      QCOMPARE(seen.windows, 1);
      QCOMPARE(seen.window, static_cast<QWidget*>(dialog));
      // From the scroll bar and the result list too, as undo works anywhere
      // in the window. (The keys were the grid's alone.)
      for (QWidget* focus : {static_cast<QWidget*>(form->ScrollBar1), static_cast<QWidget*>(form->Memo1)}) {
        // The offscreen platform gives the activation back to nobody.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        focus->setFocus();
        QTRY_COMPARE(Focus(), focus);
        SeenModal again;
        watch = AnswerNextModal(again);
        Press(key, Qt::ControlModifier);
        QCOMPARE(again.windows, 1);
        QCOMPARE(again.window, static_cast<QWidget*>(dialog));
      }
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form));
    }
    // Shift+F10 opens the menu of the control with the focus.
    for (const auto& [control, menu] : {std::pair<QWidget*, QMenu*>{grid, form->PopupMenu1},
                                        std::pair<QWidget*, QMenu*>{form->Memo1, form->PopupMenu2}}) {
      control->setFocus();
      QTRY_COMPARE(Focus(), control);
      Press(Qt::Key_F10, Qt::ShiftModifier);
      QTRY_VERIFY(menu->isVisible());
      menu->close();
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form));
    }

    form->Memo1->setPlainText("x[1] = 1");
    SetClipboard("old");
    grid->setFocus();
    Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Clipboard(), QString("x[1] = 1\r\n"));

    const QList<QAction*> menu1 = form->PopupMenu1->actions();
    QCOMPARE(menu1.size(), 8);
    QVERIFY(menu1[3]->isSeparator());
    QCOMPARE(menu1[4], form->CopyItem);
    QCOMPARE(menu1[5], form->PasteItem);
    QCOMPARE(menu1[6], form->UndoItem);
    QCOMPARE(menu1[7], form->RedoItem);
    QCOMPARE(form->UndoItem->text(), QString("Cofnij"));
    QCOMPARE(form->RedoItem->text(), QString::fromUtf8("Ponów"));
    QCOMPARE(form->CopyItem->text(), QString("Kopiuj"));
    QCOMPARE(form->PasteItem->text(), QString("Wklej"));
    const std::pair<QAction*, const char*> shown[] = {{form->Wczytajdanedoukadurwna1, "Ctrl+O"},
                                                      {form->Zapiszdaneukadurwna1, "Ctrl+S"},
                                                      {form->CopyItem, "Ctrl+C"},
                                                      {form->PasteItem, "Ctrl+V"},
                                                      {form->UndoItem, "Ctrl+Z"},
                                                      {form->RedoItem, "Ctrl+Shift+Z"},
                                                      {form->Doschowka1, "Ctrl+Shift+C"}};
    for (const auto& [action, keys] : shown) {
      QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), QString(keys));
      QVERIFY(action->isShortcutVisibleInContextMenu());
    }

    QCOMPARE(form->Button1->toolTip(), QString("Oblicz (Ctrl+Enter)"));
    const std::pair<QWidget*, const char*> names[] = {{grid, "Tablica współczynników"},
                                                      {form->Memo1, "Wyniki"},
                                                      {form->ScrollBar1, "Ilość niewiadomych"},
                                                      {form->SpeedButton1, "Informacje o programie"},
                                                      {form->SpeedButton2, "Zamknij program"}};
    for (const auto& [widget, name] : names) QCOMPARE(widget->accessibleName(), QString::fromUtf8(name));
  }
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  GridExtrasTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "grid_extras_test.moc"
