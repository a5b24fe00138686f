#include "solution_window.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <new>
#include <stdexcept>
#include <utility>

#include "application.h"
#include "command_support.h"
#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/solve_steps.h"

namespace {

// How long the exact part may take before its progress shows.
constexpr int kMomentMs = 300;

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

ReportBlocks Placeholder(const std::string& what) {
  ReportBlocks part;
  return part.Heading("Rozwiązanie dokładne").Paragraph(what + "\n");
}

// Rich text's look: the part headings a little larger than the text, the
// steps' headings the text's size.
constexpr const char* kReportStyle =
    "h2 { font-size: large; margin-top: 14px; margin-bottom: 4px; }"
    "h3 { font-size: medium; margin-top: 10px; margin-bottom: 2px; }";

// The exact part's program: velmora-solve beside the window's own program (as
// installed), else the one built with it (the build tree, the tests).
QString ExactProgram() {
  const QString sibling = QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-solve");
  if (QFileInfo(sibling).isExecutable()) return sibling;
  return QStringLiteral(VELMORA_SOLVE_BUILT);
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

SolutionWindow::~SolutionWindow() { StopExactPart(); }

void SolutionWindow::BuildControls() {
  // Rich text: headings, paragraphs that wrap to the window, and the
  // matrices as real tables.
  Report = new QTextEdit(this);
  Report->setReadOnly(true);
  Report->setAcceptRichText(true);
  // The keys move in the text too (Ctrl+Home, Ctrl+End, Page Down …).
  Report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Report->document()->setDefaultStyleSheet(QString::fromUtf8(kReportStyle));
  Report->setAccessibleName(QString::fromUtf8("Rozwiązanie krok po kroku"));

  FractionsBox = new QCheckBox(QString::fromUtf8("Kroki w ułamkach zwykłych"), this);
  FractionsBox->setToolTip(QString::fromUtf8("Te same kroki w dokładnych ułamkach, z mnożnikami ℓ = a/p jak w "
                                             "podręczniku, zamiast liczb, które obliczył program"));
  CopyButton = new QPushButton(QString::fromUtf8("Kopiuj"), this);
  CopyButton->setToolTip(QString::fromUtf8("Kopiuje cały tekst, z pełnymi liczbami, do schowka"));
  SaveButton = new QPushButton(QString::fromUtf8("Zapisz raport…"), this);
  SaveButton->setToolTip(QString::fromUtf8("Zapisuje cały raport, z pełnymi liczbami: jako tekst (.txt), "
                                           "stronę HTML (.html) albo dokument LaTeX (.tex)"));
  PrintButton = new QPushButton(QString::fromUtf8("Drukuj…"), this);
  PrintButton->setToolTip(QString::fromUtf8("Drukuje tekst tak, jak go widać, także do pliku PDF"));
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
  buttons->addWidget(FractionsBox);
  buttons->addWidget(CopyButton);
  buttons->addWidget(SaveButton);
  buttons->addWidget(PrintButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Report, 1);
  layout->addLayout(buttons);

  connect(CopyButton, &QPushButton::clicked, this, &SolutionWindow::CopyClick);
  connect(FractionsBox, &QCheckBox::toggled, this, [this] {
    Report->clear();  // another text: read from its top
    ShowText();
  });
  TApplication::ConnectGuarded(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
  TApplication::ConnectGuarded(PrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &SolutionWindow::CancelClick);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void SolutionWindow::ShowSystem(std::shared_ptr<const SystemAnswer> system) {
  if (system == system_ && !cancelled_) return;
  system_ = std::move(system);
  const SystemTexts& texts = system_->texts;
  const int n = texts.Unknowns();
  head_ = SystemText(texts).Lines("\n");
  programSteps_ = n <= kMaxRecordedUnknowns ? StepsText(RecordSolveSteps(n, system_->matrix)) : StepsNotShownText(n);
  FractionsBox->setEnabled(n <= kMaxRecordedUnknowns);
  Report->clear();  // a new system is read from its top
  StartExactPart();
}

void SolutionWindow::ShowFailure(const std::string& why) {
  StopExactPart();
  StageLabel->hide();
  Progress->hide();
  CancelButton->hide();
  system_ = nullptr;
  cancelled_ = false;
  head_ = ReportBlocks().Heading("Układ równań").Paragraph(why + "\n");
  programSteps_ = {};
  FractionsBox->setEnabled(false);
  exact_ = {};
  Report->clear();
  ShowText();
}

void SolutionWindow::StartExactPart() {
  // A previous system's work ends, whatever it still does.
  StopExactPart();
  cancelled_ = false;
  failed_.clear();
  request_ = EncodeReportRequest(system_->texts, system_->answer);
  // The same system with the same answer again: the report is the same.
  if (request_ == finishedRequest_) {
    exact_ = finished_;
    ShowText();
    return;
  }
  computing_ = true;
  exact_ = {Placeholder("Obliczanie…"), Placeholder("Obliczanie…"), {}, {}};
  ShowText();

  child_ = new QProcess(this);
  child_->setProgram(ExactProgram());
  child_->setArguments({QStringLiteral("--exact-report")});
  child_->setStandardErrorFile(QProcess::nullDevice());
  // The child dies with the window's process however that ends, and gives
  // way to it on a busy machine.
  child_->setChildProcessModifier([] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpriority(PRIO_PROCESS, 0, 10);
  });
  connect(child_, &QProcess::readyReadStandardOutput, this, &SolutionWindow::ChildOutput);
  connect(child_, &QProcess::finished, this, &SolutionWindow::ChildFinished);
  connect(child_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failed_ = "Nie można uruchomić obliczenia dokładnego (" + child_->program().toStdString() + ": " +
              child_->errorString().toStdString() + ").";
    ChildFinished();
  });
  reader_ = ReportReader();
  child_->start();
  child_->write(request_.data(), static_cast<qint64>(request_.size()));
  child_->closeWriteChannel();

  // Progress shows only when the work takes longer than a moment.
  QTimer::singleShot(kMomentMs, child_, [this] {
    if (!computing_) return;
    StageLabel->show();
    Progress->show();
    CancelButton->show();
  });
}

void SolutionWindow::ChildOutput() {
  if (!child_) return;
  try {
    for (ReportMessage& message : reader_.Feed(child_->readAllStandardOutput().toStdString())) {
      switch (message.kind) {
        case ReportMessage::Kind::kStage:
          StageLabel->setText(QString::fromUtf8(StageText(message.stage)));
          break;
        case ReportMessage::Kind::kReport:
          exact_ = std::move(message.report);
          finishedRequest_ = request_;
          finished_ = exact_;
          break;
        case ReportMessage::Kind::kFailure:
          failed_ = message.failure;
          break;
      }
    }
  } catch (const std::runtime_error&) {
    failed_ = "Obliczenie dokładne odpowiedziało niezrozumiale.";
    child_->kill();
  }
}

void SolutionWindow::ChildFinished() {
  if (!computing_) return;
  ChildOutput();
  computing_ = false;
  StageLabel->hide();
  Progress->hide();
  CancelButton->hide();
  if (request_ != finishedRequest_) {
    // No report came: the child failed, or ended without a word (FLINT ends
    // its process when it runs out of memory).
    const std::string why = !failed_.empty() ? failed_
                                             : std::string("Obliczenie dokładne nie powiodło się: jego proces "
                                                           "zakończył się błędem, zwykle z braku pamięci.");
    exact_ = {Placeholder(why), Placeholder(why), {}, {}};
  }
  StopExactPart();
  ShowText();
}

// Ends a running child at once. It is reaped, and its QProcess goes, once it
// has died; nothing here waits for that.
void SolutionWindow::StopExactPart() {
  computing_ = false;
  if (!child_) return;
  QProcess* child = std::exchange(child_, nullptr);
  child->disconnect(this);
  if (child->state() == QProcess::NotRunning) {
    child->deleteLater();
    return;
  }
  connect(child, &QProcess::finished, child, &QObject::deleteLater);
  child->kill();
}

qint64 SolutionWindow::ExactProcessId() const { return child_ ? child_->processId() : 0; }

void SolutionWindow::CancelClick() {
  if (!Computing()) return;
  StopExactPart();
  StageLabel->hide();
  Progress->hide();
  CancelButton->hide();
  cancelled_ = true;
  const ReportBlocks message =
      Placeholder("Obliczenie przerwane. Wybierz „Krok po kroku…” jeszcze raz, aby je powtórzyć.");
  exact_ = {message, message, {}, {}};
  ShowText();
}

// Closing the window ends the work; showing it again starts it anew.
void SolutionWindow::closeEvent(QCloseEvent* event) {
  CancelClick();
  QWidget::closeEvent(event);
}

bool SolutionWindow::Computing() const { return computing_; }

void SolutionWindow::ShowText() {
  // The view keeps its place when the text grows at the end.
  const int position = Report->verticalScrollBar()->value();
  Report->setHtml(Text(Whole(true).Html()));
  Report->verticalScrollBar()->setValue(position);
}

QString SolutionWindow::WholeText() const { return Text(Whole(false).Plain()); }

ReportBlocks SolutionWindow::Whole(bool shortened) const {
  ReportBlocks whole = head_;
  whole.Append(Steps()).Lines("\n").Append(shortened ? exact_.exactShortened : exact_.exact);
  if (!exact_.accuracy.Empty()) whole.Lines("\n").Append(exact_.accuracy);
  return whole;
}

// The steps as the switch asks: the program's own (the default: what the
// program computed), or the same elimination in exact fractions, which come
// with the exact part.
ReportBlocks SolutionWindow::Steps() const {
  if (!FractionsBox->isChecked() || programSteps_.Empty()) return programSteps_;
  if (!exact_.exactSteps.Empty()) return exact_.exactSteps;
  return ReportBlocks()
      .Heading("Kroki eliminacji w ułamkach zwykłych")
      .Lines(computing_ ? "Obliczanie…\n" : "Nie ma ich: obliczenie dokładne nie doszło do skutku.\n");
}

void SolutionWindow::CopyClick() { QGuiApplication::clipboard()->setText(WholeText()); }

// The whole report into a file: as plain text, as an HTML page with its
// tables, or as a LaTeX document with its matrices as arrays; the dialog asks
// before it replaces a file. Errors reach the event
// loop's display, as the main window's saves do.
void SolutionWindow::SaveClick() {
  QFileDialog dialog(this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QString::fromUtf8("Tekst (*.txt)"), QString::fromUtf8("Strona HTML (*.html)"),
                         QString::fromUtf8("Dokument LaTeX (*.tex)")});
  // A name typed without its ending gets the chosen kind's.
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.html"))  ? QStringLiteral("html")
                            : filter.contains(QStringLiteral("*.tex")) ? QStringLiteral("tex")
                                                                        : QStringLiteral("txt"));
  });
  dialog.selectFile(QStringLiteral("raport.txt"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
      path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive)) {
    WriteWholeFile(path, ("<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                          windowTitle().toHtmlEscaped() + "</title>\n<style>" + QString::fromUtf8(kReportStyle) +
                          " body { font-family: sans-serif; }</style>\n</head>\n<body>\n" +
                          Text(Whole(false).Html()) + "</body>\n</html>\n")
                             .toUtf8());
  } else if (path.endsWith(QStringLiteral(".tex"), Qt::CaseInsensitive)) {
    WriteWholeFile(path, Text(Whole(false).Latex(windowTitle().toStdString())).toUtf8());
  } else {
    WriteWholeFile(path, WholeText().toUtf8());
  }
}

// The text as shown, through Qt's print dialog (a printer, or a PDF file).
void SolutionWindow::PrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) Report->print(&printer);
}
