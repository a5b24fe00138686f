// "Krok po kroku…": the step-by-step window for the system the last Compute
// read, and what Compute keeps for it.
#include <QAction>
#include <QMetaObject>

#include "solution_window.h"
#include "solver/solve_steps.h"
#include "system_document.h"
#include "tform1.h"

// The next Compute's system goes to an open window once the command is over
// and its answer complete.
void TForm1::ShowComputed() {
  Krokpokroku1->setEnabled(Document->LastComputed() != nullptr);
  if (StepWindow && StepWindow->isVisible())
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (StepWindow->isVisible() && Document->LastComputed()) StepWindow->ShowSystem(Document->LastComputed());
        },
        Qt::QueuedConnection);
}

void TForm1::Krokpokroku1Click(QObject*) {
  if (!Document->LastComputed()) return;
  if (!StepWindow) StepWindow = new SolutionWindow(this);
  StepWindow->ShowSystem(Document->LastComputed());
  StepWindow->show();
  StepWindow->raise();
  StepWindow->activateWindow();
}
