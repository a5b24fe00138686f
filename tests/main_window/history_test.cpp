// Undo and redo of every change to the grid's texts and n, and Delete, driven
// by real keys through the real main window under TApplication.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

#include "application.h"
#include "system_document.h"
#include "modal_answers.h"
#include "qt_keys.h"
#include "string_grid.h"
#include "tform1.h"

class HistoryTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;
  TStringGrid* grid = nullptr;
  std::unique_ptr<QTemporaryDir> folder;

  // Every stored text of columns 0..8 of rows 0..7 (labels and texts outside
  // the size included), and n.
  QByteArray State() const {
    QByteArray out = "n=" + QByteArray::number(form->Unknowns()) + ':';
    for (int r = 0; r <= 7; ++r) {
      for (int c = 0; c <= 8; ++c) out += grid->Cell(c, r) + '|';
      out += '/';
    }
    return out;
  }

  void Click(int col, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row - 1, col - 1)).center());
  }

  // The change `how` the way a user makes it.
  void Change(const QString& how) {
    if (how == "typed") {
      Click(2, 1);
      Type("7");
      Press(Qt::Key_Return);
      QTRY_COMPARE(Focus(), grid);  // Enter closes the editor from the event loop
    } else if (how == "clear") {
      form->Wyczy1->trigger();
    } else if (how == "load") {
      const QString path = folder->filePath("four.txt");
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      for (int k = 1; k <= 20; ++k) file.write(QByteArray::number(k) + "\n");
      file.close();
      AnswerFileDialog(path, form);
      Press(Qt::Key_O, Qt::ControlModifier);
      // The offscreen platform leaves no window active after a dialog; a
      // window manager would give the focus back.
      form->activateWindow();
      QTRY_COMPARE(Focus(), grid);
    } else if (how == "paste") {
      QGuiApplication::clipboard()->setText("1\t2\t3\n4\t5\t6\n");
      Click(1, 1);
      Press(Qt::Key_Escape);  // the click opened the editor; back to the cell
      Press(Qt::Key_V, Qt::ControlModifier);
    } else if (how == "delete") {
      Click(1, 1);
      Press(Qt::Key_Escape);
      Press(Qt::Key_Right, Qt::ShiftModifier);
      Press(Qt::Key_Down, Qt::ShiftModifier);
      Press(Qt::Key_Delete);
    } else if (how == "backspace") {
      Click(4, 2);
      Press(Qt::Key_Escape);
      Press(Qt::Key_Backspace);
    } else if (how == "compute") {
      Press(Qt::Key_Return, Qt::ControlModifier);
    }
  }

 private slots:
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    form = new TForm1;
    Form1 = form;
    grid = form->StringGrid1;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // n = 3 with a text in every live cell, and one outside the size.
    form->ScrollBar1->setValue(5);
    grid->SetCell(6, 4, "outside");
    form->ScrollBar1->setValue(3);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) grid->SetCell(c, r, r == c ? "2" : c == 4 ? "x" : "1");
    form->Document->Stack()->clear();
    grid->setFocus();
    QTRY_COMPARE(Focus(), grid);
  }
  void cleanup() {
    delete form;
    form = nullptr;
    folder.reset();
  }

  // Each change the user can make to the texts or n is one step: Ctrl+Z gives
  // back every text (labels and texts outside the size too) and n, and
  // Ctrl+Shift+Z and Ctrl+Y put the change back.
  void everyChangeUndoesAndRedoes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("newN");
    QTest::newRow("typed cell edit") << "typed" << 3;
    QTest::newRow("Wyczyść") << "clear" << 3;
    QTest::newRow("load that changes n") << "load" << 4;
    QTest::newRow("paste of a whole system, n included") << "paste" << 2;
    QTest::newRow("Delete on a block") << "delete" << 3;
    QTest::newRow("Backspace on the current cell") << "backspace" << 3;
    QTest::newRow("Compute's rewrite of non-numbers") << "compute" << 3;
  }
  void everyChangeUndoesAndRedoes() {
    QFETCH(QString, how);
    QFETCH(int, newN);
    QVERIFY(!form->UndoItem->isEnabled());
    const QByteArray before = State();
    Change(how);
    QTRY_COMPARE(form->Unknowns(), newN);
    const QByteArray after = State();
    QVERIFY(after != before);
    QCOMPARE(form->Document->Stack()->count(), 1);
    QVERIFY(form->UndoItem->isEnabled());
    QVERIFY(!form->RedoItem->isEnabled());

    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), before);
    QCOMPARE(form->ScrollBar1->value(), form->Unknowns());
    QVERIFY(form->RedoItem->isEnabled());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(State(), after);
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), after);
    QCOMPARE(form->Label2->text(), QString::number(newN));
  }

  // A change of n is a step of its own: undoing the step made before it
  // leaves n as the user has it, and n comes back with its own step. Two
  // clicks on the scroll bar's arrow are one step.
  void nIsAStepOfItsOwn_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("typed cell edit") << "typed";
    QTest::newRow("Wyczyść") << "clear";
    QTest::newRow("load that changes n") << "load";
  }
  void nIsAStepOfItsOwn() {
    QFETCH(QString, how);
    const QByteArray start = State();
    Change(how);
    const QByteArray changed = State();
    const int n = form->Unknowns();
    // The right arrow's button, at the scroll bar's right end.
    const QPoint arrow(form->ScrollBar1->width() - 4, form->ScrollBar1->height() / 2);
    QTest::mouseClick(form->ScrollBar1, Qt::LeftButton, {}, arrow);
    QTest::mouseClick(form->ScrollBar1, Qt::LeftButton, {}, arrow);
    QCOMPARE(form->Unknowns(), n + 2);
    const QByteArray moved = State();
    QCOMPARE(form->Document->Stack()->count(), 2);

    grid->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), changed);  // n back, the change still there
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), start);
    Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), changed);
    Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), moved);
    QCOMPARE(form->ScrollBar1->value(), n + 2);
    QCOMPARE(form->Label2->text(), QString::number(n + 2));
  }

  // A drag of the thumb, whatever it passes through, is one step.
  void aThumbDragIsOneStep() {
    const QByteArray start = State();
    form->ScrollBar1->setSliderDown(true);
    for (int p : {4, 60, 1000, 7}) form->ScrollBar1->setSliderPosition(p);
    form->ScrollBar1->setSliderDown(false);
    QCOMPARE(form->Unknowns(), 7);
    QCOMPARE(form->Document->Stack()->count(), 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), start);
    QCOMPARE(form->ScrollBar1->value(), 3);
  }

  // A new change after an undo drops what could have been redone.
  void aNewChangeDropsTheRedo() {
    Change("typed");
    const QByteArray typed = State();
    Press(Qt::Key_Z, Qt::ControlModifier);
    Change("backspace");
    QVERIFY(!form->RedoItem->isEnabled());
    Press(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(State() != typed);
    Press(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!form->UndoItem->isEnabled());
  }

  // At least a hundred steps go back.
  void aHundredStepsGoBack() {
    const QByteArray start = State();
    for (int k = 0; k < 100; ++k) {
      Click(1 + k % 4, 1 + k % 3);
      Type(QByteArray::number(k).constData());
      Press(Qt::Key_Return);
      QTRY_COMPARE(Focus(), grid);
    }
    for (int k = 0; k < 100; ++k) Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), start);
  }

  // An open editor keeps Ctrl+Z for its own text, and Delete and Backspace
  // edit its text, not the cells.
  void anOpenEditorKeepsItsOwnKeys() {
    Click(2, 2);
    Type("56");
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Home);
    Press(Qt::Key_Delete);
    Press(Qt::Key_Return);
    QTRY_COMPARE(grid->Cell(2, 2), QByteArray("6"));
    QCOMPARE(grid->Cell(3, 2), QByteArray("1"));
    QCOMPARE(form->Document->Stack()->count(), 1);
  }
};

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  HistoryTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "history_test.moc"
