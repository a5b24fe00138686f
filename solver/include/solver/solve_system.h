// SolveSystem: Gaussian elimination with row exchange on an augmented matrix of
// Extended reals, in a prescribed order of operations that is reproduced bit
// for bit.
//
// In:   n >= 1; a, an array block of n+1 rows of n+2 Extended reals (see
//       alloc_array) with rows 0..n-1, columns 0..n filled (column n is the
//       right-hand side); solution, a block of n+1 Extended reals; product,
//       the caller's diagonal product (1.0 on entry); deliver, called once per
//       unknown as it becomes known.
// Out:  the matrix reduced in place to upper-triangular form;
//       Singular when some diagonal entry is zero after elimination: nothing is
//         delivered and the solution is untouched;
//       Solved otherwise: solution[i] holds unknown n-i, and deliver(k, value)
//         has been called for k = n, n-1, ..., 1 in that order.
//       In both cases product holds a[0][0]*a[1][1]*... (i ascending, rounded
//       after each factor), which may have under- or overflowed; nothing reads
//       it for a decision.
// Fails: EOverflow ("Floating point overflow") when a result of the elimination
//       or of the back substitution leaves the extended range. An overflow in
//       the elimination ends the solve before any delivery; one in the back
//       substitution leaves the deliveries made before it standing (the
//       overflowed unknown itself is neither stored nor delivered).
//
// Elimination, for each pivot position k:
//   pivot: the row from k down whose entry in column k has the greatest
//          magnitude, where a magnitude is |entry| rounded to a double and
//          compared as a double; strictly greater wins, ties keep the earlier
//          row. Entries beyond the double range rank above all others and
//          compare among themselves by their extended magnitude.
//   exchange: rows k and p swap columns 0..n, bits unchanged.
//   eliminate: each row j > k with a[j][k] != 0 (negative zero counts as zero)
//          gets, for m = n down to k, a[j][m] = ((a[j][m] / a[j][k]) * a[k][k])
//          - a[k][m], rounded after each operation.
// Back substitution, for i = 0..n-1 with r = n-1-i:
//   s = a[r][n]; s = s - a[r][n-1-j] * solution[j] for j = 0..i-1; s = s / a[r][r].
//
// Example: rows (2, 1 | 5) and (1, -1 | 1) -> row 1 becomes (0, -3 | -3),
// product -6, deliveries (2, 1) then (1, 2).
#pragma once

#include <functional>

#include "solver/alloc_array.h"
#include "solver/extended.h"

// The two arrays SolveSystem works on for n unknowns, each a block of its own
// from alloc_array: the augmented matrix, n + 1 rows of n + 2 elements, then
// the solution vector, n + 1 elements. Both are requested even when the first
// is refused; the pair is usable only when both were given.
struct SystemArrays {
  ArrayBlock<Extended*> matrix;
  ArrayBlock<Extended> vector;
  explicit operator bool() const { return matrix && vector; }
};
SystemArrays AllocSystemArrays(int n);

enum class SolveOutcome { Singular, Solved };

using DeliverUnknown = std::function<void(int unknown, Extended value)>;

SolveOutcome SolveSystem(int n, Extended** a, Extended* solution, Extended& product,
                         const DeliverUnknown& deliver);

// The elimination may spread its work over a few threads of its own, started
// for the call and finished before it returns or throws; they touch nothing but
// the matrix. The results are the same bit for bit whatever their number.
// count > 0 uses exactly that many threads (the caller's included) for every
// system from now on; 0, the default, uses one per available core for large
// systems and the caller's thread alone for small ones.
void SetSolveThreads(int count);
