#include "solve_oracle.h"

#include <utility>
#include <vector>

#include "solver/errors.h"
#include "reference_solver.h"
#include "solver/solve_system.h"
#include "x87.h"

namespace oracle {

namespace {

// SolveSystem on a copy of `input` with `threads` threads, against the plain
// loops' block `plain`, their diagonal product and their result.
void ExpectSolveAs(int n, const Block& input, int threads, const Block& plain, Extended product,
                   const PlainSolve& expected) {
  // SolveSystem on its own copy. Solution entries it does not store must
  // keep this value.
  const Extended untouched = -0x1.5a5a5a5a5a5a5a5p-3L;
  Block fast(input);
  const std::vector<Extended*> rowPointers(fast.rows(), fast.rows() + n + 1);
  std::vector<Extended> solution(static_cast<size_t>(n + 1), untouched);
  std::vector<std::pair<int, Extended>> deliveries;
  Extended fastProduct = 1.0L;
  bool overflow = false;
  SolveOutcome outcome = SolveOutcome::Singular;
  SetSolveThreads(threads);
  try {
    outcome = SolveSystem(n, fast.rows(), solution.data(), fastProduct,
                          [&](int k, Extended v) { deliveries.emplace_back(k, v); });
  } catch (const EOverflow&) {
    overflow = true;
  }

  // The same results. After an overflow in the elimination the
  // matrix is partly reduced, at a point the contract leaves open, so only
  // what must never change is compared.
  for (int r = 0; r <= n; ++r)
    if (fast.rows()[r] != rowPointers[static_cast<size_t>(r)]) Fail("row pointer %d changed (n %d)", r, n);
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n + 1; ++c) {
      const bool reduced = r < n && c <= n;
      if (reduced && expected.eliminationOverflow) continue;
      const Extended& want = reduced ? plain[r][c] : input[r][c];
      if (!SameBits(fast[r][c], want))
        Fail("a[%d][%d] is %s, the plain loops give %s (n %d, threads %d)", r, c, Hex(fast[r][c]).c_str(),
             Hex(want).c_str(), n, threads);
    }
  if (expected.eliminationOverflow) {
    if (!overflow) Fail("no overflow, the plain loops' elimination overflows (n %d, threads %d)", n, threads);
  } else {
    if (!SameBits(fastProduct, product))
      Fail("product %s, the plain loops give %s (n %d)", Hex(fastProduct).c_str(), Hex(product).c_str(), n);
    const bool backOverflow = !expected.singular && !expected.Solved(n);
    if (overflow != backOverflow)
      Fail("overflow %d, the plain loops' back substitution %d (n %d)", overflow, backOverflow, n);
    if (!overflow && (outcome == SolveOutcome::Singular) != expected.singular)
      Fail("outcome %s, the plain loops find the system %s (n %d)",
           outcome == SolveOutcome::Singular ? "singular" : "solved", expected.singular ? "singular" : "regular", n);
  }
  if (deliveries.size() != expected.unknowns.size())
    Fail("%zu deliveries, the plain loops give %zu unknowns (n %d)", deliveries.size(), expected.unknowns.size(), n);
  for (size_t i = 0; i < deliveries.size(); ++i) {
    const int unknown = n - static_cast<int>(i);
    if (deliveries[i].first != unknown) Fail("delivery %zu is unknown %d, not %d", i, deliveries[i].first, unknown);
    if (!SameBits(deliveries[i].second, expected.unknowns[i]))
      Fail("x[%d] delivered as %s, the plain loops give %s (n %d, threads %d)", unknown,
           Hex(deliveries[i].second).c_str(), Hex(expected.unknowns[i]).c_str(), n, threads);
  }
  for (size_t i = 0; i < solution.size(); ++i) {
    const Extended want = i < expected.unknowns.size() ? expected.unknowns[i] : untouched;
    if (!SameBits(solution[i], want))
      Fail("solution[%zu] is %s, should be %s (n %d)", i, Hex(solution[i]).c_str(), Hex(want).c_str(), n);
  }
}

}  // namespace

PlainSolve ExpectSolveAsPlainLoops(int n, const Block& input, int threads) {
  return ExpectSolveAsPlainLoops(n, input, std::vector<int>{threads});
}

PlainSolve ExpectSolveAsPlainLoops(int n, const Block& input, const std::vector<int>& threadCounts) {
  // Step 1: the plain loops, with SolveSystem's rules around them: an
  // overflow in the elimination ends the solve; a zero diagonal entry of
  // either sign makes the system singular; the product is formed either way.
  Block plain(input);
  PlainSolve expected;
  Extended product = 1.0L;
  {
    x87::Scope environment;
    expected.eliminationOverflow = !reference::Eliminate(n, plain.rows());
    if (!expected.eliminationOverflow) {
      for (int i = 0; i < n; ++i) {
        product = plain[i][i] * product;
        if (plain[i][i] == 0.0L) expected.singular = true;
      }
      if (!expected.singular) expected.unknowns = reference::BackSubstitute(n, plain.rows(), true);
    }
  }

  // Step 2: SolveSystem on each thread count, against them.
  for (const int threads : threadCounts) ExpectSolveAs(n, input, threads, plain, product, expected);
  return expected;
}

}  // namespace oracle
