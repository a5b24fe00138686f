// The elimination written as plainly as it is defined: the yardstick that the
// solver's results are compared with, byte for byte.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "pivot.h"
#include "solver/extended.h"
#include "x87.h"

namespace reference {

// Forward elimination exactly as defined, in place on rows 0..n-1, columns 0..n.
// Returns false when some operation overflowed (read from the x87 overflow
// flag: an overflowed quotient times a zero pivot is a NaN, not an infinity).
inline bool Eliminate(int n, Extended** a) {
  x87::ClearFlags();
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int j = k + 1; j < n; ++j)
      if (pivot::Greater(pivot::Of(a[j][k]), pivot::Of(a[p][k]))) p = j;
    if (p != k)
      for (int c = 0; c <= n; ++c) std::swap(a[k][c], a[p][c]);
    for (int j = k + 1; j < n; ++j) {
      if (a[j][k] == 0.0L) continue;
      for (int m = n; m >= k; --m) a[j][m] = ((a[j][m] / a[j][k]) * a[k][k]) - a[k][m];
    }
    if (x87::OverflowRaised()) return false;
  }
  return true;
}

// Back substitution on an eliminated matrix with a non-zero diagonal; returns
// the unknowns last first, as the solver delivers them. With stopAtOverflow
// the list ends before the first unknown whose computation overflowed (read
// from the x87 overflow flag), as the solver's deliveries do.
inline std::vector<Extended> BackSubstitute(int n, Extended** a, bool stopAtOverflow = false) {
  std::vector<Extended> x(static_cast<size_t>(n));
  if (stopAtOverflow) x87::ClearFlags();
  for (int i = 0; i < n; ++i) {
    const int r = n - 1 - i;
    Extended s = a[r][n];
    for (int j = 0; j < i; ++j) s = s - (a[r][n - 1 - j] * x[static_cast<size_t>(j)]);
    x[static_cast<size_t>(i)] = s / a[r][r];
    if (stopAtOverflow && x87::OverflowRaised()) {
      x.resize(static_cast<size_t>(i));
      break;
    }
  }
  return x;
}

}  // namespace reference
