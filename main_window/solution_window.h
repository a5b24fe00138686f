// SolutionWindow: "Rozwiązanie krok po kroku", a non-modal window over the
// main window that shows how the answer of the last Compute was reached, the
// exact answer and how many of its digits to trust, as one rich text (the
// matrices as tables, the pivot row and the changed rows shaded):
//
//   Układ równań               the cell texts Compute read (up to 12 unknowns)
//   Kroki eliminacji           every step of the program's own elimination,
//                              recorded by a separate plain run for up to
//                              kMaxRecordedUnknowns unknowns (solver/solve_steps.h),
//                              the matrix after each; or, with "Kroki w
//                              ułamkach zwykłych" ticked, the same elimination
//                              in exact fractions as a textbook writes it
//                              (it comes with the exact part)
//   Rozwiązanie dokładne       the exact solution or verdict (exact/)
//   Dokładność wyniku programu correct digits and the exact residual
//
// The first two are laid out at once. The last two are computed in a process
// of their own, velmora-solve --exact-report (an exact solve of 1000 unknowns
// takes seconds, and FLINT's calls can be neither interrupted nor survived
// when they run out of memory): meanwhile their place says so and, once the
// work takes longer than a moment, a busy bar, the stage and "Anuluj" show
// below the text. Anuluj, closing the window, the next system and the end of
// the program kill that process at once; the window never waits for it, and
// the process dies with the program however the program ends. Showing the
// window again for a system whose work was cancelled starts it again; the
// same system with the same answer again reuses the report that came whole.
//
// The view shows long integers shortened (exact/exact_report.h); "Kopiuj" puts
// the whole report, every digit, on the clipboard as plain text with aligned
// columns, and "Zapisz raport…" into a file (that plain text, or an HTML page
// with the tables); "Drukuj…" prints the report as shown, to a printer or a
// PDF file. The keys move in the text (Ctrl+Home, Ctrl+End);
// Escape closes the window.
//
// ShowSystem(system) takes what Compute kept (solver/system_answer.h) and lays it
// out unless it already shows that very system. Nothing else reaches the
// window: a later edit of the grid changes nothing until the next Compute.
//
// Example, as the "Krok po kroku…" command uses it:
//   if (!StepWindow) StepWindow = new SolutionWindow(this);
//   StepWindow->ShowSystem(Document->LastComputed());   // lays out, starts the exact part
//   StepWindow->show(); StepWindow->raise(); StepWindow->activateWindow();
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "exact/exact_report.h"
#include "solver/system_answer.h"

class QCloseEvent;
class QCheckBox;
class QLabel;
class QProcess;
class QTextEdit;
class QProgressBar;
class QPushButton;

class SolutionWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SolutionWindow(QWidget* parent);
  ~SolutionWindow() override;

  void ShowSystem(std::shared_ptr<const SystemAnswer> system);
  // No system: the last Compute read none, for the reason given.
  void ShowFailure(const std::string& why);

  QTextEdit* Report;  // the report as rich text: headings, tables
  QCheckBox* FractionsBox;   // "Kroki w ułamkach zwykłych": the steps in exact fractions
  QPushButton* CopyButton;
  QPushButton* SaveButton;   // "Zapisz raport…"
  QPushButton* PrintButton;  // "Drukuj…"
  QLabel* StageLabel;
  QProgressBar* Progress;
  QPushButton* CancelButton;

  // The whole text, as "Kopiuj" copies it.
  QString WholeText() const;
  // Whether the exact part is still being computed.
  bool Computing() const;
  // The process computing it, or 0.
  qint64 ExactProcessId() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void StartExactPart();
  void StopExactPart();
  void ChildOutput();
  void ChildFinished();
  void CancelClick();
  void CopyClick();
  void SaveClick();
  void PrintClick();
  void ShowText();
  ReportBlocks Steps() const;
  // The whole report as shown (long integers shortened) or as copied.
  ReportBlocks Whole(bool shortened) const;

  std::shared_ptr<const SystemAnswer> system_;
  // The texts shown: the system and steps, then the exact part (shortened and
  // whole) and the accuracy part.
  ReportBlocks head_;
  ReportBlocks programSteps_;  // the program's own steps, as recorded
  ExactReportTexts exact_;
  bool cancelled_ = false;   // the user cancelled the work for system_
  bool computing_ = false;   // the exact part is on its way
  // The exact part's own process, what it was asked, what it answered so far.
  QProcess* child_ = nullptr;
  std::string request_;
  ReportReader reader_;
  std::string failed_;       // why it failed, when it said so
  // The last report that came whole, and the request it answers.
  std::string finishedRequest_;
  ExactReportTexts finished_;
};
