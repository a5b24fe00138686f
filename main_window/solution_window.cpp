#include "solution_window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <new>

#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/solve_steps.h"

namespace {

// How long the exact part may take before its progress shows.
constexpr int kMomentMs = 300;

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string Placeholder(const char* what) {
  return std::string("Rozwiązanie dokładne\n====================\n") + what + "\n";
}

const char* StageText(ExactControl::Stage stage) {
  switch (stage) {
    case ExactControl::Stage::Reading:
      return "Odczyt liczb…";
    case ExactControl::Stage::Solving:
      return "Rozwiązywanie w arytmetyce wymiernej…";
    case ExactControl::Stage::Checking:
      return "Sprawdzanie wyniku programu…";
  }
  return "";
}

}  // namespace

SolutionWindow::SolutionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromUtf8("Rozwiązanie krok po kroku"));
  BuildControls();
  resize(860, 620);
}

SolutionWindow::~SolutionWindow() {
  // The work goes on to its next stage in the pool and stops there; its result
  // dies with the future.
  if (watcher_) watcher_->cancel();
}

void SolutionWindow::BuildControls() {
  Report = new QPlainTextEdit(this);
  Report->setReadOnly(true);
  Report->setLineWrapMode(QPlainTextEdit::NoWrap);
  Report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Report->setAccessibleName(QString::fromUtf8("Rozwiązanie krok po kroku"));

  CopyButton = new QPushButton(QString::fromUtf8("Kopiuj"), this);
  CopyButton->setToolTip(QString::fromUtf8("Kopiuje cały tekst, z pełnymi liczbami, do schowka"));
  StageLabel = new QLabel(this);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 0);  // busy: FLINT's calls tell nothing of their progress
  Progress->setTextVisible(false);
  CancelButton = new QPushButton(QString::fromUtf8("Anuluj"), this);
  for (QWidget* w : {static_cast<QWidget*>(StageLabel), static_cast<QWidget*>(Progress),
                     static_cast<QWidget*>(CancelButton)})
    w->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(StageLabel);
  buttons->addWidget(Progress, 1);
  buttons->addWidget(CancelButton);
  buttons->addStretch();
  buttons->addWidget(CopyButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Report, 1);
  layout->addLayout(buttons);

  connect(CopyButton, &QPushButton::clicked, this, &SolutionWindow::CopyClick);
  connect(CancelButton, &QPushButton::clicked, this, &SolutionWindow::CancelClick);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void SolutionWindow::ShowSystem(std::shared_ptr<const SystemAnswer> system) {
  if (system == system_ && !cancelled_) return;
  system_ = std::move(system);
  const SystemTexts& texts = system_->texts;
  const int n = texts.Unknowns();
  head_ = SystemText(texts) + "\n";
  head_ += n <= kMaxRecordedUnknowns ? StepsText(RecordSolveSteps(n, system_->matrix)) : StepsNotShownText(n);
  Report->clear();  // a new system is read from its top
  StartExactPart();
}

void SolutionWindow::StartExactPart() {
  // A previous system's work is dropped, whatever it still does.
  if (watcher_) {
    watcher_->disconnect(this);
    watcher_->cancel();
    watcher_->deleteLater();
  }
  cancelled_ = false;
  computing_ = true;
  exact_ = {Placeholder("Obliczanie…"), Placeholder("Obliczanie…"), ""};
  ShowText();

  watcher_ = new QFutureWatcher<ExactReportTexts>(this);
  connect(watcher_, &QFutureWatcherBase::finished, this, &SolutionWindow::ExactPartFinished);
  connect(watcher_, &QFutureWatcherBase::progressTextChanged, StageLabel, &QLabel::setText);
  // The work gets its own reference to the system, which outlives the window
  // if it must.
  watcher_->setFuture(QtConcurrent::run(
      [system = system_](QPromise<ExactReportTexts>& promise) {
        ExactControl control;
        control.stage = [&promise](ExactControl::Stage s) {
          promise.setProgressValueAndText(static_cast<int>(s), QString::fromUtf8(StageText(s)));
        };
        control.cancelled = [&promise] { return promise.isCanceled(); };
        try {
          promise.addResult(BuildExactReport(system->texts, system->answer, control));
        } catch (const EAbort&) {
        } catch (const std::bad_alloc&) {
          const std::string message = Placeholder(kNoMemoryMessage);
          promise.addResult(ExactReportTexts{message, message, ""});
        } catch (const Exception& e) {
          const std::string message = Placeholder(e.Message().c_str());
          promise.addResult(ExactReportTexts{message, message, ""});
        }
      }));

  // Progress shows only when the work takes longer than a moment.
  QTimer::singleShot(kMomentMs, watcher_, [this, watcher = watcher_] {
    if (watcher != watcher_ || !computing_) return;
    StageLabel->show();
    Progress->show();
    CancelButton->show();
  });
}

void SolutionWindow::ExactPartFinished() {
  computing_ = false;
  StageLabel->hide();
  Progress->hide();
  CancelButton->hide();
  QFuture<ExactReportTexts> future = watcher_->future();
  if (future.isCanceled() || future.resultCount() == 0) return;
  exact_ = future.takeResult();
  ShowText();
}

void SolutionWindow::CancelClick() {
  if (!Computing()) return;
  watcher_->disconnect(this);
  watcher_->cancel();
  StageLabel->hide();
  Progress->hide();
  CancelButton->hide();
  cancelled_ = true;
  computing_ = false;
  const std::string message =
      Placeholder("Obliczenie przerwane. Wybierz „Krok po kroku…” jeszcze raz, aby je powtórzyć.");
  exact_ = {message, message, ""};
  ShowText();
}

bool SolutionWindow::Computing() const { return computing_; }

void SolutionWindow::ShowText() {
  // The view keeps its place when the text grows at the end.
  const int position = Report->verticalScrollBar()->value();
  Report->setPlainText(Text(head_ + "\n" + exact_.exactShortened + (exact_.accuracy.empty() ? "" : "\n") +
                            exact_.accuracy));
  Report->verticalScrollBar()->setValue(position);
}

QString SolutionWindow::WholeText() const {
  return Text(head_ + "\n" + exact_.exact + (exact_.accuracy.empty() ? "" : "\n") + exact_.accuracy);
}

void SolutionWindow::CopyClick() { QGuiApplication::clipboard()->setText(WholeText()); }
