#include "solve_system.h"

#include <utility>

#include "errors.h"
#include "pivot.h"
#include "x87.h"

namespace {

// Step 1 of a pivot position: the row from k down with the greatest magnitude.
int ChoosePivotRow(int n, Extended** a, int k) {
  int best = k;
  pivot::Magnitude bestMagnitude = pivot::Of(a[k][k]);
  for (int j = k + 1; j < n; ++j) {
    const pivot::Magnitude m = pivot::Of(a[j][k]);
    if (pivot::Greater(m, bestMagnitude)) {
      best = j;
      bestMagnitude = m;
    }
  }
  return best;
}

}  // namespace

SolveOutcome SolveSystem(int n, Extended** a, Extended* solution, Extended& product,
                         const DeliverUnknown& deliver) {
  x87::Scope environment;

  // Forward elimination.
  for (int k = 0; k < n; ++k) {
    const int p = ChoosePivotRow(n, a, k);
    if (p != k) {
      for (int c = 0; c <= n; ++c) std::swap(a[k][c], a[p][c]);
    }
    const Extended pivotValue = a[k][k];
    for (int j = k + 1; j < n; ++j) {
      Extended* row = a[j];
      if (row[k] == 0.0L) continue;
      // Every entry is divided by a[j][k] on its own, not multiplied by one
      // precomputed factor: the roundings are part of the result. Columns run
      // from n down so a[j][k] stays the divisor until it is replaced last.
      for (int m = n; m >= k; --m) row[m] = ((row[m] / row[k]) * pivotValue) - a[k][m];
    }
    if (x87::OverflowRaised()) throw EOverflow();
  }

  // The diagonal product. Whether the system is singular is decided by the
  // diagonal entries themselves: the product of rescaled pivots overflows or
  // underflows for ordinary systems and must decide nothing.
  bool singular = false;
  for (int i = 0; i < n; ++i) {
    product = a[i][i] * product;
    if (a[i][i] == 0.0L) singular = true;
  }
  x87::ClearFlags();
  if (singular) return SolveOutcome::Singular;

  // Back substitution, last unknown first, each one handed over as it is known.
  for (int i = 0; i < n; ++i) {
    const int r = n - 1 - i;
    Extended s = a[r][n];
    for (int j = 0; j < i; ++j) s = s - (a[r][n - 1 - j] * solution[j]);
    s = s / a[r][r];
    if (x87::OverflowRaised()) throw EOverflow();
    solution[i] = s;
    deliver(n - i, s);
  }
  return SolveOutcome::Solved;
}
