// Random real input to the real main window under TApplication: clicks on
// cells, the scroll bar and the buttons, the mouse wheel, menu items, keys
// (Tab, Escape, Delete, Ctrl+Z, Ctrl+Shift+Z, Ctrl+V with random clipboard
// blocks, Ctrl+Return ...), every box and dialog answered, and now and then a
// save to and a load from a temporary folder, after which the grid's live
// texts must read as they did.
// Any Qt warning fails the run.
//
// Each seed gives one fixed run. VELMORA_RANDOM_EVENTS sets the events per
// seed and VELMORA_RANDOM_SEEDS the seeds (the sanitizer run asks for a long
// run on seeds of its own); VELMORA_RANDOM_SECONDS instead runs each seed for
// that long (`make soak`). Among the events: the step-by-step window opened,
// its exact part cancelled and the window closed while it computes.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "application.h"
#include "modal_answers.h"
#include "qt_keys.h"
#include "solution_window.h"
#include "solver/number_text.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

// Warnings and worse from Qt, kept for the run to fail on; everything still
// goes on to the handler that was there before.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void KeepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The offscreen platform's notes on what it lacks (propagateSizeHints()
  // when a dialog sizes itself, raise()), which a real platform has.
  const bool offscreenOnly = message.startsWith(QLatin1String("This plugin does not support "));
  if (type != QtDebugMsg && type != QtInfoMsg && !offscreenOnly) {
    warnings << message;
    // Under a debugger, VELMORA_ABORT_ON_WARNING=1 stops where it was raised.
    if (qEnvironmentVariableIsSet("VELMORA_ABORT_ON_WARNING")) std::abort();
  }
  if (previousHandler) previousHandler(type, context, message);
}

// The texts typed and pasted: numbers, no numbers and empty cells, none
// beyond the double range.
// Seconds per seed: VELMORA_RANDOM_SECONDS, or 0 for a count of events.
int Seconds() { return qEnvironmentVariableIntValue("VELMORA_RANDOM_SECONDS"); }

// Events per seed: VELMORA_RANDOM_EVENTS, or 1000.
int Events() {
  return qEnvironmentVariableIsSet("VELMORA_RANDOM_EVENTS") ? qEnvironmentVariableIntValue("VELMORA_RANDOM_EVENTS")
                                                             : 1000;
}

// The seeds: VELMORA_RANDOM_SEEDS (numbers separated by commas), or 1, 2, 3.
QList<unsigned> Seeds() {
  QList<unsigned> seeds;
  for (const QString& seed : qEnvironmentVariable("VELMORA_RANDOM_SEEDS").split(',', Qt::SkipEmptyParts))
    seeds << seed.trimmed().toUInt();
  return seeds.isEmpty() ? QList<unsigned>{1, 2, 3} : seeds;
}

const char* const kTexts[] = {"1", "-2.5", "0", "7", "1e5", "3.25", "-0", "abc", "", "12x", "0.001", "-40"};

}  // namespace

class RandomInputTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;
  TStringGrid* grid = nullptr;
  std::unique_ptr<QTemporaryDir> folder;
  std::mt19937 random;
  QString answerPath;  // the name a file dialog is answered with; empty: cancel
  QTimer* watch = nullptr;

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

  // Every modal window is answered as soon as it shows: a message box
  // accepted, a file dialog given `answerPath` (or cancelled), any other
  // window (About) closed.
  void AnswerEveryModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->accept();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (answerPath.isEmpty())
        dialog->reject();
      else
        AcceptWithName(dialog, answerPath);
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
      other->reject();
    } else {
      modal->close();
    }
  }

  // Keys go to the window's focus; after a dialog the offscreen platform
  // leaves no window active, where a window manager would give it back.
  QWidget* KeyTarget() {
    QWidget* focus = Focus();
    if (!focus || focus->window() != form) {
      form->activateWindow();
      grid->setFocus();
      focus = grid;
    }
    return focus;
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(key), modifiers);
  }

  // Presses the left button on the horizontal scroll bar's thumb, moves the
  // mouse to `x` and releases it there.
  void DragThumbTo(QScrollBar* bar, int x) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QPoint thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    const QPoint to(x, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
  }

  // A block of tab-separated rows of random texts, as a spreadsheet (LF or
  // CR LF), an editor (the last line without its end) or the grid copies it.
  QString RandomBlock() {
    const int rows = 1 + Pick(4), cols = 1 + Pick(5);
    const char* const ends[] = {"\n", "\r\n"};
    const char* end = ends[Pick(2)];
    const bool lastEnded = Pick(4) != 0;
    QString block;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) block += QString::fromUtf8(kTexts[Pick(std::size(kTexts))]) + (c + 1 < cols ? "\t" : "");
      if (r + 1 < rows || lastEnded) block += QString::fromLatin1(end);
    }
    return block;
  }

  // The live texts as a load gives them back: a text that is no number
  // becomes "0".
  QList<QByteArray> LoadedTexts() const {
    QList<QByteArray> texts;
    for (int r = 1; r <= form->Unknowns(); ++r)
      for (int c = 1; c <= form->Unknowns() + 1; ++c) {
        const QByteArray text = grid->Cell(c, r);
        texts << (IsNumber(std::string_view(text.constData(), static_cast<size_t>(text.size()))) ? text : "0");
      }
    return texts;
  }

  QList<QByteArray> LiveTexts() const {
    QList<QByteArray> texts;
    for (int r = 1; r <= form->Unknowns(); ++r)
      for (int c = 1; c <= form->Unknowns() + 1; ++c) texts << grid->Cell(c, r);
    return texts;
  }

  // Saves through the grid's menu item and the save dialog, loads the file
  // back through the load item and the open dialog.
  void SaveAndLoad(int event) {
    answerPath = folder->filePath(QStringLiteral("grid-%1.txt").arg(event));
    form->Zapiszdaneukadurwna1->trigger();
    QVERIFY2(QFile::exists(answerPath), qPrintable(QStringLiteral("event %1: nothing saved").arg(event)));
    // Read after the save: an editor open before it closed into its cell when
    // the dialog took the focus, and that text was saved.
    const QList<QByteArray> expected = LoadedTexts();
    const int n = form->Unknowns();
    form->Wczytajdanedoukadurwna1->trigger();
    answerPath.clear();
    QCOMPARE(form->Unknowns(), n);
    QCOMPARE(LiveTexts(), expected);
  }

  void OneEvent(int event) {
    // Past 100 unknowns (the End key on the scroll bar gives 1000), every
    // other event drags the scroll bar's thumb back towards the small sizes:
    // the big grids are visited, but the run does not spend its events on a
    // million cells.
    if (form->Unknowns() > 100 && Pick(2) == 0) {
      DragThumbTo(form->ScrollBar1, Pick(form->ScrollBar1->width() / 4));
      return;
    }
    switch (Pick(16)) {
      case 0:
      case 1: {  // a click anywhere on the grid's cells
        QWidget* view = grid->viewport();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(Pick(view->width()), Pick(view->height())));
        break;
      }
      case 2: {  // the scroll bar: mostly its arrows, towards the small sizes past 30
        QScrollBar* bar = form->ScrollBar1;
        const bool down = form->Unknowns() > 30 ? Pick(4) != 0 : Pick(2) == 0;
        const int at = Pick(8) == 0 ? Pick(bar->width()) : down ? 2 : bar->width() - 3;
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(at, bar->height() / 2));
        break;
      }
      case 3: {  // Oblicz or the information button (never the Close button)
        if (Pick(2) == 0)
          QTest::mouseClick(form->Button1, Qt::LeftButton);
        else
          QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        break;
      }
      case 4: {  // an item of either menu
        QList<QAction*> items = form->PopupMenu1->actions() + form->PopupMenu2->actions();
        items.removeIf([](QAction* item) { return item->isSeparator() || !item->isEnabled(); });
        if (!items.isEmpty()) items[Pick(static_cast<int>(items.size()))]->trigger();
        break;
      }
      case 5: {  // typing a text, then Enter, Tab or nothing
        const char* text = kTexts[Pick(std::size(kTexts))];
        for (const char* c = text; *c; ++c) QTest::keyClick(KeyTarget(), *c);
        const int after[] = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape, 0};
        if (const int key = after[Pick(4)]) Key(key);
        break;
      }
      case 6: {
        QGuiApplication::clipboard()->setText(RandomBlock());
        Key(Qt::Key_V, Qt::ControlModifier);
        break;
      }
      case 7:
        Key(Qt::Key_Z, Qt::ControlModifier);
        break;
      case 8:
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
      case 9: {
        const int keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Backspace,
                            Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_F2, Qt::Key_Return};
        Key(keys[Pick(std::size(keys))]);
        break;
      }
      case 10: {
        const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        Key(keys[Pick(4)], Qt::ShiftModifier);
        break;
      }
      case 11: {
        const struct {
          int key;
          Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
                    {Qt::Key_Y, Qt::ControlModifier},      {Qt::Key_Tab, Qt::ControlModifier},
                    {Qt::Key_F1, Qt::NoModifier},          {Qt::Key_O, Qt::ControlModifier},
                    {Qt::Key_S, Qt::ControlModifier},      {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}};
        const auto& chosen = keys[Pick(std::size(keys))];
        Key(chosen.key, chosen.modifiers);
        break;
      }
      case 12:
        SaveAndLoad(event);
        break;
      case 13:  // let queued work (an editor's close, a deferred load) run
        QTest::qWait(1);
        break;
      case 15: {  // the step-by-step window: opened, its work cancelled, closed
        auto* window = form->findChild<SolutionWindow*>();
        const int what = Pick(3);
        if (what == 0 || !window || !window->isVisible()) {
          form->activateWindow();
          Key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (what == 1) {
          if (window->CancelButton->isVisible()) QTest::mouseClick(window->CancelButton, Qt::LeftButton);
        } else {
          window->close();
          form->activateWindow();
        }
        break;
      }
      case 14: {  // the mouse wheel over the scroll bar (n), the grid or the result list
        QWidget* const over[] = {form->ScrollBar1, form->ScrollBar1, grid->viewport(), form->Memo1->viewport()};
        QWidget* widget = over[Pick(std::size(over))];
        const QPoint at(Pick(widget->width()), Pick(widget->height()));
        QWheelEvent wheel(at, widget->mapToGlobal(at), {}, QPoint(0, Pick(2) == 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        break;
      }
    }
  }

 private slots:
  void init() {
    warnings.clear();
    previousHandler = qInstallMessageHandler(KeepWarnings);
    folder = std::make_unique<QTemporaryDir>();
    form = new TForm1;
    Form1 = form;
    grid = form->StringGrid1;
    watch = new QTimer(this);
    watch->setInterval(5);
    connect(watch, &QTimer::timeout, this, &RandomInputTest::AnswerEveryModal);
    watch->start();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    grid->setFocus();
  }
  void cleanup() {
    delete watch;
    watch = nullptr;
    delete form;
    form = nullptr;
    folder.reset();
    qInstallMessageHandler(previousHandler);
  }

  void randomEvents_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : Seeds()) QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
  }
  void randomEvents() {
    QFETCH(unsigned, seed);
    random.seed(seed);
    const int seconds = Seconds();
    const int events = seconds > 0 ? std::numeric_limits<int>::max() : Events();
    QElapsedTimer clock;
    clock.start();
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    int event = 0;
    for (; event < events && (seconds == 0 || clock.elapsed() < 1000LL * seconds); ++event) {
      OneEvent(event);
      if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("seed %1, event %2").arg(seed).arg(event)));
      QVERIFY2(warnings.isEmpty(),
               qPrintable(QStringLiteral("seed %1, event %2: %3").arg(seed).arg(event).arg(warnings.join("; "))));
    }
    // On standard error directly: Qt Test stops printing messages after its
    // limit, which the offscreen platform's own notes reach in a long run.
    if (seconds > 0) std::fprintf(stderr, "seed %u: %d events in %lld s\n", seed, event, clock.elapsed() / 1000);
    // A last save and load, so every run checks one.
    SaveAndLoad(event);
  }
};

int main(int argc, char** argv) {
  // Qt Test stops a test function after five minutes; a long run takes as
  // long as its events need, up to 200 ms each.
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
    qputenv("QTEST_FUNCTION_TIMEOUT",
            QByteArray::number(std::max({300'000LL, 200LL * Events(), 1000LL * Seconds() + 300'000LL})));
  TApplication app(argc, argv);
  RandomInputTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "random_input_test.moc"
