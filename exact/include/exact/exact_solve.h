// The system solved exactly: in rational arithmetic, from the numbers as they
// were typed. Every exact operation is FLINT's (LU modulo a prime, p-adic
// lifting, rational reconstruction, products, reduced row echelon form); this
// code decides which to call, reads the results and checks them.
//
// ExactSystem(texts, control)
//   In:    the cell texts (solver/system_texts.h), each one a number.
//   Out:   the augmented matrix as integers, n rows of n + 1: row r is
//          equation r + 1 multiplied by 10^Scale(r), the smallest power of ten
//          that clears its decimal fractions. Scaling a row changes neither
//          the solutions nor the ranks.
//   Fails: EAbort when control says the work was cancelled.
//
// SolveExactly(system, control)
//   Out:   Unique      exactly one solution; Value(u) of each unknown u
//          NoSolution  the system is inconsistent: Rank() < AugmentedRank()
//          Infinite    Rank() == AugmentedRank() < n: FreeUnknowns() may take
//                      any values and every unknown u is
//                      Constant(u) + sum over f of Coefficient(u, f) * x[free f]
//                      (a free unknown is itself: 0 + 1 * itself)
//   How:   A's row echelon form modulo ModularPrime() (FLINT's LU) gives a
//          rank r, never above the true one, the pivot columns (the first
//          independent ones) and r rows that go with them. The r x r block M
//          of those rows and columns is regular modulo the prime, so over the
//          rationals too, and its inverse modulo the prime comes from the same
//          factorisation: p-adic lifting with it (FLINT's Dixon lifting) and
//          rational reconstruction solve M against the right-hand side and
//          every other column at once. For r = n that is the solution. For
//          r < n every other equation is checked exactly: its coefficients
//          must be those the solved columns give (so the rank is r) and no
//          other column may take a pivot column after it (so the pivots are
//          the reduced row echelon form's); its right-hand side then tells
//          NoSolution from Infinite. The rare prime that understates the rank
//          fails the check, and SolveByEchelonForm answers instead.
//   Fails: EAbort when cancelled between stages (a FLINT call itself runs to
//          its end).
//
// Example: rows (3, 4, 5 | 10), (4, -2, 1 | 0), (1, 0, 1 | 5) are Unique with
// x[1] = -25/4, x[2] = -55/8, x[3] = 45/4; rows (1, 2 | 3), (2, 4 | 6) are
// Infinite with rank 1, free unknown x[2] and x[1] = 3 - 2 x[2]; rows
// (1, 2 | 3), (2, 4 | 7) are NoSolution with ranks 1 and 2.
#pragma once

#include <functional>
#include <vector>

#include "exact/exact_report.h"
#include "exact/flint_handles.h"
#include "solver/system_texts.h"

class ExactSystem {
 public:
  explicit ExactSystem(const SystemTexts& texts, const ExactControl& control = {});
  int Unknowns() const { return n_; }
  const IntegerMatrix& Rows() const { return rows_; }
  long Scale(int row) const { return scale_[static_cast<size_t>(row)]; }

 private:
  int n_;
  IntegerMatrix rows_;
  std::vector<long> scale_;
};

enum class Solvability { Unique, NoSolution, Infinite };

class ExactSolution {
 public:
  ExactSolution(int n, Solvability kind, long rank, long augmentedRank, std::vector<int> freeUnknowns,
                RationalMatrix general);
  int Unknowns() const { return n_; }
  Solvability Kind() const { return kind_; }
  long Rank() const { return rank_; }
  long AugmentedRank() const { return augmentedRank_; }
  // Unknowns counted from 1, in increasing order.
  const std::vector<int>& FreeUnknowns() const { return free_; }
  // For Unique and Infinite; unknown counted from 1.
  const fmpq* Value(int unknown) const { return Constant(unknown); }
  const fmpq* Constant(int unknown) const { return general_.at(unknown - 1, 0); }
  const fmpq* Coefficient(int unknown, size_t f) const { return general_.at(unknown - 1, static_cast<long>(f) + 1); }

 private:
  int n_;
  Solvability kind_;
  long rank_, augmentedRank_;
  std::vector<int> free_;
  RationalMatrix general_;  // n x (1 + free unknowns); empty for NoSolution
};

ExactSolution SolveExactly(const ExactSystem& system, const ExactControl& control = {});

// The same answer from FLINT's reduced row echelon form of the augmented
// matrix alone: SolveExactly's way out when the prime misleads it, many times
// slower for a large system. Tests hold the two against each other.
ExactSolution SolveByEchelonForm(const ExactSystem& system);

// Determinant(det, system, solution)
//   The determinant of the coefficient matrix, exactly: 0 when the rank is
//   below n (any n); FLINT's proven determinant of the integer rows divided by
//   10^(sum of the scales) for a regular system of up to
//   kMaxDeterminantUnknowns unknowns. False, det untouched, for a larger
//   regular one: the proof needs enough primes to pass Hadamard's bound,
//   which at n = 1000 took 16 s (integers -9..9) to 26 s (6-digit decimals),
//   several times the whole exact answer.
//   Example: rows (3, 4, 5 | 10), (4, -2, 1 | 0), (1, 0, 1 | 5): -8.
inline constexpr int kMaxDeterminantUnknowns = 100;
bool Determinant(fmpq_t det, const ExactSystem& system, const ExactSolution& solution);

// The prime SolveExactly's modular steps work with: FLINT's first choice for
// Dixon's lifting, just above 2^59. A matrix whose determinant it divides
// looks singular modulo it (tests build such systems).
unsigned long ModularPrime();
