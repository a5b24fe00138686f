// How many digits of the program's answer to trust: each unknown the program
// delivered against the exact one, and the residual of the program's answer,
// both computed exactly.
//
// The program's answer (solver/system_answer.h) is what Compute and
// velmora-solve showed: the outcome, the unknowns delivered (unknown n first)
// and the text of each as the result list shows it.
//
// CorrectDigits(shown, exact)
//   The number of significant digits of `shown` that are right: the largest k
//   from 0 to kResultDigits with |shown - exact| <= 1/2 x 10^(E - k), where
//   10^(E-1) <= |exact| < 10^E. So the result list's 15-digit rounding of the
//   exact value itself has all 15 right. For an exact 0: kResultDigits when
//   shown is 0 too, else 0.
//   Example: shown 1.0000000001 against 1 -> 10; 0.333333333333333 against
//   1/3 -> 15.
//
// CheckAccuracy(system, solution, answer)
//   Out: each delivered unknown, as shown, with its correct digits (-1 when
//        the system has no single exact solution to compare with); the fewest
//        of them; when every unknown was delivered, the digits right against
//        the largest exact unknown (the error of the whole answer at the
//        scale of its largest unknown: an unknown near 0 next to others of
//        size 1 can have none of its own right and the answer still 15), and
//        the largest |Ax - b| over the equations, exactly, with its equation,
//        as a decimal of 6 significant digits: of the answer as shown, and of
//        the 80-bit values behind it. With those: a lower bound on the
//        condition number k1(A) = |A|1 |A^-1|1 (column-sum norms), proven and
//        cheap: the 80-bit values' error e and residual r satisfy e = A^-1 r,
//        so |A^-1|1 >= |e|1 / |r|1 and k1(A) >= |A|1 |e|1 / |r|1 (each |e_i|
//        rounded down to 64 significant bits, the rest exact). None when
//        those values are exact. Elimination's rounding errors point mostly
//        along A^-1's largest direction, so the bound tends to come near
//        k1(A) itself; being a bound, it never calls a system worse than it is.
//   Fails: std::bad_alloc only.
#pragma once

#include <string>
#include <vector>

#include "exact/exact_solve.h"
#include "solver/extended.h"
#include "solver/system_answer.h"

inline constexpr int kResultDigits = 15;

int CorrectDigits(const fmpq_t shown, const fmpq_t exact);

// The exact value of an Extended real.
void ExtendedToRational(fmpq_t result, Extended value);

struct UnknownCheck {
  int unknown = 0;
  Extended value = 0;
  std::string shown;
  std::string exact;       // the exact value to 20 significant digits, if one
  bool exactIsWhole = true;  // no digit of `exact` was dropped
  int correctDigits = -1;
};

struct AccuracyReport {
  int n = 0;
  ProgramAnswer::Outcome outcome = ProgramAnswer::Outcome::kNotSolved;
  Solvability exactKind = Solvability::Unique;
  std::vector<UnknownCheck> unknowns;  // as delivered, unknown n first
  int fewestDigits = -1;               // over unknowns with a count; -1 for none
  int fewestDigitsUnknown = 0;
  // Against the largest exact unknown: the digits right in every unknown at
  // that unknown's scale; -1 without every unknown and one exact solution.
  int wholeDigits = -1;
  bool hasResidual = false;            // every unknown was delivered
  // Of the answer as shown (its 15-digit texts read exactly).
  std::string largestResidual;         // 6 significant digits
  bool residualExact = true;           // no digit of it was dropped
  int residualEquation = 0;            // counted from 1
  // Of the program's own 80-bit values.
  std::string internalResidual;
  bool internalResidualExact = true;
  int internalResidualEquation = 0;
  // The condition number is at least this (3 significant digits); empty when
  // there is no bound. illConditioned: the bound reaches kIllConditioned.
  std::string conditionAtLeast;
  bool illConditioned = false;
};

// A condition number from which rounding errors of the 80-bit values (about
// 19 digits) start to reach the 15 shown: 10^4.
inline constexpr long kIllConditionedDigits = 4;

AccuracyReport CheckAccuracy(const ExactSystem& system, const ExactSolution& solution, const ProgramAnswer& answer,
                             char separator);
