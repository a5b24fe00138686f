/*
 * Turns the solver's recorded elimination, the exact rational solution and the accuracy check into
 * ReportBlocks of Polish text and tables. StepsText replays a SolveRecord: it starts from the
 * initial matrix and applies each PivotStep's row swap and changed rows, so it can show the matrix
 * after every step, then prints back substitution from the recorded BackSteps. ExactStepsText runs
 * the same partial-pivoting elimination again, in FLINT fractions, starting from the integer rows
 * scaled back by their powers of ten. BuildExactReport joins the exact part together: it first
 * checks how long the typed numbers' integers would become, then solves, enters the Checking stage
 * and computes the determinant once. It then renders the exact answer in both whole and shortened
 * form, followed by the accuracy text.
 */
#include "exact/report_text.h"

#include <flint/flint.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "exact/decimal_text.h"
#include "exact/exact_format.h"
#include "exact/report_blocks.h"
#include "solver/number_text.h"

namespace {

// Rows are shown 1-based, so Row(0) is "w1".
std::string Row(int r) { return std::string("w").append(FormatInteger(r + 1)); }
// Unknown prints its argument with no offset. Callers pass 1-based numbers, which is why
// ExactStepsText passes r + 1.
std::string Unknown(int u) { return std::string("x[").append(FormatInteger(u)).append("]"); }

// A value after an operator, in brackets when negative: "· (-2.5)".
std::string Operand(Extended v) {
  const std::string s = FormatNumber(v);
  // Only a leading minus adds brackets: "-2.5" becomes "(-2.5)" while "2.5" stays bare.
  return s[0] == '-' ? "(" + s + ")" : s;
}

// Rows of cells, right-aligned, "|" before the right-hand side.
ReportTable Table(std::vector<std::string> labels, std::vector<std::vector<std::string>> rows,
                  const std::string& indent, std::string marks = {}) {
  // Every table built here uses the matrix style. Empty marks mean that no row is marked.
  return {ReportTable::Style::kMatrix, indent, std::move(marks), std::move(labels), std::move(rows)};
}

std::vector<std::string> Formatted(const std::vector<Extended>& values) {
  std::vector<std::string> cells;
  for (Extended v : values) cells.push_back(FormatNumber(v));
  return cells;
}

// The matrix as a table, its rows marked (one character a row) when marks
// are given.
ReportTable MatrixTable(const std::vector<Extended>& m, int n, const std::string& indent,
                        const std::string& marks = {}) {
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> rows;
  // The matrix is stored row-major with n + 1 columns, the last being the right-hand side. For n =
  // 3, row 1 starts at index 4.
  const auto width = static_cast<size_t>(n + 1);
  for (int r = 0; r < n; ++r) {
    labels.push_back(Row(r));
    const auto first = m.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(r) * width);
    rows.push_back(Formatted(std::vector<Extended>(first, first + static_cast<std::ptrdiff_t>(width))));
  }
  return Table(std::move(labels), std::move(rows), indent, marks);
}

// Pivot magnitudes as the solver compares them: rounded to doubles, unless
// beyond the double's range, where the Extended magnitudes count.
bool SameMagnitude(Extended a, Extended b) {
  // Two long doubles that differ only beyond double precision round to the same double and so
  // count as equal here. The extended values are compared directly only when rounding one of them
  // overflows to infinity.
  const double da = std::fabs(static_cast<double>(a)), db = std::fabs(static_cast<double>(b));
  if (std::isinf(da) || std::isinf(db)) return fabsl(a) == fabsl(b);
  return da == db;
}

// One wording for overflow, shared by the row-operation lines and the back-substitution lines.
constexpr const char* kOverflow = "przekroczenie zakresu liczb (Floating point overflow): obliczenie przerwane";

// Writes one pivot step. It lists the candidate magnitudes from the diagonal row down, the chosen
// pivot and any tie, the row swap, then each row operation with the row's values after it. Text
// collects in a string and is flushed as lines before each table, so prose and tables come out in
// order.
void PivotStepText(ReportBlocks& report, const PivotStep& step) {
  const int k = step.column;
  report.Subheading("Krok " + FormatInteger(k + 1) + ": kolumna " + FormatInteger(k + 1));
  // The pivot: the candidates' magnitudes, the winner, ties.
  std::string text = "  Moduły w kolumnie " + FormatInteger(k + 1) + " od wiersza " + Row(k) + " w dół:";
  // Under a decimal comma the items are kept apart by semicolons.
  const char* const between = DecimalSeparator() == ',' ? "; " : ", ";
  // Candidate i belongs to row k + i, because the candidates start at the diagonal.
  for (size_t i = 0; i < step.candidates.size(); ++i)
    text += (i ? between : " ") + Row(k + static_cast<int>(i)) + " " + FormatNumber(fabsl(step.candidates[i]));
  text += ".\n";
  // pivotRow is an absolute row index, so its candidate sits at pivotRow - k. For example, k = 1
  // and pivotRow = 3 pick candidates[2].
  const Extended chosen = step.candidates[static_cast<size_t>(step.pivotRow - k)];
  if (step.candidates.size() == 1) {
    text += "  Element główny: " + FormatNumber(chosen) + " w wierszu " + Row(k) + " (nie ma wierszy poniżej).\n";
  } else {
    text += "  Największy moduł ma " + Row(step.pivotRow) + ": element główny " + FormatNumber(chosen) + ".";
    // A tie is any other candidate whose magnitude equals the chosen one's under SameMagnitude.
    // The chosen row is then the earlier one, which is what the added sentence states.
    bool tie = false;
    for (size_t i = 0; i < step.candidates.size(); ++i)
      tie |= k + static_cast<int>(i) != step.pivotRow && SameMagnitude(step.candidates[i], chosen);
    if (tie) text += " Przy równych modułach wygrywa wcześniejszy wiersz.";
    text += "\n";
  }
  if (step.pivotRow != k) text += "  Zamiana wierszy " + Row(k) + " i " + Row(step.pivotRow) + ".\n";
  // A zero pivot is only noted here. The operations that follow are still listed as recorded.
  if (step.pivot == 0.0L) text += "  Element główny jest zerem: układ nie będzie miał jednego wyniku.\n";

  // The row operations, each with its row afterwards.
  for (const RowOperation& op : step.operations) {
    // A skipped row already had zero in column k, so it gets a note and no operation.
    if (op.skipped) {
      text += "  " + Row(op.row) + ": w kolumnie " + FormatInteger(k + 1) + " stoi zero, wiersz bez zmian.\n";
      continue;
    }
    // The row is divided by the recorded divisor and multiplied by the pivot, and then the pivot
    // row is subtracted.
    text += "  " + Row(op.row) + " := (" + Row(op.row) + " / " + Operand(op.divisor) + ") · " + Operand(step.pivot) +
            " - " + Row(k) + "\n";
    // An overflowing operation has no row to show. Only the failing column is written (1-based),
    // and no table follows.
    if (op.overflowColumn >= 0) {
      text += "    w kolumnie " + FormatInteger(op.overflowColumn + 1) + ": " + kOverflow + ".\n";
      continue;
    }
    // Pending text goes out before the table and is then cleared, so it is not written twice.
    report.Lines(text).Table(Table({"  " + Row(op.row) + " ="}, {Formatted(op.after)}, "  "));
    text.clear();
  }
  // Flushes whatever came after the last table, including lines for skipped and overflowed rows.
  report.Lines(text);
}

// Renders one back-substitution line from the reduced matrix. known holds the earlier back steps
// in order, last unknown first, so known[j] multiplies the coefficient in column n - 1 - j. For
// example, with n = 3 and two known values, the sum is a(r,3) - a(r,2)·known[0] - a(r,1)·known[1].
std::string BackStepText(const BackStep& b, const std::vector<Extended>& reduced, int n,
                         const std::vector<BackStep>& known) {
  const auto width = static_cast<size_t>(n + 1);
  auto a = [&](int r, int c) { return reduced[static_cast<size_t>(r) * width + static_cast<size_t>(c)]; };
  const int r = b.row;
  std::string text = "  " + Unknown(b.unknown) + " = ";
  std::string sum = FormatNumber(a(r, n));
  for (size_t j = 0; j < known.size(); ++j)
    sum += " - " + Operand(a(r, n - 1 - static_cast<int>(j))) + " · " + Operand(known[j].value);
  // The first back step has nothing to subtract, so the right-hand side is divided directly, with
  // no brackets and no intermediate numerator.
  if (known.empty()) {
    text += sum + " / " + Operand(a(r, r));
  } else {
    text += "(" + sum + ") / " + Operand(a(r, r)) + " = " + FormatNumber(b.numerator) + " / " + Operand(a(r, r));
  }
  // An overflowed step shows the overflow message instead of a value.
  text += b.overflowed ? std::string(": ") + kOverflow + ".\n" : " = " + FormatNumber(b.value) + "\n";
  return text;
}

}  // namespace

// Shows the system as the last computation read it: one labelled row per equation, with n + 1
// texts each. Past kMaxRecordedUnknowns, only the system's size is given.
ReportBlocks SystemText(const SystemTexts& texts) {
  const int n = texts.Unknowns();
  ReportBlocks report;
  report.Heading("Układ równań");
  if (n > kMaxRecordedUnknowns) {
    return report.Lines("Układ " + FormatInteger(n) + " równań z " + FormatInteger(n) +
                        " niewiadomymi, tak jak odczytało go ostatnie obliczenie.\n");
  }
  report.Lines("Tak jak odczytało go ostatnie obliczenie (współczynniki | prawa strona):\n");
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < n; ++r) {
    labels.push_back(std::string("(").append(FormatInteger(r + 1)).append(")"));
    std::vector<std::string> row;
    for (int c = 0; c <= n; ++c) row.emplace_back(texts.Text(r, c));
    rows.push_back(std::move(row));
  }
  return report.Table(Table(std::move(labels), std::move(rows), "  "));
}

// Replays the recorded elimination. The matrix after each step is not recorded but rebuilt here:
// starting from record.initial, each step's row swap is applied, and then each changed row's after
// values are copied in.
ReportBlocks StepsText(const SolveRecord& record) {
  const int n = record.n;
  ReportBlocks report;
  report.Heading("Kroki eliminacji");
  report.Paragraph("Wartości to te, które program obliczył w rozszerzonej precyzji, zapisane tak jak\n"
          "w wynikach. Element główny to element o największym module w kolumnie (moduły\n"
          "porównywane po zaokrągleniu do podwójnej precyzji). Każdy wiersz poniżej dzieli się\n"
          "przez jego element w tej kolumnie, mnoży przez element główny i odejmuje wiersz główny,\n"
          "od prawej strony do kolumny elementu głównego.\n\n");
  report.Lines("Macierz układu:\n").Table(MatrixTable(record.initial, n, "  ")).Lines("\n");
  // After each step the whole matrix, followed from the rows the step
  // changed: ">" marks the pivot row, "*" the rows it changed.
  std::vector<Extended> matrix = record.initial;
  const auto width = static_cast<size_t>(n + 1);
  bool whole = true;  // no result of the elimination has overflowed
  for (const PivotStep& step : record.steps) {
    PivotStepText(report, step);
    const int k = step.column;
    // Swapping the whole rows repeats the pivot swap, so op.row indices and after values land on
    // the right rows of the rebuilt matrix.
    if (step.pivotRow != k)
      std::swap_ranges(matrix.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k) * width),
                       matrix.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k + 1) * width),
                       matrix.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(step.pivotRow) * width));
    // One mark per row: blank by default, '>' for the pivot row k, and '*' for each row actually
    // changed. Skipped rows stay blank.
    std::string marks(static_cast<size_t>(n), ' ');
    marks[static_cast<size_t>(k)] = '>';
    for (const RowOperation& op : step.operations) {
      if (op.skipped) continue;
      // Once any row operation overflows, whole stays false for the rest of the loop, so no later
      // intermediate matrix is shown.
      if (op.overflowColumn >= 0) whole = false;
      marks[static_cast<size_t>(op.row)] = '*';
      std::copy(op.after.begin(), op.after.end(),
                matrix.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(op.row) * width));
    }
    // No intermediate matrix follows the last column's step, because the reduced matrix is printed
    // right after the loop.
    if (whole && step.column + 1 < n)
      report.Lines("  Macierz po kroku " + FormatInteger(k + 1) + " (> wiersz główny, * wiersze zmienione):\n")
          .Table(MatrixTable(matrix, n, "  ", marks));
    report.Lines("\n");
  }
  // When overflow ended the run before any back step, the report stops after the elimination
  // steps.
  if (record.outcome == RecordedOutcome::Overflow && record.back.empty()) return report;

  report.Lines("Macierz po eliminacji:\n").Table(MatrixTable(record.reduced, n, "  ")).Lines("\n");
  if (record.outcome == RecordedOutcome::Singular) {
    int zero = 0;
    while (record.reduced[static_cast<size_t>(zero) * static_cast<size_t>(n + 2)] != 0.0L) ++zero;
    return report.Lines("Na przekątnej stoi zero (w wierszu " + Row(zero) +
                        "): rząd układu nie jest równy liczbie niewiadomych, program nie podaje wyniku.\n");
  }
  report.Lines("Podstawianie wstecz, od ostatniej niewiadomej:\n");
  std::vector<BackStep> known;
  // Each back-substitution line sees only the steps before it. The current step is added to known
  // after it has been printed.
  for (const BackStep& b : record.back) {
    report.Lines(BackStepText(b, record.reduced, n, known));
    known.push_back(b);
  }
  return report;
}

namespace {

// The matrix of fractions as a table, marks as in StepsText.
ReportTable FractionMatrixTable(const RationalMatrix& m, int n, const std::string& marks = {}) {
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < n; ++r) {
    labels.push_back(Row(r));
    std::vector<std::string> row;
    for (int c = 0; c <= n; ++c) row.push_back(FractionText(m.at(r, c)));
    rows.push_back(std::move(row));
  }
  return Table(std::move(labels), std::move(rows), "  ", marks);
}

// A fraction after an operator, in brackets unless a plain whole number.
std::string FractionOperand(const fmpq* q) {
  const std::string s = FractionText(q);
  // Whole numbers contain neither '-' nor '/', so "3" stays bare while "-3" and "2/5" get
  // brackets.
  return s.find_first_of("-/") == std::string::npos ? s : "(" + s + ")";
}

}  // namespace

// Runs partial-pivoting elimination again in exact fractions, independent of the recorded solver
// run, and prints every step. Unlike StepsText, it subtracts ℓ times the pivot row, with ℓ = a/p.
ReportBlocks ExactStepsText(const ExactSystem& system) {
  const int n = system.Unknowns();
  ReportBlocks report;
  report.Heading("Kroki eliminacji w ułamkach zwykłych");
  report.Paragraph("Ta sama eliminacja z wyborem elementu głównego, tak jak w podręczniku: w każdej kolumnie\n"
          "element główny p o największym module, potem od każdego wiersza poniżej odejmuje się wiersz\n"
          "główny pomnożony przez mnożnik ℓ = a/p (a to element wiersza w tej kolumnie). Liczby są dokładne.\n\n");
  // The rows as typed: the integer rows over their powers of ten.
  RationalMatrix m(n, n + 1);
  Rational scale;
  for (int r = 0; r < n; ++r) {
    // scale becomes ten to the power -Scale(r), which turns the integer row back into the typed
    // values. For example, Scale 2 with integer 125 gives 125/100 = 5/4.
    PowerOfTen(scale.get(), -system.Scale(r));
    for (int c = 0; c <= n; ++c) {
      // Each integer first becomes a fraction over 1, and is then scaled.
      fmpq_set_fmpz_frac(m.at(r, c), system.Rows().at(r, c), Integer(1).get());
      fmpq_mul(m.at(r, c), m.at(r, c), scale.get());
    }
  }
  report.Lines("Macierz układu:\n").Table(FractionMatrixTable(m, n)).Lines("\n");
  Rational magnitude, best, factor, product;
  bool regular = true;
  for (int k = 0; k < n; ++k) {
    report.Subheading("Krok " + FormatInteger(k + 1) + ": kolumna " + FormatInteger(k + 1));
    // Step 1: the pivot, the greatest magnitude from row k down; ties keep
    // the earlier row.
    int p = k;
    // The comparison is a strict >, so the first row among equal magnitudes stays the pivot.
    fmpq_abs(best.get(), m.at(k, k));
    for (int r = k + 1; r < n; ++r) {
      fmpq_abs(magnitude.get(), m.at(r, k));
      if (fmpq_cmp(magnitude.get(), best.get()) > 0) {
        fmpq_set(best.get(), magnitude.get());
        p = r;
      }
    }
    // A column of zeros from row k down has no pivot. regular is cleared and the step is skipped,
    // but later columns are still eliminated, so their steps still appear.
    if (fmpq_is_zero(best.get())) {
      report.Lines("  Od wiersza " + Row(k) + " w dół w kolumnie " + FormatInteger(k + 1) +
                   " stoją same zera: nie ma elementu głównego.\n\n");
      regular = false;
      continue;
    }
    report.Lines("  Element główny p = " + FractionText(m.at(p, k)) + " w wierszu " + Row(p) + ".\n");
    if (p != k) {
      report.Lines("  Zamiana wierszy " + Row(k) + " i " + Row(p) + ".\n");
      // Swaps all n + 1 entries, the right-hand side included.
      for (int c = 0; c <= n; ++c) fmpq_swap(m.at(k, c), m.at(p, c));
    }
    // Step 2: every row below loses its entry in the pivot column.
    std::string marks(static_cast<size_t>(n), ' ');
    marks[static_cast<size_t>(k)] = '>';
    for (int r = k + 1; r < n; ++r) {
      if (fmpq_is_zero(m.at(r, k))) {
        report.Lines("  " + Row(r) + ": w kolumnie " + FormatInteger(k + 1) + " stoi zero, wiersz bez zmian.\n");
        continue;
      }
      // ℓ = a/p. Subtracting ℓ times the pivot row zeroes column k. Columns left of k are already
      // zero in both rows, so the update loop starts at column k.
      fmpq_div(factor.get(), m.at(r, k), m.at(k, k));
      report.Lines("  " + Row(r) + " := " + Row(r) + " - " + FractionOperand(factor.get()) + "·" + Row(k) +
                   "   (ℓ = " + FractionText(m.at(r, k)) + " / " + FractionOperand(m.at(k, k)) + ")\n");
      for (int c = k; c <= n; ++c) {
        fmpq_mul(product.get(), factor.get(), m.at(k, c));
        fmpq_sub(m.at(r, c), m.at(r, c), product.get());
      }
      marks[static_cast<size_t>(r)] = '*';
    }
    if (k + 1 < n)
      report.Lines("  Macierz po kroku " + FormatInteger(k + 1) + " (> wiersz główny, * wiersze zmienione):\n")
          .Table(FractionMatrixTable(m, n, marks));
    report.Lines("\n");
  }
  report.Lines("Macierz po eliminacji:\n").Table(FractionMatrixTable(m, n)).Lines("\n");
  // A missing pivot ends the report after the reduced matrix, with no back substitution.
  if (!regular)
    return report.Lines("Na przekątnej stoi zero: układ nie ma jednego rozwiązania (zob. Rozwiązanie dokładne).\n");
  // Step 3: back substitution, last unknown first.
  report.Lines("Podstawianie wstecz, od ostatniej niewiadomej:\n");
  // x holds the solved unknowns as a one-column matrix, filled from the bottom. Entry r is used by
  // every row above it.
  RationalMatrix x(n, 1);
  Rational sum;
  for (int r = n - 1; r >= 0; --r) {
    fmpq_set(sum.get(), m.at(r, n));
    std::string formula = FractionText(m.at(r, n));
    for (int c = r + 1; c < n; ++c) {
      fmpq_mul(product.get(), m.at(r, c), x.at(c, 0));
      fmpq_sub(sum.get(), sum.get(), product.get());
      formula += " - " + FractionOperand(m.at(r, c)) + "·" + FractionOperand(x.at(c, 0));
    }
    // The diagonal is nonzero here: regular means every column found a nonzero pivot, and
    // elimination only changes rows below the pivot.
    fmpq_div(x.at(r, 0), sum.get(), m.at(r, r));
    // The last unknown's formula has no subtractions, so it gets no brackets.
    report.Lines("  " + Unknown(r + 1) + " = " + (r + 1 < n ? "(" + formula + ")" : formula) + " / " +
                 FractionOperand(m.at(r, r)) + " = " + FractionText(x.at(r, 0)) + "\n");
  }
  return report;
}

// Replaces the steps for a system larger than kMaxRecordedUnknowns, giving both the limit and the
// actual count.
ReportBlocks StepsNotShownText(int n) {
  ReportBlocks report;
  return report.Heading("Kroki eliminacji")
      .Lines("Kroki są pokazywane dla układów do " + FormatInteger(kMaxRecordedUnknowns) + " niewiadomych; ten ma ich " +
             FormatInteger(n) + ".\n");
}

namespace {

// A number of the exact answer: whole, or with its long integers cut short,
// their digit counts noted in `notes`.
std::string Number(const fmpq* q, Length length, std::vector<std::string>& notes) {
  // Whole length skips shortening and adds no notes.
  if (length == Length::Whole) return FractionText(q);
  auto part = [&](const fmpz* z, const char* name) {
    std::string digits = IntegerText(z);
    // The sign is not counted as a digit, so "-12345" has 5 digits.
    const size_t count = digits.size() - (digits[0] == '-' ? 1 : 0);
    // Only parts longer than kShownDigits get a note, with their full digit count and CountText's
    // three word forms.
    if (count > kShownDigits) notes.push_back(std::string(name) + ": " + CountText(static_cast<long>(count), "cyfra", "cyfry", "cyfr"));
    return Shortened(digits);
  };
  std::string text = part(fmpq_numref(q), "licznik");
  // A denominator of one is left out, so whole numbers print without '/'.
  if (!fmpz_is_one(fmpq_denref(q))) text += "/" + part(fmpq_denref(q), "mianownik");
  return text;
}

// Joins the notes as "  [a, b]". No notes give an empty string, so callers can always append the
// result.
std::string Notes(const std::vector<std::string>& notes) {
  if (notes.empty()) return "";
  std::string text = "  [";
  for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
  return text + "]";
}

}  // namespace

// Computes the determinant and hands it to the overload below, or hands null when Determinant
// reports it as not computed. Whether the rank is below n is passed along so that a zero
// determinant can say why.
ReportBlocks DeterminantText(const ExactSystem& system, const ExactSolution& solution, char separator,
                             Length length) {
  Rational det;
  const bool known = Determinant(det.get(), system, solution);
  return DeterminantText(known ? det.get() : nullptr, solution.Rank() < system.Unknowns(), separator, length);
}

// A null det means not computed and gets its own paragraph, and so does zero. Otherwise the
// fraction is shown, followed by its decimal when the denominator is not one.
ReportBlocks DeterminantText(const fmpq* det, bool rankBelowN, char separator, Length length) {
  const std::string intro = "Wyznacznik macierzy współczynników: ";
  ReportBlocks report;
  if (det == nullptr)
    return report.Paragraph(intro + "nie obliczono go (dokładnie liczy się go dla układów do " +
                            FormatInteger(kMaxDeterminantUnknowns) +
                            " niewiadomych;\nprzy większych trwałoby to dłużej niż całe rozwiązanie dokładne).\n");
  if (fmpq_is_zero(det))
    return report.Lines(intro + "det A = 0" + (rankBelowN ? " (rząd mniejszy niż liczba niewiadomych).\n" : ".\n"));
  std::vector<std::string> notes;
  std::string text = intro + "det A = " + Number(det, length, notes);
  if (!fmpz_is_one(fmpq_denref(det))) {
    bool whole = true;
    const std::string decimal = DecimalText(det, kExactDigits, separator, &whole);
    // DecimalText reports through whole whether the decimal is exact, which selects '=' over '≈'.
    // For example, 1/4 with enough digits shows "= 0.25", while 1/3 shows "≈".
    text += (whole ? " = " : " ≈ ") + decimal;
  }
  return report.Lines(text + Notes(notes) + "\n");
}

// Writes the exact answer according to its kind. A unique solution gets each unknown's value, an
// inconsistent system gets its two ranks, and an infinite family gets a general solution in terms
// of the free unknowns. Unknowns are listed from the last down to the first.
ReportBlocks ExactText(const ExactSolution& solution, char separator, Length length) {
  const int n = solution.Unknowns();
  ReportBlocks report;
  report.Heading("Rozwiązanie dokładne");
  report.Lines("Obliczone w arytmetyce wymiernej z liczb takich, jak je wpisano (0" + std::string(1, separator) +
          "1 to dokładnie 1/10).\n");
  switch (solution.Kind()) {
    case Solvability::Unique:
      report.Lines("Układ ma dokładnie jedno rozwiązanie (rząd macierzy: " + FormatInteger(static_cast<int32_t>(n)) + ").\n");
      for (int u = n; u >= 1; --u) {
        std::vector<std::string> notes;
        const fmpq* q = solution.Value(u);
        const std::string fraction = Number(q, length, notes);
        // Integer values need no decimal form.
        if (fmpz_is_one(fmpq_denref(q))) {
          report.Lines(Unknown(u) + " = " + fraction);
        } else {
          bool whole = true;
          const std::string decimal = DecimalText(q, kExactDigits, separator, &whole);
          // A large system's fractions run to thousands of digits: its
          // decimals, which read at a glance, come first there.
          if (n > kMaxRecordedUnknowns)
            report.Lines(Unknown(u) + (whole ? " = " : " ≈ ") + decimal + " = " + fraction);
          else
            report.Lines(Unknown(u) + " = " + fraction + (whole ? " = " : " ≈ ") + decimal);
        }
        report.Lines(Notes(notes) + "\n");
      }
      return report;
    case Solvability::NoSolution:
      return report.Lines(std::string("Układ jest sprzeczny: nie ma żadnego rozwiązania.\n") +
                          "Rząd macierzy współczynników: " + FormatInteger(static_cast<int32_t>(solution.Rank())) +
                          ", rząd macierzy uzupełnionej o prawą stronę: " +
                          FormatInteger(static_cast<int32_t>(solution.AugmentedRank())) + ".\n");
    case Solvability::Infinite:
      // The infinite case falls through to the general solution after the switch.
      break;
  }
  const auto& free = solution.FreeUnknowns();
  report.Lines("Układ ma nieskończenie wiele rozwiązań.\n");
  report.Lines("Rząd macierzy współczynników i macierzy uzupełnionej o prawą stronę: " +
          FormatInteger(static_cast<int32_t>(solution.Rank())) + ", a niewiadomych jest " + FormatInteger(n) + ".\n");
  report.Lines(free.size() == 1 ? "Niewiadoma swobodna (dowolna liczba):" : "Niewiadome swobodne (dowolne liczby):");
  for (size_t f = 0; f < free.size(); ++f) report.Lines((f ? ", " : " ") + Unknown(free[f]));
  report.Lines(".\nRozwiązanie ogólne:\n");
  for (int u = n; u >= 1; --u) {
    if (std::find(free.begin(), free.end(), u) != free.end()) {
      report.Lines(Unknown(u) + " dowolna\n");
      continue;
    }
    std::vector<std::string> notes;
    std::string expression;
    // A zero constant is left out, so the expression may start with a term.
    if (!fmpq_is_zero(solution.Constant(u))) expression = Number(solution.Constant(u), length, notes);
    Rational magnitude;
    for (size_t f = 0; f < free.size(); ++f) {
      const fmpq* c = solution.Coefficient(u, f);
      if (fmpq_is_zero(c)) continue;
      fmpq_abs(magnitude.get(), c);
      // A coefficient of magnitude one drops its factor, and the sign is added separately. For
      // example, coefficients -1 and 2 for x[3] and x[4], with a zero constant, give "-x[3] +
      // 2·x[4]".
      const std::string term = (fmpq_is_one(magnitude.get()) ? "" : Number(magnitude.get(), length, notes) + "·") +
                               Unknown(free[f]);
      if (expression.empty()) {
        expression = (fmpq_sgn(c) < 0 ? "-" : "") + term;
      } else {
        expression += (fmpq_sgn(c) < 0 ? " - " : " + ") + term;
      }
    }
    // A zero constant together with all-zero coefficients leaves the expression empty, which is
    // printed as 0.
    report.Lines(Unknown(u) + " = " + (expression.empty() ? "0" : expression) + Notes(notes) + "\n");
  }
  return report;
}

namespace {

// Picks one sentence, trying these cases in order: all shown digits are correct; at most three are
// lost; the answer is correct within three digits relative to its largest unknown; otherwise
// digits are lost. The system is blamed for lost digits only when illConditioned is set.
std::string DigitsSentence(const AccuracyReport& r) {
  const std::string where = Unknown(r.fewestDigitsUnknown);
  const std::string k = FormatInteger(r.fewestDigits);
  if (r.fewestDigits >= kResultDigits)
    return "Wszystkie pokazane cyfry są poprawne: każda niewiadoma zgadza się z wartością dokładną na " +
           FormatInteger(kResultDigits) + " cyfrach znaczących.";
  // A well-conditioned system keeps all 15 (the extended format carries about
  // 19); losing more than three means the system amplifies rounding errors.
  if (r.fewestDigits >= kResultDigits - 3)
    return "Poprawnych jest co najmniej " + k + " z " + FormatInteger(kResultDigits) +
           " pokazanych cyfr znaczących (najmniej w " + where + "); ostatnie cyfry zaburzyły błędy zaokrągleń.";
  // Unless the answer as a whole keeps them: an unknown far smaller than the
  // largest one loses its own digits to rounding errors of the largest one's
  // size, which says nothing about the system.
  if (r.wholeDigits >= kResultDigits - 3)
    return "Wynik jest dokładny w skali największej niewiadomej: poprawnych jest " + FormatInteger(r.wholeDigits) +
           " z " + FormatInteger(kResultDigits) + " cyfr liczonych względem niej. Mniej poprawnych cyfr (" + k +
           ") ma " + where +
           ", bo jest bardzo mała w porównaniu z innymi, a jej cyfry liczy się względem niej samej; "
           "nie świadczy to o złym uwarunkowaniu układu.";
  // The system is blamed only when its condition number is known to be large;
  // otherwise the lost digits are reported as they are.
  if (r.illConditioned) {
    // A fewestDigits below one means not a single digit is correct, which gets its own wording.
    if (r.fewestDigits >= 1)
      return "Układ jest źle uwarunkowany: poprawnych jest tylko " + k + " z " + FormatInteger(kResultDigits) +
             " pokazanych cyfr znaczących (najmniej w " + where + "); pozostałym cyfrom nie można ufać.";
    return "Układ jest tak źle uwarunkowany, że wynik programu nie ma ani jednej poprawnej cyfry (" + where + ").";
  }
  if (r.fewestDigits >= 1)
    return "Poprawnych jest tylko " + k + " z " + FormatInteger(kResultDigits) +
           " pokazanych cyfr znaczących (najmniej w " + where + "); pozostałym cyfrom nie można ufać.";
  return "Wynik programu nie ma ani jednej poprawnej cyfry (" + where + ").";
}

std::string ConditionSentence(const AccuracyReport& r) {
  // An empty bound means no condition estimate was made.
  if (r.conditionAtLeast.empty())
    return "Wskaźnika uwarunkowania nie oszacowano: 80-bitowe wartości programu są dokładne.";
  return "Wskaźnik uwarunkowania κ₁(A) = ‖A‖₁·‖A⁻¹‖₁ wynosi co najmniej ≈ " + r.conditionAtLeast +
         " (oszacowanie z dołu,\nobliczone dokładnie z błędu i reszty 80-bitowych wartości programu): tyle razy "
         "układ może wzmocnić\nwzględne błędy danych i zaokrągleń.";
}

}  // namespace

// Builds the accuracy section from a finished check. A singular outcome returns a single
// paragraph. Otherwise the overflow note, the per-unknown table and the residuals follow in that
// order, and then, for a solved system with a unique solution, the condition and digits sentences.
ReportBlocks AccuracyText(const AccuracyReport& r) {
  using Outcome = ProgramAnswer::Outcome;
  ReportBlocks report;
  report.Heading("Dokładność wyniku programu");
  const bool unique = r.exactKind == Solvability::Unique;
  if (r.outcome == Outcome::kSingular) {
    return report.Paragraph(unique ? "Program nie podał wyniku, bo po eliminacji na przekątnej stanęło zero, choć "
                                     "układ ma\ndokładnie jedno rozwiązanie: to zero powstało z błędów zaokrągleń.\n"
                                   : "Program słusznie nie podał wyniku: układ nie ma jednego rozwiązania.\n");
  }
  if (r.outcome == Outcome::kOverflow)
    report.Paragraph("Program przerwał obliczenie: przekroczenie zakresu liczb (Floating point overflow).\nPodał " +
                     FormatInteger(static_cast<int32_t>(r.unknowns.size())) + " z " + FormatInteger(r.n) +
                     " niewiadomych.\n");
  if (!r.unknowns.empty()) {
    std::vector<std::string> labels{"niewiadoma"};
    // The header is the table's first row, with "niewiadoma" as its label, so the table has one
    // row more than there are checked unknowns.
    std::vector<std::vector<std::string>> rows{{"wynik programu", "wartość dokładna", "poprawne cyfry"}};
    for (const UnknownCheck& u : r.unknowns) {
      labels.push_back(Unknown(u.unknown));
      // A negative correctDigits puts "-" in both the exact-value column and the digits column.
      rows.push_back({u.shown, u.correctDigits < 0 ? "-" : (u.exactIsWhole ? "" : "≈ ") + u.exact,
                      u.correctDigits < 0 ? "-" : FormatInteger(u.correctDigits)});
    }
    // Left-aligned columns read better here than the matrices' right-aligned ones.
    report.Table({ReportTable::Style::kColumns, "", "", std::move(labels), std::move(rows)});
  }
  if (r.hasResidual) {
    auto residual = [](const std::string& value, bool exact, int equation) {
      // The residual arrives as text. Exactly "0" gets the sentence that every equation holds; any
      // other value names the equation where the residual is largest.
      return value == "0" ? std::string("0 (wynik spełnia każde równanie dokładnie).\n")
                          : (exact ? "" : "≈ ") + value + " (w równaniu " + FormatInteger(equation) + ").\n";
    };
    report.Lines("Największa reszta |Ax - b| wyniku programu, obliczona dokładnie: " +
                 residual(r.largestResidual, r.residualExact, r.residualEquation));
    report.Lines("Ta sama reszta dla wewnętrznych, 80-bitowych wartości programu: " +
                 residual(r.internalResidual, r.internalResidualExact, r.internalResidualEquation));
  }
  // Without a unique exact solution there is nothing to compare the result against, so the section
  // ends here.
  if (!unique) {
    if (r.outcome == Outcome::kSolved)
      report.Paragraph("Układ nie ma jednego rozwiązania, a program podał wynik tylko dlatego, że błędy zaokrągleń\n"
                       "ukryły osobliwość: tego wyniku nie da się porównać z wartością dokładną.\n");
    return report;
  }
  if (r.outcome == Outcome::kSolved) report.Paragraph(ConditionSentence(r) + "\n").Paragraph(DigitsSentence(r) + "\n");
  return report;
}

namespace {

// The exact part's work grows with the length of the integers it solves with.
// Each row is multiplied by the power of ten that clears its decimals, so one
// long decimal makes every number of its row that long. These bound the
// digits of one such integer and of all of them together; beyond either the
// exact part is not attempted (a number of a million digits took minutes).
constexpr size_t kMostDigitsOfOne = 100'000;
constexpr size_t kMostDigitsInAll = 20'000'000;

// Why the exact part is not attempted for these texts, or nothing.
std::optional<std::string> TooLongToSolveExactly(const SystemTexts& texts) {
  const int n = texts.Unknowns();
  size_t all = 0, longest = 0;
  int longestRow = 0, longestCol = 0;
  std::vector<std::optional<Decimal>> row(static_cast<size_t>(n) + 1);
  for (int r = 0; r < n; ++r) {
    long scale = 0;
    int scaleCol = 0;  // the number with the most decimals, which sets the row's power of ten
    for (int c = 0; c <= n; ++c) {
      auto& d = row[static_cast<size_t>(c)];
      d = ReadDecimal(texts.Text(r, c), texts.Separator());
      // Only numbers with digits count. The row's scale is the largest count of decimals in it,
      // and scaleCol remembers which number set it.
      if (d && !d->digits.empty() && -d->exponent > scale) {
        scale = -d->exponent;
        scaleCol = c;
      }
    }
    for (int c = 0; c <= n; ++c) {
      const auto& d = row[static_cast<size_t>(c)];
      if (!d || d->digits.empty()) continue;
      // own is the count of digits before the decimal point, and scaling adds scale digits, with a
      // minimum of one digit. For example, a Decimal with digits "15" and exponent -1, in a row
      // whose scale is 3, gives own = 1 and size 4, as 1.5 becomes 1500.
      const long own = static_cast<long>(d->digits.size()) + d->exponent;
      const auto size = static_cast<size_t>(std::max(own + scale, 1L));
      all += size;
      if (size > longest) {
        longest = size;
        longestRow = r + 1;
        // The number to blame: this one when it is long itself, else the one
        // whose decimals lengthen the whole row.
        longestCol = (own >= scale ? c : scaleCol) + 1;
      }
    }
  }
  if (longest <= kMostDigitsOfOne && all <= kMostDigitsInAll) return std::nullopt;
  // Column n + 1 is the right-hand side, so it is named "=" rather than an unknown.
  const std::string where = (longestCol <= n ? "x(" + FormatInteger(longestCol) + ")" : std::string("=")) +
                            ", w równaniu (" + FormatInteger(longestRow) + ")";
  if (longest > kMostDigitsOfOne)
    return "Obliczenia dokładnego nie podjęto: przez liczbę w kolumnie " + where +
           " układ w arytmetyce wymiernej ma liczbę całkowitą o " +
           FormatInteger(static_cast<int32_t>(std::min<size_t>(longest, INT32_MAX))) +
           " cyfrach, a przy tak długich liczbach trwałoby ono zbyt długo (granica: " +
           FormatInteger(static_cast<int32_t>(kMostDigitsOfOne)) + " cyfr).";
  return "Obliczenia dokładnego nie podjęto: liczby układu mają w arytmetyce wymiernej razem " +
         FormatInteger(static_cast<int32_t>(std::min<size_t>(all, INT32_MAX))) +
         " cyfr, a przy tylu trwałoby ono zbyt długo (granica: " +
         FormatInteger(static_cast<int32_t>(kMostDigitsInAll)) + " cyfr).";
}

}  // namespace

ExactReportTexts BuildExactReport(const SystemTexts& texts, const ProgramAnswer& answer, const ExactControl& control) {
  // Numbers too long to solve exactly skip the exact part. The reason fills the exact section,
  // which is also reused as the shortened one, and the steps stay empty.
  if (const std::optional<std::string> why = TooLongToSolveExactly(texts)) {
    ReportBlocks exact, accuracy;
    exact.Heading("Rozwiązanie dokładne").Paragraph(*why + "\n");
    accuracy.Heading("Dokładność wyniku programu").Lines("Bez rozwiązania dokładnego nie da się jej ocenić.\n");
    return {exact, exact, accuracy, {}};
  }
  // FLINT keeps caches per thread; they go once its objects below are gone.
  struct ReleaseCaches {
    // release is declared before the FLINT objects, so its destructor runs after theirs on every
    // way out of the function, exceptions included.
    ~ReleaseCaches() { flint_cleanup(); }
  } release;
  ExactReportTexts report;
  const ExactSystem system(texts, control);
  const ExactSolution solution = SolveExactly(system, control);
  // The Checking stage is entered only after SolveExactly has returned.
  control.Enter(ExactControl::Stage::Checking);
  // The determinant once, for both lengths of the text.
  Rational det;
  // Null when the determinant is not computed; DeterminantText reports that case.
  const fmpq* const known = Determinant(det.get(), system, solution) ? det.get() : nullptr;
  const bool rankBelowN = solution.Rank() < system.Unknowns();
  report.exact = ExactText(solution, texts.Separator(), Length::Whole)
                     .Append(DeterminantText(known, rankBelowN, texts.Separator(), Length::Whole));
  report.exactShortened = ExactText(solution, texts.Separator(), Length::Shortened)
                              .Append(DeterminantText(known, rankBelowN, texts.Separator(), Length::Shortened));
  report.accuracy = AccuracyText(CheckAccuracy(system, solution, answer, texts.Separator()));
  // Exact steps are built only for systems small enough to show. Otherwise exactSteps stays
  // default-constructed.
  if (texts.Unknowns() <= kMaxRecordedUnknowns) report.exactSteps = ExactStepsText(system);
  return report;
}
