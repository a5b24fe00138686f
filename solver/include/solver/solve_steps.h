// RecordSolveSteps: SolveSystem's elimination and back substitution run once
// more, plainly and one operation at a time, keeping every step so that a
// person can follow it (the step-by-step window shows systems of up to
// kMaxRecordedUnknowns unknowns). The ordinary solve records nothing and is
// not slowed by this: the recording is a separate run, made on request.
//
// In:   n >= 1 and the augmented matrix as n rows of n + 1 values, row after
//       row (column n the right-hand side), in `augmented`.
// Out:  a SolveRecord. Every value in it is the one SolveSystem computes for
//       the same matrix, bit for bit: the same pivot rule, the same operations
//       in the same order, the same environment (the recording sets it for
//       itself, as SolveSystem does). tests/solver/solve_steps_test.cpp holds
//       the two against each other.
//   outcome Solved:   steps has n entries, back has n: unknown n first.
//   outcome Singular: some diagonal entry is zero after the elimination;
//                     back is empty (SolveSystem delivers nothing).
//   outcome Overflow: a result left the extended range (SolveSystem throws
//                     EOverflow). The place is marked: the row operation and
//                     the column whose result overflowed, or the unknown of the
//                     back substitution; nothing after it is recorded.
//   product is the diagonal product SolveSystem leaves in its caller's
//   variable (1.0 on entry); it is not recorded after an overflow in the
//   elimination.
// Fails: std::bad_alloc only. Keeps about n^3 values: meant for small n.
//
// Example: rows (2, 1 | 5) and (1, -1 | 1):
//   step 0: candidates 2 (row 0) and 1 (row 1); row 0 keeps the pivot, no
//           exchange; row 1, divided by its entry 1, times the pivot 2, minus
//           row 0, becomes (0, -3 | -3);
//   step 1: candidate -3 (row 1) alone, nothing below it;
//   product -6; back substitution: unknown 2 = -3 / -3 = 1, then
//   unknown 1 = (5 - 1 * 1) / 2 = 4 / 2 = 2.
#pragma once

#include <vector>

#include "solver/extended.h"

// The largest system whose steps are recorded for display.
inline constexpr int kMaxRecordedUnknowns = 12;

// One row of the elimination at one pivot step: row j <- ((row j / d) * p) -
// row k, element by element from column n down to column k, where d is row j's
// entry in the pivot column and p the pivot.
struct RowOperation {
  int row = 0;                    // j, counted from 0
  bool skipped = false;           // d is zero (either sign): the row stays as it is
  Extended divisor = 0;           // d
  std::vector<Extended> after;    // the row's columns 0..n after the step
  int overflowColumn = -1;        // the column whose result overflowed, or -1
};

struct PivotStep {
  int column = 0;                       // k, counted from 0
  std::vector<Extended> candidates;     // column k of rows k..n-1 before the choice
  int pivotRow = 0;                     // the chosen row p >= k, counted from 0
  Extended pivot = 0;                   // a[k][k] after the exchange
  std::vector<RowOperation> operations; // rows k+1..n-1, in order
};

// One unknown of the back substitution: s = a[r][n] - sum of a[r][c] * x[c]
// over the unknowns already known (last first), then x = s / a[r][r].
struct BackStep {
  int unknown = 0;         // n - i, counted from 1
  int row = 0;             // r = n - 1 - i, counted from 0
  Extended numerator = 0;  // s before the division
  Extended value = 0;      // the unknown (not valid when overflowed)
  bool overflowed = false;
};

enum class RecordedOutcome { Solved, Singular, Overflow };

struct SolveRecord {
  int n = 0;
  std::vector<Extended> initial;   // the matrix as given, n rows of n + 1
  std::vector<PivotStep> steps;
  std::vector<Extended> reduced;   // the matrix after the elimination (or where it stopped)
  Extended product = 1.0L;
  RecordedOutcome outcome = RecordedOutcome::Solved;
  std::vector<BackStep> back;
};

SolveRecord RecordSolveSteps(int n, const std::vector<Extended>& augmented);
