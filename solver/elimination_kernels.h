// The inner loops of the blocked elimination, written for the x87 register
// stack so that an element stays in a register through every step of a panel.
//
// Each kernel applies a run of elimination steps to a few elements, and for
// every element and step it performs exactly the prescribed operations:
//
//   x = ((x / divisor) * pivot) - subtrahend      (each operation rounded)
//
// where, for step s, divisor is the element's row entry in the pivot column as
// it stood before step s, pivot is the pivot a[s][s], and subtrahend is the
// pivot row's entry in the element's column. The steps are applied in the
// order given; the caller leaves out the steps whose divisor is zero (those
// rows are not touched by that step). The kernels raise the x87 overflow flag
// when a result leaves the extended range and never trap.
//
// Neither kernel may be called with a zero divisor: the caller's step lists
// exclude those.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/extended.h"

namespace elimination {

// Columns per column group: the consecutive elements of one row that
// ApplyStepsToRow carries (one register each, plus the divisor and the pivot:
// the x87 stack holds eight).
inline constexpr int kGroupColumns = 6;

// Rows per ApplyStepsToColumn call (one register each, plus the pivot and the
// divisor or subtrahend being loaded).
inline constexpr int kBatchRows = 6;

// Six consecutive elements x[0..5] of one row, through the steps steps[0..count-1]:
//   divisors[s]        the row's divisor for step s
//   pivots[s]          the pivot of step s
//   subtrahends[6*s+c] the pivot row's entry above x[c] for step s
void ApplyStepsToRow(Extended* x, const Extended* divisors, const Extended* pivots,
                     const Extended* subtrahends, const uint8_t* steps, size_t count);

// One column of six rows, through steps 0..count-1, every step applying to
// every row: element i is rows[i][column], its divisor for step s is
// rows[i][first + s]; pivots[s] and subtrahends[s] as above (one subtrahend per
// step, the column being shared).
void ApplyStepsToColumn(Extended* const rows[kBatchRows], size_t column, size_t first,
                        const Extended* pivots, const Extended* subtrahends, size_t count);

}  // namespace elimination
