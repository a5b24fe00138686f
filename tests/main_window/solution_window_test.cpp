// The step-by-step window, driven through the real main window: opened from
// the result list's menu after Compute, its text copied and read back.
#include <sched.h>
#include <signal.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <random>

#include "modal_answers.h"
#include "solution_window.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

// Long enough for the exact part of a large system on a slow, busy machine.
constexpr int kExactPartMs = 120000;

// The longest the window's event loop may wait while the exact part runs.
// Under the sanitizers every step of the window is several times slower, and
// the tests beside it share the cores: there the bound only tells a window
// that answers from one that waits for the work (seconds).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kLongestStallMs = 1000;
#else
constexpr qint64 kLongestStallMs = 100;
#endif

// The tables of a rich text, in order.
QList<QTextTable*> Tables(const QTextDocument& document) {
  QList<QTextTable*> tables;
  QList<QTextFrame*> frames = document.rootFrame()->childFrames();
  for (qsizetype i = 0; i < frames.size(); ++i) {
    if (auto* table = qobject_cast<QTextTable*>(frames[i])) tables.append(table);
    frames.append(frames[i]->childFrames());
  }
  std::sort(tables.begin(), tables.end(),
            [](QTextTable* a, QTextTable* b) { return a->firstPosition() < b->firstPosition(); });
  return tables;
}

QString CellText(QTextTable* table, int row, int column) {
  const QTextTableCell cell = table->cellAt(row, column);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

}  // namespace

class SolutionWindowTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;
  QObject* answers = nullptr;

  void Fill(int n, const QList<QByteArray>& cells) {
    form->ScrollBar1->setValue(n);
    int k = 0;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + 1; ++c) form->StringGrid1->SetCell(c, r, cells.value(k++));
  }

  void Compute() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  // n unknowns of 6-digit decimals, whose exact part takes a while.
  void FillDecimals(int n) {
    form->ScrollBar1->setValue(n);
    std::mt19937 gen(15);
    std::uniform_int_distribution<int> digits(-999999, 999999);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + 1; ++c) form->StringGrid1->SetCell(c, r, QByteArray::number(digits(gen)) + "e-3");
  }

  // Brings the main window to the front and opens the result list's menu with
  // a right click, as a user does, then clicks "Krok po kroku…" in it.
  void ChooseStepByStepFromTheMenu() {
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    QWidget* viewport = form->Memo1->viewport();
    const QPoint pos = viewport->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &click);
    QTRY_VERIFY(form->PopupMenu2->isVisible());
    const QRect item = form->PopupMenu2->actionGeometry(form->Krokpokroku1);
    QTest::mouseClick(form->PopupMenu2, Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(Window() && Window()->isVisible());
  }

  // The same through its key, with the main window in front.
  void PressStepByStepKey() {
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    QTest::keyClick(form, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  }

  SolutionWindow* Window() const { return form->findChild<SolutionWindow*>(); }

  QString CopiedText() {
    QTest::mouseClick(Window()->CopyButton, Qt::LeftButton);
    return QGuiApplication::clipboard()->text();
  }

 private slots:
  void init() {
    answers = new QObject;
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void cleanup() {
    delete answers;
    answers = nullptr;
    delete form;
    form = nullptr;
  }

  void menuItemWaitsForTheFirstCompute() {
    const QList<QAction*> items = form->PopupMenu2->actions();
    QCOMPARE(items.last(), form->Krokpokroku1);
    QCOMPARE(form->Krokpokroku1->text(), QString::fromUtf8("Krok po kroku…"));
    QCOMPARE(form->Krokpokroku1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    QVERIFY(form->Krokpokroku1->isShortcutVisibleInContextMenu());
    QVERIFY(!form->Krokpokroku1->isEnabled());
    PressStepByStepKey();
    QVERIFY(!Window());
    Fill(2, {"2", "1", "5", "1", "-1", "1"});
    Compute();
    QVERIFY(form->Krokpokroku1->isEnabled());
    PressStepByStepKey();
    QTRY_VERIFY(Window() && Window()->isVisible());
  }

  // The About window's example, opened from the menu and copied whole.
  void aboutExampleOpenedFromTheMenuAndCopied() {
    Fill(3, {"3", "4", "5", "10", "4", "-2", "1", "0", "1", "0", "1", "5"});
    Compute();
    ChooseStepByStepFromTheMenu();
    QCOMPARE(Window()->windowTitle(), QString::fromUtf8("Rozwiązanie krok po kroku"));
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->Computing(), kExactPartMs);
    const QString text = CopiedText();
    QCOMPARE(text, Window()->WholeText());
    for (const char* line : {
             // The system as read.
             "  (1)  3  4 5 | 10\n"
             "  (2)  4 -2 1 |  0\n"
             "  (3)  1  0 1 |  5\n",
             // Step 1: row 2 has the greatest magnitude and is exchanged; row
             // 2 (once row 1) over 3 times 4 minus the pivot row, from the
             // right: (4 - 4, 16/3 + 2, 20/3 - 1 | 40/3 - 0).
             "Krok 1: kolumna 1\n"
             "  Moduły w kolumnie 1 od wiersza w1 w dół: w1 3, w2 4, w3 1.\n"
             "  Największy moduł ma w2: element główny 4.\n"
             "  Zamiana wierszy w1 i w2.\n"
             "  w2 := (w2 / 3) · 4 - w1\n",
             "x[3] = 45/4 = 11.25\nx[2] = -55/8 = -6.875\nx[1] = -25/4 = -6.25\n",
             "x[3]         11.25            11.25              15\n",
             "Wszystkie pokazane cyfry są poprawne",
         })
      QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    // The steps end with the back substitution that gives the result list's values.
    QVERIFY(text.contains("x[3] = ") && text.contains(" = 11.25\n"));
    QVERIFY(form->Memo1->toPlainText().startsWith("x[3] = 11.25"));

    // The window shows the matrices as tables: the system, the matrix, the
    // matrix after step 1 and after step 2, after the elimination, and the
    // accuracy table (a row after its operation is a line of its own).
    const QList<QTextTable*> tables = Tables(*Window()->Report->document());
    QCOMPARE(tables.size(), 6);
    QTextTable* afterStep1 = tables[2];
    QCOMPARE(afterStep1->rows(), 3);
    const QStringList pivotRow = {">", "w1", "4", "-2", "1", "|", "0"};  // mark, label, a, |, b
    QCOMPARE(afterStep1->columns(), pivotRow.size());
    for (int c = 0; c < afterStep1->columns(); ++c) QCOMPARE(CellText(afterStep1, 0, c), pivotRow[c]);
    QCOMPARE(CellText(afterStep1, 1, 0), "*");
    // After step 2 w1 is left alone, w2 is the pivot row (shaded one
    // colour), w3 is changed (another).
    QTextTable* afterStep2 = tables[3];
    QCOMPARE(afterStep2->cellAt(0, 2).format().background().style(), Qt::NoBrush);
    const QColor pivot = afterStep2->cellAt(1, 2).format().background().color();
    const QColor changed = afterStep2->cellAt(2, 2).format().background().color();
    QVERIFY(afterStep2->cellAt(1, 2).format().background().style() != Qt::NoBrush);
    QVERIFY(afterStep2->cellAt(2, 2).format().background().style() != Qt::NoBrush);
    QVERIFY(pivot != changed);
    QCOMPARE(tables[5]->rows(), 4);  // the header and x[3], x[2], x[1]
    QCOMPARE(CellText(tables[5], 0, 1), QString::fromUtf8("wynik programu"));

    // The switch shows the same elimination in exact fractions, with the
    // textbook's multipliers, and back.
    QVERIFY(Window()->FractionsBox->isEnabled());
    QTest::mouseClick(Window()->FractionsBox, Qt::LeftButton);
    const QString fractions = Window()->WholeText();
    for (const char* line : {"Kroki eliminacji w ułamkach zwykłych\n", "  Zamiana wierszy w1 i w2.\n",
                             "  w2 := w2 - (3/4)·w1   (ℓ = 3 / 4)\n", "  * w3  0    0 4/11 | 45/11\n",
                             "  x[1] = (0 - (-2)·(-55/8) - 1·(45/4)) / 4 = -25/4\n"})
      QVERIFY2(fractions.contains(QString::fromUtf8(line)), line);
    QVERIFY(!fractions.contains(QString::fromUtf8("w2 := (w2 / 3) · 4 - w1")));
    QVERIFY(Window()->Report->toPlainText().contains(QString::fromUtf8("(ℓ = 3 / 4)")));
    QTest::mouseClick(Window()->FractionsBox, Qt::LeftButton);
    QCOMPARE(Window()->WholeText(), text);
  }

  // The report kept and shared: saved whole as text and as an HTML page,
  // printed through Qt's print dialog, and moved in with Ctrl+End and
  // Ctrl+Home.
  void reportIsSavedPrintedAndMovedIn() {
    FillDecimals(12);
    Compute();
    ChooseStepByStepFromTheMenu();
    SolutionWindow* w = Window();
    QTRY_VERIFY_WITH_TIMEOUT(!w->Computing(), kExactPartMs);
    QTemporaryDir folder;
    for (const char* name : {"raport.txt", "raport.html", "raport.tex"}) {
      const QString path = folder.filePath(QString::fromLatin1(name));
      AnswerFileDialog(path, answers);
      QTest::mouseClick(w->SaveButton, Qt::LeftButton);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString saved = QString::fromUtf8(file.readAll());
      if (path.endsWith(".txt")) {
        QCOMPARE(saved, w->WholeText());
      } else if (path.endsWith(".tex")) {
        // The matrices as arrays: the system, each step's rows and matrices,
        // after the elimination; the accuracy table.
        QVERIFY(saved.startsWith("\\documentclass"));
        QVERIFY(saved.endsWith("\\end{document}\n"));
        QCOMPARE(saved.count("\\begin{array}"), 1 + 1 + 11 + 66 + 1 + 1);
      } else {
        // The page keeps the tables as tables: the system, the matrix before
        // and after each of 11 steps, the matrix after the elimination, and
        // the accuracy table.
        QVERIFY(saved.startsWith("<!DOCTYPE html>"));
        QTextDocument page;
        page.setHtml(saved);
        QCOMPARE(Tables(page).size(), 1 + 1 + 11 + 1 + 1);
        QVERIFY(page.toPlainText().contains(QString::fromUtf8("Rozwiązanie dokładne")));
      }
    }
    // A name typed without an ending gets the kind chosen in the dialog's
    // list of kinds (picked with the keyboard, as a user may).
    WhenModalOpens<QFileDialog>(
        [&folder](QFileDialog* dialog) {
          auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
          QVERIFY(kinds);
          kinds->setFocus();
          QTest::keyClick(kinds, Qt::Key_Down);
          QCOMPARE(kinds->currentText(), QString::fromUtf8("Strona HTML (*.html)"));
          AcceptWithName(dialog, folder.filePath("bez_końcówki"));
        },
        answers);
    QTest::mouseClick(w->SaveButton, Qt::LeftButton);
    QVERIFY(QFile::exists(folder.filePath(QString::fromUtf8("bez_końcówki.html"))));

    bool printDialog = false;
    WhenModalOpens<QPrintDialog>(
        [&printDialog](QPrintDialog* dialog) {
          printDialog = true;
          dialog->reject();
        },
        answers);
    QTest::mouseClick(w->PrintButton, Qt::LeftButton);
    QVERIFY(printDialog);

    QScrollBar* bar = w->Report->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    w->activateWindow();
    w->Report->setFocus();
    QTRY_VERIFY(w->Report->hasFocus());
    QTest::keyClick(w->Report, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(w->Report->textCursor().atEnd());
    // The last line in view, far down the report.
    QVERIFY(bar->value() > bar->maximum() / 2);
    QVERIFY(w->Report->viewport()->rect().contains(w->Report->cursorRect()));
    QTest::keyClick(w->Report, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(w->Report->textCursor().atStart());
    // The first line in view (the top heading's margin may stay above it).
    QVERIFY(bar->value() < bar->maximum() / 100);
    QVERIFY(w->Report->viewport()->rect().contains(w->Report->cursorRect()));
  }

  void laterEditsWaitForTheNextCompute() {
    Fill(2, {"2", "1", "5", "1", "-1", "1"});
    Compute();
    ChooseStepByStepFromTheMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->Computing(), kExactPartMs);
    const QString before = Window()->WholeText();
    QVERIFY(before.contains("x[2] = 1\n"));
    form->StringGrid1->SetCell(3, 1, "8");  // (2, 1 | 8), (1, -1 | 1): x = 3, y = 2
    QTest::qWait(50);
    QCOMPARE(Window()->WholeText(), before);
    Compute();
    QTRY_VERIFY(Window()->WholeText().contains("x[2] = 2\nx[1] = 3\n"));
  }

  void singularSystemShowsTheVerdict() {
    Fill(2, {"1", "2", "3", "2", "4", "6"});
    SeenModal seen;
    AcceptNextMessage(seen, answers);
    Compute();
    QTRY_COMPARE(seen.windows, 1);
    ChooseStepByStepFromTheMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->Computing(), kExactPartMs);
    const QString text = Window()->WholeText();
    for (const char* part : {"Na przekątnej stoi zero (w wierszu w2)", "Układ ma nieskończenie wiele rozwiązań.",
                             "Niewiadoma swobodna (dowolna liczba): x[2].", "x[1] = 3 - 2·x[2]\n",
                             "Program słusznie nie podał wyniku"})
      QVERIFY2(text.contains(QString::fromUtf8(part)), part);
  }

  // The exact part runs in a process of its own, which each way of stopping
  // it ends at once, and the window answers meanwhile, on one core too: its
  // event loop never stalls for 100 ms, and a key to the report is handled.
  // (On a thread of the window's own process the exact part held up Qt's
  // drawing, and the work outlived Anuluj and the window.)
  void exactPartEndsAtOnceAndNeverHoldsUpTheWindow_data() {
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("oneCore");
    QTest::newRow("Anuluj") << "cancel" << false;
    QTest::newRow("Anuluj, one core") << "cancel" << true;
    QTest::newRow("closing the window") << "close" << false;
    QTest::newRow("a new Compute") << "compute" << false;
    QTest::newRow("closing the program") << "quit" << false;
  }
  void exactPartEndsAtOnceAndNeverHoldsUpTheWindow() {
    QFETCH(QString, stop);
    QFETCH(bool, oneCore);
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (oneCore) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
      QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    }
    struct Restore {
      cpu_set_t set;
      ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{all};
    FillDecimals(1000);
    Compute();
    ChooseStepByStepFromTheMenu();
    SolutionWindow* w = Window();
    QTRY_VERIFY(w->ExactProcessId() != 0);
    const auto pid = static_cast<pid_t>(w->ExactProcessId());

    // A tick every 10 ms for a second and a half: the longest wait between two.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    clock.start();
    tick.start(10);
    QTest::qWait(1500);
    tick.stop();
    QVERIFY2(longest < kLongestStallMs, qPrintable(QString("the event loop stalled for %1 ms").arg(longest)));
    QVERIFY(w->Computing());
    w->Report->setFocus();
    clock.restart();
    QTest::keyClick(w->Report, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(clock.elapsed() < kLongestStallMs);

    if (stop == "cancel") QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    if (stop == "close") w->close();
    if (stop == "compute") {
      form->StringGrid1->SetCell(1, 1, "7");
      Compute();
    }
    if (stop == "quit") {
      delete form;
      form = nullptr;
    }
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 && errno == ESRCH, 500);
    if (form) {
      QVERIFY(!w->Computing() || stop == "compute");
      if (stop == "compute") QVERIFY(w->ExactProcessId() != pid);
    }
  }

  // The same system with the same answer again reuses the report that came
  // whole: no process runs for it.
  void sameSystemAgainReusesTheReport() {
    Fill(3, {"3", "4", "5", "10", "4", "-2", "1", "0", "1", "0", "1", "5"});
    Compute();
    ChooseStepByStepFromTheMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->Computing(), kExactPartMs);
    const QString report = Window()->WholeText();
    Compute();
    QTRY_VERIFY(!Window()->Computing());
    QCOMPARE(Window()->ExactProcessId(), qint64{0});
    QCOMPARE(Window()->WholeText(), report);
  }

  // A child that dies without a word (as FLINT ends its process when memory
  // runs out) leaves the window with a message, not computing forever.
  void aChildThatDiesIsReported() {
    FillDecimals(600);
    Compute();
    ChooseStepByStepFromTheMenu();
    QTRY_VERIFY(Window()->ExactProcessId() != 0);
    ::kill(static_cast<pid_t>(Window()->ExactProcessId()), SIGABRT);
    QTRY_VERIFY(!Window()->Computing());
    QVERIFY(Window()->WholeText().contains(QString::fromUtf8("Obliczenie dokładne nie powiodło się")));
  }

  // A Compute that reads no system (a number beyond the double range) clears
  // the open window and says why, instead of leaving the last system there.
  void aFailedComputeClearsTheWindow() {
    Fill(2, {"2", "1", "5", "1", "-1", "1"});
    Compute();
    ChooseStepByStepFromTheMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->Computing(), kExactPartMs);
    form->StringGrid1->SetCell(2, 2, "1e400");
    SeenModal seen;
    AcceptNextMessage(seen, answers);
    Compute();
    QTRY_COMPARE(seen.windows, 1);
    QTRY_VERIFY(Window()->WholeText().contains(QString::fromUtf8("Ostatnie obliczenie nie powiodło się")));
    QVERIFY(!Window()->WholeText().contains("x[2] = 1"));
    QVERIFY(form->Krokpokroku1->isEnabled());
  }

  // 600 unknowns of 6-digit decimals: no steps, and an exact part that takes a
  // while, shows its progress, can be cancelled and started again, and never
  // holds up the window (the QTRY loops below run its events meanwhile).
  void largeSystemCanBeCancelledAndStartedAgain() {
    FillDecimals(600);
    Compute();
    ChooseStepByStepFromTheMenu();
    SolutionWindow* w = Window();
    QVERIFY(w->WholeText().contains(QString::fromUtf8("Kroki są pokazywane dla układów do 12 niewiadomych; ten ma ich 600.")));
    QVERIFY(!w->FractionsBox->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w->CancelButton->isVisible(), kExactPartMs);
    QVERIFY(w->Progress->isVisible());
    QVERIFY(w->Computing());
    QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    QVERIFY(!w->Computing());
    QVERIFY(!w->CancelButton->isVisible());
    QVERIFY(w->WholeText().contains(QString::fromUtf8("Obliczenie przerwane.")));

    ChooseStepByStepFromTheMenu();
    QVERIFY(w->Computing());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Computing(), kExactPartMs);
    const QString whole = w->WholeText();
    QVERIFY(whole.contains(QString::fromUtf8("Układ ma dokładnie jedno rozwiązanie (rząd macierzy: 600).")));
    QVERIFY(whole.contains(QString::fromUtf8("Największa reszta |Ax - b|")));
    // The view shortens the fractions' thousands of digits; the copy has them all.
    const QString shown = w->Report->toPlainText();
    QVERIFY(shown.contains(QString::fromUtf8("…")));
    QVERIFY(shown.contains(QString::fromUtf8("cyfr")));
    QVERIFY(!whole.contains(QString::fromUtf8("…")));
    QVERIFY(whole.size() > shown.size() * 5);
  }
};

QTEST_MAIN(SolutionWindowTest)
#include "solution_window_test.moc"
