#include "solver/solve_system.h"

#include <atomic>

#include "elimination.h"
#include "solver/errors.h"
#include "x87.h"

namespace {

std::atomic<int> g_threads{0};

}  // namespace

void SetSolveThreads(int count) { g_threads.store(count > 0 ? count : 0, std::memory_order_relaxed); }

SolveOutcome SolveSystem(int n, Extended** a, Extended* solution, Extended& product,
                         const DeliverUnknown& deliver) {
  x87::Scope environment;

  // Forward elimination: blocked and threaded, the plain loops' results bit
  // for bit (see elimination.h). An overflow anywhere ends the solve before
  // anything is delivered.
  const int forced = g_threads.load(std::memory_order_relaxed);
  if (!elimination::Eliminate(n, a, forced > 0 ? forced : elimination::AutomaticThreads(n)))
    throw EOverflow();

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
    x87::ClearFlags();  // whatever the caller's handling of the unknown left behind
  }
  return SolveOutcome::Solved;
}

SystemArrays AllocSystemArrays(int n) {
  constexpr int s = sizeof(Extended);
  return {ArrayBlock<Extended*>(alloc_array(2, s, n + 1, n + 2)), ArrayBlock<Extended>(alloc_array(1, s, n + 1))};
}
