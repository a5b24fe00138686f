#include "solve_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "errors.h"
#include "matrix.h"
#include "reference_solver.h"

namespace {

using Deliveries = std::vector<std::pair<int, Extended>>;

struct SolveRun {
  SolveOutcome outcome;
  Extended product = 1.0L;
  Deliveries deliveries;
};

SolveRun Solve(const Augmented& m) {
  SolveRun run{};
  std::vector<Extended> solution(static_cast<size_t>(m.n() + 1));
  run.outcome = SolveSystem(m.n(), m.rows(), solution.data(), run.product,
                            [&](int k, Extended v) { run.deliveries.emplace_back(k, v); });
  return run;
}

std::string Hex(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

void ExpectSameMatrix(const Augmented& a, const Augmented& b) {
  for (int r = 0; r <= a.n(); ++r)
    for (int c = 0; c <= a.n() + 1; ++c)
      ASSERT_TRUE(SameBits(a[r][c], b[r][c]))
          << "a[" << r << "][" << c << "] " << Hex(a[r][c]) << " vs " << Hex(b[r][c]);
}

struct Example {
  const char* name;
  Augmented matrix;
  Deliveries expected;  // empty: singular
};

TEST(SolveSystem, WorkedExamples) {
  const Example examples[] = {
      // No exchange (magnitudes 2 and 1); row 1 becomes (0, -3 | -3), product -6.
      {"TwoUnknowns", {{2, 1, 5}, {1, -1, 1}}, {{2, 1}, {1, 2}}},
      // k = 0: rows 0 and 1 tie, row 0 stays; row 2 is skipped (zero entry);
      // k = 1: row 2 wins and is exchanged with row 1.
      {"TieThenExchange", {{1, 10, 0, 11}, {1, 10, 1, 12}, {0, 1, 0, 1}}, {{3, 1}, {2, 1}, {1, 1}}},
      {"AboutWindowExample", {{3, 4, 5, 10}, {4, -2, 1, 0}, {1, 0, 1, 5}}, {{3, 11.25L}, {2, -6.875L}, {1, -6.25L}}},
      {"DependentRows", {{1, 2, 3}, {2, 4, 6}}, {}},
      {"OneUnknown", {{4, 2}}, {{1, 0.5L}}},
      {"ZeroMatrix", {{0, 0, 0}, {0, 0, 0}}, {}},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.name);
    Augmented m(e.matrix);
    const SolveRun run = Solve(m);
    EXPECT_EQ(run.outcome, e.expected.empty() ? SolveOutcome::Singular : SolveOutcome::Solved);
    ASSERT_EQ(run.deliveries.size(), e.expected.size());
    for (size_t i = 0; i < e.expected.size(); ++i) {
      EXPECT_EQ(run.deliveries[i].first, e.expected[i].first);
      EXPECT_TRUE(SameBits(run.deliveries[i].second, e.expected[i].second)) << Hex(run.deliveries[i].second);
    }
  }
}

TEST(SolveSystem, TwoUnknownsReducedMatrixAndProduct) {
  Augmented m{{2, 1, 5}, {1, -1, 1}};
  const SolveRun run = Solve(m);
  EXPECT_EQ(m[1][0], 0.0L);
  EXPECT_EQ(m[1][1], -3.0L);
  EXPECT_EQ(m[1][2], -3.0L);
  EXPECT_EQ(run.product, -6.0L);
}

TEST(SolveSystem, ZeroAndNegativeZeroRowsAreLeftUntouched) {
  // Row 1 holds a zero of either sign in the pivot column at k = 0 and becomes
  // the pivot row at k = 1: it must come out with every bit as it went in (a
  // division by its zero would have turned it into infinities).
  for (Extended zero : {0.0L, -0.0L}) {
    Augmented m{{2, 3, 1, 7}, {zero, 5, 1, 1}, {0, 0, 1, 1}};
    const SolveRun run = Solve(m);
    EXPECT_EQ(run.outcome, SolveOutcome::Solved);
    const Extended row1[] = {zero, 5, 1, 1};
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(SameBits(m[1][c], row1[c])) << c;
  }
}

TEST(SolveSystem, MagnitudesEqualAsDoublesTie) {
  // 1 + 2^-60 rounds to 1 as a double: a tie, so the earlier row keeps the pivot
  // although the later entry is larger as an Extended real.
  const Extended larger = 1.0L + 0x1p-60L;
  Augmented m{{1, 2, 3}, {larger, 1, 1}};
  Solve(m);
  EXPECT_EQ(m[0][0], 1.0L);
  EXPECT_EQ(m[0][1], 2.0L);
}

TEST(SolveSystem, TinyEntriesCountAsZeroForThePivotButAreEliminated) {
  // 2^-1076 rounds to a zero double: row 1 does not win the pivot against
  // row 0's zero, yet it is eliminated because its entry is not zero.
  const Extended tiny = 0x1p-1076L;
  Augmented m{{0, 1, 1}, {tiny, 1, 2}};
  const SolveRun run = Solve(m);
  EXPECT_EQ(m[1][1], -1.0L);  // (1 / tiny) * 0 - 1
  EXPECT_EQ(m[1][2], -1.0L);
  EXPECT_EQ(run.outcome, SolveOutcome::Singular);  // the first pivot is 0
}

TEST(SolveSystem, HugeCandidatesChooseTheLargestExtendedMagnitude) {
  Augmented m{{1e300L, 1, 0, 1}, {1e400L, 0, 1, 2}, {-2e400L, 1, 1, 3}};
  const Augmented before(m);
  const SolveRun run = Solve(m);
  EXPECT_EQ(run.outcome, SolveOutcome::Solved);
  Augmented expected(before);
  ASSERT_TRUE(reference::Eliminate(3, expected.rows()));
  ExpectSameMatrix(m, expected);
  // Row 2 (-2e400) won the first pivot.
  EXPECT_EQ(m[0][0], -2e400L);
}

TEST(SolveSystem, TinyAndHugeDiagonalsAreRegular) {
  // 1000 equations with diagonal 1e-5 or 1e5: the pivot product under- or
  // overflows, but the system is regular and is solved.
  for (Extended d : {1e-5L, 1e5L}) {
    const int n = 1000;
    Augmented m(n);
    for (int i = 0; i < n; ++i) {
      m[i][i] = d;
      m[i][n] = d * (i + 1);
    }
    const SolveRun run = Solve(m);
    ASSERT_EQ(run.outcome, SolveOutcome::Solved);
    ASSERT_EQ(run.deliveries.size(), 1000u);
    EXPECT_EQ(run.deliveries.front().first, 1000);
    EXPECT_EQ(run.deliveries.front().second, 1000.0L);
    EXPECT_EQ(run.deliveries.back().second, 1.0L);
    EXPECT_TRUE(run.product == 0.0L || std::isinf(run.product));
  }
}

TEST(SolveSystem, OverflowInEliminationDeliversNothing) {
  // Row 1 is eliminated by dividing 1e4000 by 1e-4000: beyond the extended range.
  Augmented m{{1, 1, 1}, {1e-4000L, 1e4000L, 1}};
  SolveRun run{};
  std::vector<Extended> solution(3);
  EXPECT_THROW(SolveSystem(2, m.rows(), solution.data(), run.product,
                           [&](int k, Extended v) { run.deliveries.emplace_back(k, v); }),
               EOverflow);
  EXPECT_TRUE(run.deliveries.empty());
}

TEST(SolveSystem, OverflowInBackSubstitutionKeepsEarlierDeliveries) {
  // x2 = 1 is delivered; x1 = (1e4000 - 1) / 1e-4000 overflows.
  Augmented m{{1e-4000L, 1, 1e4000L}, {0, 1, 1}};
  Deliveries deliveries;
  std::vector<Extended> solution(3, -7.0L);
  Extended product = 1.0L;
  try {
    SolveSystem(2, m.rows(), solution.data(), product,
                [&](int k, Extended v) { deliveries.emplace_back(k, v); });
    FAIL() << "no overflow";
  } catch (const EOverflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0], std::make_pair(2, 1.0L));
  EXPECT_EQ(solution[1], -7.0L);  // the overflowed unknown is not stored
}

TEST(SolveSystem, UnusedRowAndColumnAreNeverTouched) {
  Augmented m = Augmented::Random(7, 3);
  for (int c = 0; c <= 8; ++c) m[7][c] = 99;
  for (int r = 0; r <= 7; ++r) m[r][8] = 99;
  Solve(m);
  for (int c = 0; c <= 8; ++c) EXPECT_EQ(m[7][c], 99.0L);
  for (int r = 0; r <= 7; ++r) EXPECT_EQ(m[r][8], 99.0L);
}

// Random dense systems, including sizes where rescaled entries leave the
// double range: same bytes as the plain loops, for every entry and unknown.
TEST(SolveSystem, MatchesThePlainLoopsBitForBit) {
  const int sizes[] = {1, 2, 3, 5, 8, 17, 33, 64, 100, 257};
  for (int n : sizes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed);
      Augmented m = Augmented::Random(n, seed * 7919u + static_cast<unsigned>(n));
      Augmented expected(m);
      const bool finite = reference::Eliminate(n, expected.rows());
      SolveRun run{};
      try {
        run = Solve(m);
      } catch (const EOverflow&) {
        EXPECT_FALSE(finite);
        continue;
      }
      ASSERT_TRUE(finite);
      ExpectSameMatrix(m, expected);
      if (run.outcome == SolveOutcome::Solved) {
        const auto x = reference::BackSubstitute(n, expected.rows());
        ASSERT_EQ(run.deliveries.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(SameBits(run.deliveries[i].second, x[i]));
      }
    }
  }
}

TEST(SolveSystem, ThousandUnknownDenseSystemSolvesWithoutOverflow) {
  // Integer entries -9..9 with a known integer solution x_c = c mod 7 - 3.
  const int n = 1000;
  Augmented m = Augmented::Random(n, 2026);
  for (int r = 0; r < n; ++r) {
    Extended b = 0;
    for (int c = 0; c < n; ++c) b += m[r][c] * ((c % 7) - 3);
    m[r][n] = b;
  }
  const SolveRun run = Solve(m);
  ASSERT_EQ(run.outcome, SolveOutcome::Solved);
  ASSERT_EQ(run.deliveries.size(), 1000u);
  for (const auto& [k, v] : run.deliveries) EXPECT_NEAR(static_cast<double>(v), ((k - 1) % 7) - 3, 1e-9) << k;
}

}  // namespace
