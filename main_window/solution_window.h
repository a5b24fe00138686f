// SolutionWindow: "Rozwiązanie krok po kroku", a non-modal window over the
// main window that shows how the answer of the last Compute was reached, the
// exact answer and how many of its digits to trust, as one plain text:
//
//   Układ równań               the cell texts Compute read (up to 12 unknowns)
//   Kroki eliminacji           every step of the program's own elimination,
//                              recorded by a separate plain run for up to
//                              kMaxRecordedUnknowns unknowns (solver/solve_steps.h)
//   Rozwiązanie dokładne       the exact solution or verdict (exact/)
//   Dokładność wyniku programu correct digits and the exact residual
//
// The first two are laid out at once. The last two are computed on a thread of
// Qt's global pool (an exact solve of 1000 unknowns takes seconds): meanwhile
// their place says so and, once the work takes longer than a moment, a busy
// bar and "Anuluj" show below the text. FLINT's calls cannot be interrupted,
// so cancelling stops the work at its next stage and drops whatever it gives;
// the window never waits for it. Showing the window again for a system whose
// work was cancelled starts it again.
//
// The text shows long integers shortened (exact/exact_report.h); "Kopiuj" puts
// the whole text, every digit, on the clipboard. Escape closes the window.
//
// ShowSystem(system) takes what Compute kept (solver/system_answer.h) and lays it
// out unless it already shows that very system. Nothing else reaches the
// window: a later edit of the grid changes nothing until the next Compute.
//
// Example, as the "Krok po kroku…" command uses it:
//   if (!StepWindow) StepWindow = new SolutionWindow(this);
//   StepWindow->ShowSystem(LastComputed);   // lays out, starts the exact part
//   StepWindow->show(); StepWindow->raise(); StepWindow->activateWindow();
#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "exact/exact_report.h"
#include "solver/system_answer.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class SolutionWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SolutionWindow(QWidget* parent);
  ~SolutionWindow() override;

  void ShowSystem(std::shared_ptr<const SystemAnswer> system);

  QPlainTextEdit* Report;
  QPushButton* CopyButton;
  QLabel* StageLabel;
  QProgressBar* Progress;
  QPushButton* CancelButton;

  // The whole text, as "Kopiuj" copies it.
  QString WholeText() const;
  // Whether the exact part is still being computed.
  bool Computing() const;

 private:
  void BuildControls();
  void StartExactPart();
  void ExactPartFinished();
  void CancelClick();
  void CopyClick();
  void ShowText();

  std::shared_ptr<const SystemAnswer> system_;
  // The texts shown: the system and steps, then the exact part (shortened and
  // whole) and the accuracy part.
  std::string head_;
  ExactReportTexts exact_;
  bool cancelled_ = false;   // the user cancelled the work for system_
  bool computing_ = false;   // the exact part is on its way
  QFutureWatcher<ExactReportTexts>* watcher_ = nullptr;
};
