// Pivot magnitudes: |entry| rounded to the nearest double, compared as doubles,
// so entries that differ only beyond a double's precision tie and the earlier
// row keeps the pivot. Entries whose rounding would leave the double range
// rank above every in-range magnitude and compare by their extended magnitude.
#pragma once

#include <cmath>

#include "solver/extended.h"

namespace pivot {

// The smallest magnitude that rounds to infinity as a double: DBL_MAX plus
// half an ulp, 2^1024 - 2^970 (a tie, which rounds to even, i.e. up).
inline constexpr Extended kBeyondDouble = 0x1.fffffffffffffp+1023L + 0x1p+970L;

struct Magnitude {
  bool beyondDouble;
  double inRange;   // valid when !beyondDouble
  Extended beyond;  // valid when beyondDouble
};

inline Magnitude Of(Extended x) {
  const Extended ax = fabsl(x);
  if (ax >= kBeyondDouble) return {true, 0.0, ax};
  // Rounding through the double is the point: it decides ties.
  return {false, std::fabs(static_cast<double>(x)), 0.0L};
}

inline bool Greater(const Magnitude& a, const Magnitude& b) {
  if (a.beyondDouble != b.beyondDouble) return a.beyondDouble;
  return a.beyondDouble ? a.beyond > b.beyond : a.inRange > b.inRange;
}

}  // namespace pivot
