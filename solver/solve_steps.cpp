#include "solver/solve_steps.h"

#include <cstring>

#include "pivot.h"
#include "x87.h"

namespace {

// Entries move bit for bit, as the solver's exchanges move them.
void SwapBits(Extended& x, Extended& y) {
  unsigned char t[sizeof(Extended)];
  std::memcpy(t, &x, sizeof t);
  std::memcpy(&x, &y, sizeof t);
  std::memcpy(&y, t, sizeof t);
}

}  // namespace

SolveRecord RecordSolveSteps(int n, const std::vector<Extended>& augmented) {
  x87::Scope environment;
  SolveRecord record;
  record.n = n;
  record.initial = augmented;
  const auto width = static_cast<size_t>(n + 1);
  std::vector<Extended> m = augmented;
  auto a = [&](int r, int c) -> Extended& { return m[static_cast<size_t>(r) * width + static_cast<size_t>(c)]; };
  auto row = [&](int r) {
    const auto first = m.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(r) * width);
    return std::vector<Extended>(first, first + static_cast<std::ptrdiff_t>(width));
  };

  // Forward elimination, as SolveSystem's header states it; the flags are read
  // after every element so that an overflow is pinned to its place.
  for (int k = 0; k < n; ++k) {
    PivotStep& step = record.steps.emplace_back();
    step.column = k;
    // Step 1: the pivot, the row from k down with the greatest magnitude as a
    // double; a tie keeps the earlier row.
    int p = k;
    for (int j = k; j < n; ++j) {
      step.candidates.push_back(a(j, k));
      if (j > k && pivot::Greater(pivot::Of(a(j, k)), pivot::Of(a(p, k)))) p = j;
    }
    step.pivotRow = p;
    // Step 2: the exchange, columns 0..n.
    if (p != k)
      for (int c = 0; c <= n; ++c) SwapBits(a(k, c), a(p, c));
    step.pivot = a(k, k);
    // Step 3: each row below, rescaled by the pivot over its own entry, minus
    // the pivot row; every entry is divided by a[j][k] on its own, from the
    // right-hand side leftwards, so a[j][k] is the divisor until it is itself
    // replaced last.
    for (int j = k + 1; j < n; ++j) {
      RowOperation& op = step.operations.emplace_back();
      op.row = j;
      op.divisor = a(j, k);
      op.skipped = a(j, k) == 0.0L;
      if (!op.skipped) {
        for (int c = n; c >= k; --c) {
          a(j, c) = ((a(j, c) / a(j, k)) * a(k, k)) - a(k, c);
          if (x87::OverflowRaised()) {
            op.overflowColumn = c;
            break;
          }
        }
      }
      op.after = row(j);
      if (op.overflowColumn >= 0) {
        record.reduced = m;
        record.outcome = RecordedOutcome::Overflow;
        return record;
      }
    }
  }
  record.reduced = m;

  // The diagonal product, and the singularity test on the diagonal entries
  // themselves.
  bool singular = false;
  for (int i = 0; i < n; ++i) {
    record.product = a(i, i) * record.product;
    if (a(i, i) == 0.0L) singular = true;
  }
  x87::ClearFlags();
  if (singular) {
    record.outcome = RecordedOutcome::Singular;
    return record;
  }

  // Back substitution, last unknown first.
  std::vector<Extended> x;
  for (int i = 0; i < n; ++i) {
    const int r = n - 1 - i;
    BackStep& back = record.back.emplace_back();
    back.unknown = n - i;
    back.row = r;
    Extended s = a(r, n);
    for (int j = 0; j < i; ++j) s = s - (a(r, n - 1 - j) * x[static_cast<size_t>(j)]);
    back.numerator = s;
    s = s / a(r, r);
    if (x87::OverflowRaised()) {
      back.overflowed = true;
      record.outcome = RecordedOutcome::Overflow;
      return record;
    }
    back.value = s;
    x.push_back(s);
  }
  record.outcome = RecordedOutcome::Solved;
  return record;
}
