// The exact answer and the accuracy report as report blocks, in Polish (the
// parts that name FLINT types; the rest of the report, and the call that
// builds it all, are in exact/exact_report.h). In plain text (Plain()) lines
// end in "\n" and columns are aligned with spaces, so the text reads well in
// any plain-text editor.
//
// ExactText(solution, separator, length)
//                          each unknown as a fraction in lowest terms and a
//                          decimal of kExactDigits digits ("=" when that is
//                          the whole value, "≈" when not), or the verdict with
//                          the ranks and, for infinitely many solutions, the
//                          free unknowns and the general solution. With
//                          Length::Shortened an integer of more than
//                          kShownDigits digits is cut to its ends around "…"
//                          and its digit count follows the line.
// DeterminantText(system, solution, separator, length)
//                          one line: the coefficient matrix's determinant as
//                          a fraction and a decimal of kExactDigits digits, 0
//                          for a rank below n, or why it was not computed
//                          (exact/exact_solve.h: Determinant); or the same
//                          from a determinant already computed (nullptr: not
//                          computed) and whether the rank is below n
// AccuracyText(report)     a table of the program's answer, the exact one and
//                          the correct digits, the largest residual, and one
//                          sentence telling the user what that means
// Each begins with its heading.
#pragma once

#include <string>

#include "exact/accuracy.h"
#include "exact/exact_report.h"
#include "exact/exact_solve.h"

// ExactStepsText(system)   the elimination in exact fractions, as a textbook
//                          writes it: in each column the pivot of greatest
//                          magnitude, each row below minus the multiplier
//                          ℓ = a/p times the pivot row, the whole matrix after
//                          each step (pivot row and changed rows marked), then
//                          the back substitution; for small systems only.
ReportBlocks ExactStepsText(const ExactSystem& system);

enum class Length { Whole, Shortened };
ReportBlocks ExactText(const ExactSolution& solution, char separator, Length length);
ReportBlocks DeterminantText(const ExactSystem& system, const ExactSolution& solution, char separator,
                             Length length);
ReportBlocks DeterminantText(const fmpq* det, bool rankBelowN, char separator, Length length);
ReportBlocks AccuracyText(const AccuracyReport& report);
