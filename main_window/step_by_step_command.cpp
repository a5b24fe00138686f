// "Krok po kroku…": the step-by-step window for the system the last Compute
// read, and what Compute keeps for it.
#include <QAction>
#include <QMetaObject>

#include "solution_window.h"
#include "solver/solve_steps.h"
#include "tform1.h"

void TForm1::KeepComputedSystem(std::shared_ptr<const SystemAnswer> computed) {
  LastComputed = std::move(computed);
  Krokpokroku1->setEnabled(true);
  // An open window follows once the command is over and its answer complete.
  if (StepWindow && StepWindow->isVisible())
    QMetaObject::invokeMethod(
        this, [this] { if (StepWindow->isVisible()) StepWindow->ShowSystem(LastComputed); }, Qt::QueuedConnection);
}

void TForm1::Krokpokroku1Click(QObject*) {
  if (!LastComputed) return;
  if (!StepWindow) StepWindow = new SolutionWindow(this);
  StepWindow->ShowSystem(LastComputed);
  StepWindow->show();
  StepWindow->raise();
  StepWindow->activateWindow();
}
