// Takes the README's pictures from the real windows, on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise:
//   main_window.png   the main window with the worked example of the About
//                     window typed in and solved by the Compute command
//   about_window.png  the About window, opened by the About command
//   step_window_program.png, step_window.png
//                     "Krok po kroku…" for that example, with the exact part
//                     done: the program's own steps, then the steps in exact
//                     fractions
//   step_window_12.png  the same window for 12 unknowns with small integer
//                     coefficients, whose answer is 1, 2, ..., 12
// Usage: velmora_screenshots [output folder, default "."]
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "application.h"
#include "solution_window.h"
#include "string_grid.h"
#include "tform1.h"
#include "tform2.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  bool saved = true;
  auto save = [&](QWidget* window, const char* name) {
    const QString path = out.filePath(QString::fromLatin1(name));
    saved = window->grab().save(path) && saved;
    std::printf("%s\n", qPrintable(path));
  };

  Form1 = new TForm1;
  Form1->show();
  QCoreApplication::processEvents();

  // 3x + 4y + 5z = 10, 4x - 2y + z = 0, x + z = 5, as the About window shows it.
  Form1->ScrollBar1->setValue(3);
  const char* const rows[3][4] = {{"3", "4", "5", "10"}, {"4", "-2", "1", "0"}, {"1", "0", "1", "5"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) Form1->StringGrid1->SetCell(c + 1, r + 1, QByteArray(rows[r][c]));
  Form1->Button1Click(Form1->Button1);
  QCoreApplication::processEvents();
  save(Form1, "main_window.png");

  // The step window computes its exact part in a process of its own; wait for
  // it (a few milliseconds for a small system, a minute at the most).
  auto openSteps = [] {
    Form1->Krokpokroku1Click(Form1->Krokpokroku1);
    auto* steps = Form1->findChild<SolutionWindow*>();
    steps->resize(760, 560);
    QElapsedTimer waited;
    waited.start();
    while (steps->Computing() && waited.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return steps;
  };
  SolutionWindow* steps = openSteps();
  save(steps, "step_window_program.png");
  steps->FractionsBox->setChecked(true);
  QCoreApplication::processEvents();
  save(steps, "step_window.png");
  steps->FractionsBox->setChecked(false);
  steps->close();

  // 12 unknowns: coefficients -9..9 from a fixed sequence, right-hand sides
  // that make the answer 1, 2, ..., 12.
  const int n = 12;
  Form1->ScrollBar1->setValue(n);
  unsigned seed = 12;
  for (int r = 1; r <= n; ++r) {
    long rhs = 0;
    for (int c = 1; c <= n; ++c) {
      seed = seed * 1103515245u + 12345u;
      const int a = static_cast<int>((seed >> 16) % 19) - 9;
      rhs += static_cast<long>(a) * c;
      Form1->StringGrid1->SetCell(c, r, QByteArray::number(a));
    }
    Form1->StringGrid1->SetCell(n + 1, r, QByteArray::number(rhs));
  }
  Form1->Button1Click(Form1->Button1);
  QCoreApplication::processEvents();
  steps = openSteps();
  save(steps, "step_window_12.png");
  steps->close();

  // The About command runs its window modally; picture it once it is up.
  QTimer::singleShot(0, Form1, [&] {
    save(Form2, "about_window.png");
    Form2->close();
  });
  Form1->SpeedButton1->click();

  delete Form1;
  return saved ? 0 : 1;
}
