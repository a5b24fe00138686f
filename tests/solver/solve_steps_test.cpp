#include "solver/solve_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matrix.h"
#include "solver/errors.h"
#include "solver/solve_system.h"

namespace {

std::string Hex(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

std::vector<Extended> Flat(const Augmented& m) {
  std::vector<Extended> values;
  for (int r = 0; r < m.n(); ++r)
    for (int c = 0; c <= m.n(); ++c) values.push_back(m[r][c]);
  return values;
}

std::vector<Extended> Values(std::initializer_list<Extended> list) { return list; }

TEST(RecordSolveSteps, TwoEquationWorkedExample) {
  // Rows (2, 1 | 5) and (1, -1 | 1), worked by hand: 2 beats 1, no exchange;
  // row 1 / 1 * 2 - row 0 = (2 - 2, -2 - 1 | 2 - 5) = (0, -3 | -3); then
  // x2 = -3 / -3 = 1 and x1 = (5 - 1 * 1) / 2 = 2.
  const SolveRecord r = RecordSolveSteps(2, {2, 1, 5, 1, -1, 1});
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].candidates, Values({2, 1}));
  EXPECT_EQ(r.steps[0].pivotRow, 0);
  EXPECT_EQ(r.steps[0].pivot, 2.0L);
  ASSERT_EQ(r.steps[0].operations.size(), 1u);
  const RowOperation& op = r.steps[0].operations[0];
  EXPECT_EQ(op.row, 1);
  EXPECT_FALSE(op.skipped);
  EXPECT_EQ(op.divisor, 1.0L);
  EXPECT_EQ(op.after, Values({0, -3, -3}));
  EXPECT_EQ(op.overflowColumn, -1);
  EXPECT_EQ(r.steps[1].candidates, Values({-3}));
  EXPECT_TRUE(r.steps[1].operations.empty());
  EXPECT_EQ(r.product, -6.0L);
  EXPECT_EQ(r.outcome, RecordedOutcome::Solved);
  ASSERT_EQ(r.back.size(), 2u);
  EXPECT_EQ(r.back[0].unknown, 2);
  EXPECT_EQ(r.back[0].numerator, -3.0L);
  EXPECT_EQ(r.back[0].value, 1.0L);
  EXPECT_EQ(r.back[1].unknown, 1);
  EXPECT_EQ(r.back[1].numerator, 4.0L);
  EXPECT_EQ(r.back[1].value, 2.0L);
}

TEST(RecordSolveSteps, TieSkipAndExchange) {
  // k = 0: rows 0 and 1 tie at 1 and row 0 stays; row 2 is skipped (its entry
  // is zero); k = 1: row 2 wins and is exchanged with row 1.
  const SolveRecord r = RecordSolveSteps(3, {1, 10, 0, 11, 1, 10, 1, 12, 0, 1, 0, 1});
  EXPECT_EQ(r.steps[0].pivotRow, 0);
  EXPECT_EQ(r.steps[0].operations[0].after, Values({0, 0, 1, 1}));
  EXPECT_TRUE(r.steps[0].operations[1].skipped);
  EXPECT_EQ(r.steps[0].operations[1].after, Values({0, 1, 0, 1}));
  EXPECT_EQ(r.steps[1].candidates, Values({0, 1}));
  EXPECT_EQ(r.steps[1].pivotRow, 2);
  EXPECT_EQ(r.steps[1].pivot, 1.0L);
  EXPECT_TRUE(r.steps[1].operations[0].skipped);  // the exchanged row's entry is 0
}

TEST(RecordSolveSteps, OverflowIsPinnedToItsColumn) {
  // Row 1 over its entry 1e-4000: the right-hand side gives 1e4000 - 1, still
  // in range; column 1 gives 1e4000 / 1e-4000, beyond it.
  const SolveRecord r = RecordSolveSteps(2, {1, 1, 1, 1e-4000L, 1e4000L, 1});
  EXPECT_EQ(r.outcome, RecordedOutcome::Overflow);
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].operations[0].overflowColumn, 1);
  EXPECT_TRUE(r.back.empty());

  // x2 = 1 is known; x1 = (1e4000 - 1) / 1e-4000 overflows.
  const SolveRecord b = RecordSolveSteps(2, {1e-4000L, 1, 1e4000L, 0, 1, 1});
  EXPECT_EQ(b.outcome, RecordedOutcome::Overflow);
  ASSERT_EQ(b.back.size(), 2u);
  EXPECT_FALSE(b.back[0].overflowed);
  EXPECT_TRUE(b.back[1].overflowed);
}

// SolveSystem on the same matrix: the reduced matrix, the product and the
// deliveries; an EOverflow is an outcome.
struct FastRun {
  RecordedOutcome outcome = RecordedOutcome::Solved;
  Augmented reduced;
  Extended product = 1.0L;
  std::vector<Extended> delivered;
  explicit FastRun(const Augmented& m) : reduced(m) {
    std::vector<Extended> solution(static_cast<size_t>(m.n() + 1));
    try {
      const SolveOutcome o = SolveSystem(m.n(), reduced.rows(), solution.data(), product,
                                         [&](int, Extended v) { delivered.push_back(v); });
      outcome = o == SolveOutcome::Solved ? RecordedOutcome::Solved : RecordedOutcome::Singular;
    } catch (const EOverflow&) {
      outcome = RecordedOutcome::Overflow;
    }
  }
};

// Compares the two; returns the recording for the caller's tally.
SolveRecord ExpectSameAsSolveSystem(const Augmented& m) {
  const int n = m.n();
  SolveRecord record = RecordSolveSteps(n, Flat(m));
  const FastRun fast(m);
  EXPECT_EQ(static_cast<int>(record.outcome), static_cast<int>(fast.outcome));
  if (record.outcome != fast.outcome) return record;
  // Where the elimination overflows, SolveSystem stops at the end of a panel
  // and its matrix is partly reduced: only the outcome is comparable.
  const bool eliminated = record.outcome != RecordedOutcome::Overflow || record.steps.size() == static_cast<size_t>(n);
  if (!eliminated) {
    EXPECT_TRUE(fast.delivered.empty());
    return record;
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c) {
      const Extended recorded = record.reduced[static_cast<size_t>(r * (n + 1) + c)];
      EXPECT_TRUE(SameBits(recorded, fast.reduced[r][c]))
          << "a[" << r << "][" << c << "] " << Hex(recorded) << " vs " << Hex(fast.reduced[r][c]);
    }
  EXPECT_TRUE(SameBits(record.product, fast.product)) << Hex(record.product) << " vs " << Hex(fast.product);
  // The steps as shown, replayed from the matrix as given (exchange, then the
  // rows after each operation), lead to that same reduced matrix.
  std::vector<Extended> replay = record.initial;
  const auto width = static_cast<size_t>(n + 1);
  for (const PivotStep& step : record.steps) {
    for (size_t c = 0; c < width; ++c)
      std::swap(replay[static_cast<size_t>(step.column) * width + c], replay[static_cast<size_t>(step.pivotRow) * width + c]);
    for (const RowOperation& op : step.operations) {
      if (op.after.size() != width) {
        ADD_FAILURE() << "row " << op.row << " has " << op.after.size() << " values";
        return record;
      }
      std::copy(op.after.begin(), op.after.end(), replay.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(op.row) * width));
    }
  }
  EXPECT_TRUE(std::equal(replay.begin(), replay.end(), record.reduced.begin(), SameBits));
  size_t known = 0;
  for (const BackStep& b : record.back) known += b.overflowed ? 0 : 1;
  EXPECT_EQ(known, fast.delivered.size());
  for (size_t i = 0; i < known && i < fast.delivered.size(); ++i)
    EXPECT_TRUE(SameBits(record.back[i].value, fast.delivered[i]))
        << "unknown " << record.back[i].unknown << ": " << Hex(record.back[i].value) << " vs "
        << Hex(fast.delivered[i]);
  return record;
}

// Entries drawn from `values`, else zeros of either sign.
Augmented Drawn(int n, unsigned seed, double density, const std::vector<Extended>& values) {
  Augmented m(n);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c) m[r][c] = u(gen) < density ? values[pick(gen)] : (u(gen) < 0.5 ? 0.0L : -0.0L);
  return m;
}

// Every size the window shows steps for, on dense integer systems and on
// systems that take the solver through its special cases.
TEST(RecordSolveSteps, SameBitsAsSolveSystem) {
  struct Case {
    const char* name;
    std::function<Augmented(int n, unsigned seed)> make;
  };
  const Case cases[] = {
      {"DenseIntegers", [](int n, unsigned seed) { return Augmented::Random(n, seed); }},
      {"Decimals", [](int n, unsigned seed) {
         return Drawn(n, seed, 1.0, {0.1L, -0.3L, 2.5L, 1.0L / 3, -7.25L, 1e-3L, 123456.789L});
       }},
      // Zeros of either sign: rows skip steps; some columns run out of pivots.
      {"SignedZeros", [](int n, unsigned seed) { return Drawn(n, seed, 0.4, {-2, -1, 1, 3}); }},
      // Magnitudes equal as doubles tie although the Extended values differ.
      {"TiesAsDoubles", [](int n, unsigned seed) {
         return Drawn(n, seed, 1.0, {-1, 1, -(1 + 0x1p-60L), 1 + 0x1p-60L, 3, -3 - 0x1p-58L});
       }},
      // Beyond the double range the candidates rank by their Extended magnitude.
      {"BeyondTheDoubleRange", [](int n, unsigned seed) { return Drawn(n, seed, 1.0, {1e400L, -3e350L, 1, -2}); }},
      // Near the ends of the extended range: overflows in the elimination and
      // in the back substitution, underflows to zero.
      {"ExtremeMagnitudes", [](int n, unsigned seed) {
         return Drawn(n, seed, 0.8, {1e4000L, -1e-4000L, 1e2500L, 1e-2500L, 1, -1});
       }},
      // Already triangular (nothing to eliminate), tiny pivots under huge
      // entries: the back substitution overflows part way.
      {"TriangularWithTinyPivots", [](int n, unsigned seed) {
         Augmented m = Drawn(n, seed, 1.0, {1e3000L, 1, -2});
         const Augmented diagonal = Drawn(n, seed + 1, 1.0, {1e-3000L, 1, 2});
         for (int r = 0; r < n; ++r) {
           for (int c = 0; c < r; ++c) m[r][c] = 0;
           m[r][r] = diagonal[r][r];
         }
         return m;
       }},
  };
  // How often each outcome came up: the table must reach all of them.
  int solved = 0, singular = 0, overflowInElimination = 0, overflowInBackSubstitution = 0;
  for (const Case& c : cases)
    for (int n = 1; n <= kMaxRecordedUnknowns; ++n)
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << c.name << " n=" << n << " seed=" << seed);
        const SolveRecord r = ExpectSameAsSolveSystem(c.make(n, seed * 1009u + static_cast<unsigned>(n)));
        if (HasFailure()) return;
        solved += r.outcome == RecordedOutcome::Solved;
        singular += r.outcome == RecordedOutcome::Singular;
        overflowInElimination += r.outcome == RecordedOutcome::Overflow && r.back.empty();
        overflowInBackSubstitution += r.outcome == RecordedOutcome::Overflow && !r.back.empty();
      }
  EXPECT_GT(solved, 0);
  EXPECT_GT(singular, 0);
  EXPECT_GT(overflowInElimination, 0);
  EXPECT_GT(overflowInBackSubstitution, 0);
}

}  // namespace
