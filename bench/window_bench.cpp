// velmora-window-bench: the window's commands on a full 1000-unknown system,
// through the real main window on Qt's offscreen platform.
//
//   load     the load command on a data file of 1,001,000 lines (the dialog is
//            answered as soon as it opens, so its opening is included)
//   compute  the Compute command: 1,001,000 cells read and converted, the
//            solve, 1000 result lines
//   solve    SolveSystem alone on the same matrix (filled beforehand), the
//            yardstick for compute
//   save     the save command writing the grid back
//   exact    the step-by-step window's exact part on the same system, in its
//            own process: how long the report takes, and the longest the
//            window's event loop waits meanwhile (a tick is due every 10 ms)
//
// Each time is the best of several runs, with the spread (worst - best) / best.
// The load, compute / solve alone and the longest wait have targets (targets.h). The compute
// result is checked against the solve alone, line by line, and the saved file
// against the loaded one. Exit status 1 on a mismatch or a missed target.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "solver/alloc_array.h"
#include "solver/data_file.h"
#include "solver/number_text.h"
#include "solver/solve_system.h"
#include "solution_window.h"
#include "targets.h"
#include "tform1.h"
#include "timing.h"

namespace {


void Report(const char* what, const Timing& t) {
  std::printf("%-8s best %8.3f s   spread %5.1f %%\n", what, t.best, 100 * t.spread);
}

// Answers the next file dialog with `path` as soon as it shows.
void AnswerFileDialog(const QString& path) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    static_cast<QDialog*>(dialog)->accept();
  });
  timer->start();
}

// The result lines of SolveSystem on the file's system, as the window lists
// them; `timing` covers SolveSystem alone (the matrix is filled beforehand).
QString SolveAlone(const QByteArray& bytes, Timing& timing) {
  const auto lines = SplitDataLines({bytes.constData(), static_cast<size_t>(bytes.size())});
  const int n = UnknownsForLineCount(lines.size());
  const auto width = static_cast<size_t>(n + 1);
  std::vector<Extended> values(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) TakeNumber(lines[k], values[k]);
  const SystemArrays arrays = AllocSystemArrays(n);
  Extended** a = arrays.matrix.get();
  Extended* x = arrays.vector.get();
  QStringList results;
  Timings timings;
  for (int run = 0; run < 3; ++run) {
    for (size_t k = 0; k < values.size(); ++k) a[k / width][k % width] = values[k];
    results.clear();
    Extended product = 1.0L;
    timings.Add(Seconds([&] {
      SolveSystem(n, a, x, product, [&](int unknown, Extended v) {
        results << QString::fromStdString(FormatResultLine(unknown, v));
      });
    }));
  }
  timing = {timings.Best(), timings.Spread()};
  return results.join('\n');
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString data = dir.filePath("system.txt"), saved = dir.filePath("saved.txt");

  // A dense system with integer entries -9..9.
  std::mt19937 gen(1000);
  std::uniform_int_distribution<int> digit(-9, 9);
  QByteArray bytes;
  for (int k = 0; k < 1000 * 1001; ++k) bytes += QByteArray::number(digit(gen)) + "\r\n";
  QFile file(data);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
  file.close();

  TForm1 form;
  form.show();
  QApplication::processEvents();

  const Timing load = Measure(3, [&] {
    form.ScrollBar1Change(nullptr);
    AnswerFileDialog(data);
    form.Wczytajdanedoukadurwna1Click(nullptr);
  });
  const Timing compute = Measure(3, [&] { form.Button1Click(nullptr); });
  Timing solve;
  const QString expected = SolveAlone(bytes, solve);
  const Timing save = Measure(3, [&] {
    AnswerFileDialog(saved);
    form.Zapiszdaneukadurwna1Click(nullptr);
  });

  // The step-by-step window on the last computation.
  form.Krokpokroku1Click(nullptr);
  SolutionWindow* steps = form.findChild<SolutionWindow*>();
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QEventLoop waiting;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
    if (!steps || !steps->Computing() || clock.elapsed() > 600000) waiting.quit();
  });
  clock.start();
  tick.start(10);
  waiting.exec();
  tick.stop();
  const double exactSeconds = static_cast<double>(clock.elapsed()) / 1e3;

  std::printf("Window commands, n = 1000 (1,001,000 cells), offscreen\n");
  Report("load", load);
  Report("compute", compute);
  Report("solve", solve);
  Report("save", save);
  std::printf("%-8s report %6.3f s   longest wait of the window %lld ms\n", "exact", exactSeconds,
              static_cast<long long>(longest));
  Targets targets(26);
  targets.AtMost("load", load.best * 1e3, 100, " ms", 1);
  targets.AtMost("compute / solve alone", compute.best / solve.best, 1.1);
  targets.AtMost("window's wait, exact part", static_cast<double>(longest), 100, " ms", 0);

  bool ok = true;
  if (form.Memo1->toPlainText() != expected) {
    std::printf("MISMATCH: the result list differs from the solve alone\n");
    ok = false;
  }
  if (!steps || steps->Computing() || !steps->WholeText().contains(QString::fromUtf8("Rozwiązanie dokładne"))) {
    std::printf("MISMATCH: the step-by-step window has no exact answer\n");
    ok = false;
  }
  QFile back(saved);
  if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) {
    std::printf("MISMATCH: the saved file differs from the loaded one\n");
    ok = false;
  }
  return targets.ExitStatus(ok);
}
