// The Compute command ("Oblicz"): the live cells into a matrix, the solve, and
// one result line per unknown.
#include <QMessageBox>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "command_support.h"
#include "grid_history.h"
#include "solution_window.h"
#include "solver/errors.h"
#include "solver/messages.h"
#include "solver/number_text.h"
#include "solver/solve_system.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

std::string_view View(const QByteArray& text) {
  return {text.constData(), static_cast<size_t>(text.size())};
}

}  // namespace

void TForm1::Button1Click(QObject*) {
  const int n = UnknownCount;
  const SystemArrays arrays = AllocSystemArrays(n);
  if (!arrays) {
    ShowMessage(QString::fromUtf8(kNoMemoryMessage), QString::fromUtf8("Błąd"), Icon::Error);
    return;
  }

  std::optional<BusyCursor> busy(std::in_place);
  DiagonalProduct = 1.0L;
  Memo1->clear();

  // The cells are taken column by column, top to bottom: a cell that holds no
  // number becomes "0", and a number beyond the double range ends the command
  // at its cell (EOverflow) with the cells before it already rewritten.
  // Step 1 converts every live cell row by row, as the grid stores them, and
  // changes nothing; step 2 then applies the outcomes in the column order.
  Extended** a = arrays.matrix.get();
  enum : uint8_t { kNoNumber, kNumber, kBeyondDouble };
  const auto width = static_cast<size_t>(n + 1);
  std::vector<uint8_t> kind(static_cast<size_t>(n) * width, kNoNumber);
  // The texts it reads, as it leaves them, for the step-by-step window.
  auto computed = std::make_shared<ComputedSystem>(n, DecimalSeparator());
  for (int r = 1; r <= n; ++r) {
    std::fill(a[r - 1], a[r - 1] + n + 1, 0.0L);
    StringGrid1->ForEachCellInRow(r, [&](int c, std::string_view text) {
      if (c < 1 || c > n + 1) return;
      Extended& value = a[r - 1][c - 1];
      uint8_t& k = kind[static_cast<size_t>(r - 1) * width + static_cast<size_t>(c - 1)];
      try {
        k = TakeNumber(text, value) ? kNumber : kNoNumber;
      } catch (const EOverflow&) {
        k = kBeyondDouble;
      }
      if (k == kNumber) computed->texts.Put(c - 1, text);
    });
    computed->texts.EndRow();
  }
  {
    // The rewrite of non-numbers to "0" is a step of the history.
    GridHistory::Step step(History(), QString::fromUtf8("Oblicz"));
    GridUpdate update(StringGrid1);
    for (int c = 1; c <= n + 1; ++c) {
      for (int r = 1; r <= n; ++r) {
        const uint8_t k = kind[static_cast<size_t>(r - 1) * width + static_cast<size_t>(c - 1)];
        if (k == kBeyondDouble) throw EOverflow();
        if (k == kNoNumber) StringGrid1->SetCell(c, r, "0");
      }
    }
  }
  KeepComputedSystem(computed, a);

  const SolveOutcome outcome =
      SolveSystem(n, a, arrays.vector.get(), DiagonalProduct, [this, &computed](int unknown, Extended value) {
        Memo1->appendPlainText(QString::fromStdString(FormatResultLine(unknown, value)));
        computed->answer.Deliver(value);
      });
  computed->answer.outcome =
      outcome == SolveOutcome::Solved ? ProgramAnswer::Outcome::Solved : ProgramAnswer::Outcome::Singular;
  busy.reset();
  if (outcome == SolveOutcome::Singular) {
    ShowMessage(QString::fromUtf8(kSingularMessage), QStringLiteral("Informacja"), Icon::Warning);
  }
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
