// Forward elimination of an augmented matrix, blocked and spread over threads,
// giving the results of the plain loops bit for bit (the order of operations
// is the one SolveSystem's header states).
//
// The matrix is taken in panels of kPanel columns. A panel is factored first:
// its columns are brought up to date one at a time (each one through the
// panel's earlier steps), the pivot is chosen and the rows are exchanged
// within the panel's columns. Each eliminated row keeps its divisor for step
// k where the plain loops would overwrite it, in a[j][k]; the divisors thereby
// travel with their rows on every exchange. The columns left of the panel
// (reduced already) then take its exchanges, and the columns right of it take
// its exchanges and all its steps at once, element by element: an element
// stays in an x87 register through every step, so it gets the same divisions,
// multiplications and subtractions in the same order as in the plain loops,
// only without a trip to memory between steps. Those columns are independent
// of each other and are shared out among the threads with no synchronisation
// inside the panel; meanwhile the calling thread brings the next panel's
// columns up to date and factors it. Last, the panel's divisors are replaced
// by what step k leaves there: ((d / d) * a[k][k]) - a[k][k].
//
// Within a column right of the panel the pivot rows are updated first, top
// down: row k0+i's entry after its own i steps is the subtrahend of step
// k0+i for every row below it.
//
// The block while the panel at column k0, of width w, is worked on (here
// w = 4; rows 0..n-1, columns 0..n, column n the right-hand side):
//
//             left part        panel          right part
//             0 .. k0-1        k0 .. k0+w-1   k0+w .. n
//           +----------------+--------------+--------+--------+-------+
//   0..k0-1 | rows reduced by earlier panels: final                   |
//           +----------------+--------------+--------+--------+-------+
//   k0      | reduced by     | p  u  u  u   | group  | group  | last  |
//   k0+1    | earlier        | d  p  u  u   | of six | of six | group |
//   k0+2    | panels; take   | d  d  p  u   | columns| columns| <= 6, |
//   k0+3    | the panel's    | d  d  d  p   |        |        | run   |
//   ...     | exchanges only | d  d  d  d   |        |        | padded|
//   n-1     |                | d  d  d  d   |        |        |       |
//           +----------------+--------------+--------+--------+-------+
//
//   p  the pivot of step k, a[k][k] after the exchange
//   u  a pivot row's entry, through the panel's steps before its own
//   d  the stored divisor: row j's entry in column k before step k, kept in
//      a[j][k] until the panel is done, then replaced by ((d / d) * p) - p;
//      a zero d (either sign) means row j skips step k
//
// In the panel's columns, rows that every earlier step applies to go through
// ApplyStepsToColumn six at a time (the others one element at a time); each
// row of the right part goes through ApplyStepsToRow one column group at a
// time (elimination_kernels.h).
//
// The plain loops this must equal are reference::Eliminate in
// tests/support/reference_solver.h; tests/solver/solve_system_test.cpp
// (MatchesThePlainLoopsBitForBit, SpecialSystemsMatchThePlainLoops) compares
// the two byte for byte across panel and group edges with one to three
// threads, and tests/solver/elimination_kernels_test.cpp checks each kernel
// on its own against the single step.
//
// Rows whose divisor for a step is zero (either sign) skip that step, as in
// the plain loops; each row carries a mask of the steps that apply to it.
// Overflow is read from the x87 status flags of every thread after each
// panel: nothing else the elimination does can raise that flag.
#pragma once

#include "solver/extended.h"

namespace elimination {

// Columns per panel. At most 64: a row's active steps form a 64-bit mask.
inline constexpr int kPanel = 32;

// Rows 0..n-1, columns 0..n of a, in place, with up to `threads` threads
// (the caller's included). Expects the extended, round-to-nearest x87
// environment with exceptions masked and the overflow flag clear. Returns
// false when a result left the extended range: the matrix is then partly
// reduced and the caller's overflow flag may be raised.
bool Eliminate(int n, Extended** a, int threads);

// The number of threads worth using for n unknowns: one per available core
// (at most 8) for large systems, one for small ones.
int AutomaticThreads(int n);

}  // namespace elimination
