// The data-file, result-file and clipboard commands.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <optional>
#include <vector>

#include "command_support.h"
#include "solver/data_file.h"
#include "solver/messages.h"
#include "solver/number_text.h"
#include "solver/system_texts.h"
#include "string_grid.h"
#include "system_document.h"
#include "tform1.h"

namespace {

// The result list's text as it is saved and copied: every line followed by
// CR LF; an empty list is an empty text.
QByteArray ResultText(const QPlainTextEdit* memo) {
  const QTextDocument* document = memo->document();
  if (document->isEmpty()) return {};
  QByteArray text;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    text += block.text().toUtf8();
    text += "\r\n";
  }
  return text;
}

}  // namespace

void TForm1::Wczytajdanedoukadurwna1Click(QObject* Sender) {
  std::optional<QString> path = RunFileDialog(OpenDialog1, FileFolder);
  if (!path) return;
  // The default extension applies only when no file of the name as typed
  // exists: "dane" opens dane when there is one, else dane.txt.
  if (QFileInfo(*path).suffix().isEmpty() && !QFileInfo::exists(*path) &&
      QFileInfo::exists(*path + QStringLiteral(".txt")))
    *path += QStringLiteral(".txt");
  LoadDataFile(Sender, *path);
}

void TForm1::LoadDataFile(QObject* Sender, const QString& path) {
  std::optional<BusyCursor> busy(std::in_place);
  // The file read, counted, split and taken by the rule, or nothing when it
  // does not fit in the memory left: that is the file's fault, not the
  // arrays'.
  std::optional<SystemTexts> texts;
  try {
    std::string bytes = ReadWholeFile(QFile::encodeName(path).toStdString());
    // Counted before the lines are stored: a count no n allows is refused
    // without a line table, and the bytes are given back before the box shows
    // (it may stay open a long while). Every other refusal throws, which frees
    // them before the error boundary's box.
    const int n = UnknownsForLineCount(CountDataLines(bytes));
    if (n == 0) {
      std::string().swap(bytes);
      busy.reset();
      ShowMessage(QString::fromUtf8(kWrongLineCountMessage), QStringLiteral("Informacja"), Icon::Warning);
      return;
    }
    // Every line is taken by the rule before anything changes, so a number
    // beyond the double range (EOverflow) leaves n, the scroll bar and the
    // grid as they were instead of half-loaded.
    texts.emplace(SystemTexts::FromLines(SplitDataLines(bytes), n, DecimalSeparator()));
  } catch (const std::bad_alloc&) {
    busy.reset();
    ShowMessage(QString::fromUtf8("Plik „%1” jest za duży, by go wczytać: zabrakło pamięci.")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                QString::fromUtf8("Błąd"), Icon::Error);
    return;
  }

  // One step: a different position resizes the grid through the change
  // event; the sizing then runs once more directly, whatever the position
  // was; then the texts.
  const int n = texts->Unknowns();
  SystemDocument::Change step(*Document, QString::fromUtf8("Wczytaj dane"));
  ScrollBar1->setValue(n);
  ScrollBar1Change(Sender);
  Document->WriteSystem(*texts);
  FileFolder = QFileInfo(path).absolutePath();
}

void TForm1::Zapiszdaneukadurwna1Click(QObject*) {
  const std::optional<QString> path = RunFileDialog(SaveDialog1, FileFolder);
  if (!path) return;

  BusyCursor busy;
  const int n = UnknownCount();
  QByteArray bytes;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) {
      const std::string_view text = Document->Text(c, r);
      bytes.append(text.data(), static_cast<qsizetype>(text.size()));
      bytes += "\r\n";
    }
  }
  WriteWholeFile(*path, bytes);
  FileFolder = QFileInfo(*path).absolutePath();
}

void TForm1::Doschowka1Click(QObject*) {
  Memo1->selectAll();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(ResultText(Memo1)));
}

void TForm1::Zapiszwynik1Click(QObject*) {
  const std::optional<QString> path = RunFileDialog(SaveDialog1, FileFolder);
  if (!path) return;
  // The dialog offers the name last saved, often the system's own data file:
  // the results replace no file without the user's word.
  if (QFileInfo::exists(*path) && !AskToReplace(*path)) return;
  WriteWholeFile(*path, ResultText(Memo1));
  FileFolder = QFileInfo(*path).absolutePath();
}

bool TForm1::AskToReplace(const QString& path) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8("Zapisz wynik"),
                  QString::fromUtf8("Plik „%1” już istnieje.\nCzy zastąpić go wynikami?")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                  QMessageBox::NoButton, this);
  QPushButton* replace = box.addButton(QString::fromUtf8("Zastąp"), QMessageBox::AcceptRole);
  box.setDefaultButton(box.addButton(QString::fromUtf8("Anuluj"), QMessageBox::RejectRole));
  box.exec();
  return box.clickedButton() == replace;
}

void TForm1::OpenDataFileAtStart(const QString& path) {
  QMetaObject::invokeMethod(this, TApplication::Guarded([this, path] { LoadDataFile(this, path); }),
                            Qt::QueuedConnection);
}
