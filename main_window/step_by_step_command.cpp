// "Krok po kroku…": the step-by-step window for the system the last Compute
// read, and what Compute keeps for it.
#include <QAction>
#include <QMetaObject>

#include "solution_window.h"
#include "solver/solve_steps.h"
#include "system_document.h"
#include "tform1.h"

// The next Compute's system goes to an open window once the command is over
// and its answer complete; a Compute that read no system clears the window
// and says why.
void TForm1::ShowComputed() {
  Krokpokroku1->setEnabled(Document->LastComputed() || !Document->ComputeFailure().empty());
  if (StepWindow && StepWindow->isVisible())
    QMetaObject::invokeMethod(
        this, [this] { if (StepWindow->isVisible()) ShowLastComputation(); }, Qt::QueuedConnection);
}

void TForm1::ShowLastComputation() {
  if (Document->LastComputed())
    StepWindow->ShowSystem(Document->LastComputed());
  else
    StepWindow->ShowFailure(Document->ComputeFailure());
}

void TForm1::Krokpokroku1Click(QObject*) {
  if (!Document->LastComputed() && Document->ComputeFailure().empty()) return;
  if (!StepWindow) StepWindow = new SolutionWindow(this);
  ShowLastComputation();
  StepWindow->show();
  StepWindow->raise();
  StepWindow->activateWindow();
}
