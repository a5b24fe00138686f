// The Compute command ("Oblicz"): the live cells into a matrix, the solve, and
// one result line per unknown.
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "command_support.h"
#include "grid_model.h"
#include "solution_window.h"
#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/number_text.h"
#include "solver/system_answer.h"
#include "string_grid.h"
#include "system_document.h"
#include "tform1.h"

namespace {

std::string_view View(const QByteArray& text) {
  return {text.constData(), static_cast<size_t>(text.size())};
}

}  // namespace

namespace {

// The live cells, columns 1..n + 1 of rows 1..n, as the rows of a system.
class LiveRows : public CellRows {
 public:
  LiveRows(const CellStore& cells, int n) : cells_(cells), n_(n) {}
  void ReadRows(int from, int to, RowCells& cells) const override {
    for (int row = from; row < to; ++row) {
      cells_.ForEachInRow(row + 1, [&](int c, std::string_view text) {
        if (c >= 1 && c <= n_ + 1) cells.Take(c - 1, text);
      });
      cells.EndRow();
    }
  }

 private:
  const CellStore& cells_;
  int n_;
};

}  // namespace

void TForm1::Button1Click(QObject*) {
  const int n = UnknownCount();
  std::optional<BusyCursor> busy(std::in_place);

  AnswerHooks hooks;
  // Once every cell is read: the cells that hold no number become "0", column
  // by column and top to bottom, and a number beyond the double range ends
  // the command at its cell (EOverflow) with the cells before it rewritten.
  hooks.read = [&](const SystemAnswer& read) {
    DiagonalProduct = 1.0L;
    Memo1->clear();
    ZeroNote->clear();
    // The rewrite is a step of the history.
    SystemDocument::Change step(*Document, QString::fromUtf8("Oblicz"));
    const auto width = static_cast<size_t>(n + 1);
    int firstCol = 0, firstRow = 0;
    for (int c = 1; c <= n + 1; ++c) {
      for (int r = 1; r <= n; ++r) {
        const CellKind kind = read.cells[static_cast<size_t>(r - 1) * width + static_cast<size_t>(c - 1)];
        if (kind == CellKind::kBeyondDouble) {
          Document->KeepComputeFailure("Ostatnie obliczenie nie powiodło się (Floating point overflow): w kolumnie " +
                                       FormatInteger(c) + ", wierszu " + FormatInteger(r) +
                                       " jest liczba spoza zakresu, więc układu nie wczytano.");
          throw EOverflow();
        }
        if (kind == CellKind::kNotNumber) {
          if (firstCol == 0) std::tie(firstCol, firstRow) = std::pair(c, r);
          Document->SetText(c, r, kNotNumberText);
        }
      }
    }
    if (read.notNumbers > 0)
      ZeroNote->setText(QString::fromUtf8("Komórki liczone jako 0 (puste lub nie będące liczbą): %1; pierwsza "
                                          "w kolumnie %2, w równaniu (%3).")
                            .arg(read.notNumbers)
                            .arg(firstCol <= n ? QStringLiteral("x(%1)").arg(firstCol) : QStringLiteral("="))
                            .arg(firstRow));
    return true;
  };
  // Each unknown's line as it comes. Nothing is drawn while the command runs,
  // so the lines go into the list together when the solve ends, however it
  // ends: one layout of the list instead of one per line.
  std::string lines;
  hooks.deliver = [&lines](int unknown, std::string_view shown) {
    lines += lines.empty() ? "" : "\n";
    lines += FormatResultLine(unknown, shown);
  };
  struct ShowLines {
    QPlainTextEdit* list;
    const std::string& lines;
    ~ShowLines() {
      if (!lines.empty()) list->appendPlainText(QString::fromStdString(lines));
    }
  };
  std::shared_ptr<const SystemAnswer> computed;
  {
    const ShowLines show{Memo1, lines};
    computed = std::make_shared<const SystemAnswer>(
        AnswerSystem(n, DecimalSeparator(), LiveRows(Document->Model()->Store(), n), hooks));
  }
  busy.reset();

  using Outcome = ProgramAnswer::Outcome;
  if (computed->answer.outcome == Outcome::kNoMemory) {
    ShowMessage(QString::fromUtf8(kNoMemoryMessage), QString::fromUtf8("Błąd"), Icon::Error);
    return;
  }
  DiagonalProduct = computed->product;
  Document->KeepComputed(computed);
  if (computed->answer.outcome == Outcome::kOverflow) throw EOverflow();
  if (computed->answer.outcome == Outcome::kSingular)
    ShowMessage(QString::fromUtf8(kSingularMessage), QStringLiteral("Informacja"), Icon::Warning);
}

void TForm1::ComputeKeyPress(QObject* Sender) {
  // A text still in the cell editor counts, as it does when the button is
  // clicked and the focus leaving the grid closes the editor.
  StringGrid1->CommitAndCloseEditor();
  Button1Click(Sender);
}

bool TForm1::IsNumber(const QByteArray& text) { return ::IsNumber(View(text)); }

void TForm1::ShowMessage(const QString& text, const QString& caption, Icon icon) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                  QMessageBox::Ok, this);
  box.exec();
}
