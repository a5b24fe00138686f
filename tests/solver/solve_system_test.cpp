#include "solver/solve_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "matrix.h"
#include "reference_solver.h"
#include "solver/errors.h"
#include "x87.h"

namespace {

using Deliveries = std::vector<std::pair<int, Extended>>;

struct SolveRun {
  SolveOutcome outcome;
  Extended product = 1.0L;
  Deliveries deliveries;
};

SolveRun Solve(Augmented& m) {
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

// The solver's thread count for one test; automatic again afterwards.
class SolveThreads {
 public:
  explicit SolveThreads(int count) { SetSolveThreads(count); }
  ~SolveThreads() { SetSolveThreads(0); }
  SolveThreads(const SolveThreads&) = delete;
  SolveThreads& operator=(const SolveThreads&) = delete;
};

enum class Outcome { Solved, Singular, Overflow };

const char* Name(Outcome o) {
  return o == Outcome::Solved ? "solved" : o == Outcome::Singular ? "singular" : "overflow";
}

// Runs the plain loops and SolveSystem with `threads` threads on copies of m
// and expects the same outcome, the same bytes in every entry of the block and
// the same deliveries. Returns the outcome. The plain loops' overflow is read
// from the x87 flag, which also catches an overflowed quotient that a zero
// pivot then turns into a NaN rather than an infinity.
Outcome ExpectAsPlainLoops(const Augmented& m, int threads) {
  const int n = m.n();
  Augmented plain(m);
  bool overflow;
  {
    x87::Scope environment;
    overflow = !reference::Eliminate(n, plain.rows()) || x87::OverflowRaised();
  }
  Augmented fast(m);
  SolveThreads count(threads);
  SolveRun run{};
  if (overflow) {
    EXPECT_THROW(run = Solve(fast), EOverflow);
    EXPECT_TRUE(run.deliveries.empty());
    return Outcome::Overflow;
  }
  run = Solve(fast);
  ExpectSameMatrix(fast, plain);
  bool singular = false;
  for (int i = 0; i < n; ++i) singular |= plain[i][i] == 0.0L;
  EXPECT_EQ(run.outcome, singular ? SolveOutcome::Singular : SolveOutcome::Solved);
  if (singular) {
    EXPECT_TRUE(run.deliveries.empty());
    return Outcome::Singular;
  }
  const auto x = reference::BackSubstitute(n, plain.rows());
  EXPECT_EQ(run.deliveries.size(), x.size());
  for (size_t i = 0; i < x.size() && i < run.deliveries.size(); ++i) {
    EXPECT_EQ(run.deliveries[i].first, n - static_cast<int>(i));
    EXPECT_TRUE(SameBits(run.deliveries[i].second, x[i])) << "unknown " << n - static_cast<int>(i);
  }
  return Outcome::Solved;
}

// Random dense systems of sizes around the 32-column panels and the 6-column
// groups (so the last panel and the last group are narrow), including sizes
// where rescaled entries leave the double range: same bytes as the plain
// loops with one, two and three threads.
TEST(SolveSystem, MatchesThePlainLoopsBitForBit) {
  const int sizes[] = {1, 2, 3, 5, 6, 7, 8, 17, 31, 32, 33, 63, 64, 65, 100, 257};
  for (int n : sizes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const Augmented m = Augmented::Random(n, seed * 7919u + static_cast<unsigned>(n));
      for (int threads = 1; threads <= 3; ++threads) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed << " threads=" << threads);
        ExpectAsPlainLoops(m, threads);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Entries drawn from `values`, each one with the given probability, else a
// zero of random sign.
Augmented Sparse(int n, unsigned seed, double density, std::vector<Extended> values) {
  Augmented m(n);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c) m[r][c] = u(gen) < density ? values[pick(gen)] : (u(gen) < 0.5 ? 0.0L : -0.0L);
  return m;
}

std::vector<Extended> Digits() { return {-9, -8, -7, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

// Columns 0..39 upper triangular with a unit diagonal (rows 40 on have zeros
// of either sign there, so the first 40 steps skip them); at step 40, in the
// middle of the second panel, the pivot is 1.1e4932 and every product with a
// quotient above 1.09 overflows. Row 40's other entries are small.
Augmented HugePivotAtStep40(int n, unsigned seed, int firstOverflowColumn) {
  Augmented m = Augmented::Random(n, seed);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < 40; ++c) {
      if (r == c) m[r][c] = 1;
      if (r > c) m[r][c] = (r + c) % 2 ? 0.0L : -0.0L;
    }
  m[40][40] = 1.1e4932L;
  // Rows below keep a non-zero divisor in column 40 and zeros (so quotients of
  // zero) in columns 41 .. firstOverflowColumn-1.
  for (int r = 41; r < n; ++r) {
    if (m[r][40] == 0) m[r][40] = 1;
    for (int c = 41; c < firstOverflowColumn; ++c) m[r][c] = (r + c) % 2 ? 0.0L : -0.0L;
  }
  return m;
}

struct Case {
  const char* name;
  std::function<Augmented()> make;
  std::optional<Outcome> expected;  // none: whatever the plain loops give
};

// Systems that lead the blocked elimination through its special paths; each
// one with one, two and three threads against the plain loops.
TEST(SolveSystem, SpecialSystemsMatchThePlainLoops) {
  const Case cases[] = {
      // Zeros of either sign in the pivot columns, inside panels and in the
      // steps applied to the columns right of them: rows skip steps, so rows
      // differ in the steps that apply to them.
      {"BandWithSignedZeros", [] {
         Augmented m = Sparse(70, 11, 0.0, {1});
         std::mt19937 gen(5);
         for (int r = 0; r < 70; ++r) {
           for (int c = std::max(0, r - 3); c <= std::min(69, r + 3); ++c) m[r][c] = static_cast<int>(gen() % 9) + 1;
           m[r][70] = static_cast<int>(gen() % 19) - 9;
         }
         return m;
       }, Outcome::Solved},
      {"SparseSignedZeros", [] { return Sparse(90, 12, 0.3, Digits()); }, std::nullopt},
      {"UpperTriangularInput", [] {
         Augmented m = Augmented::Random(75, 13);
         for (int r = 0; r < 75; ++r) {
           for (int c = 0; c < r; ++c) m[r][c] = (r * c) % 2 ? 0.0L : -0.0L;
           if (m[r][r] == 0) m[r][r] = 5;
         }
         return m;
       }, Outcome::Solved},
      // Rows 40 on are zero in columns 0..39: whole panels pass them by.
      {"RowsSkippedByWholePanels", [] {
         Augmented m = Augmented::Random(75, 14);
         for (int r = 40; r < 75; ++r)
           for (int c = 0; c < 40; ++c) m[r][c] = c % 3 ? 0.0L : -0.0L;
         return m;
       }, std::nullopt},
      {"ZeroColumnIsSingular", [] {
         Augmented m = Augmented::Random(50, 15);
         for (int r = 0; r < 50; ++r) m[r][10] = r % 2 ? 0.0L : -0.0L;
         return m;
       }, Outcome::Singular},
      // Ties: magnitudes equal as doubles keep the earlier row, even where
      // the Extended values differ (1 + 2^-60 rounds to 1).
      {"TiesEverywhere", [] { return Sparse(45, 16, 1.0, {-1, 1}); }, std::nullopt},
      {"TiesAsDoubles", [] { return Sparse(40, 17, 1.0, {-1, 1, -(1 + 0x1p-60L), 1 + 0x1p-60L, 3, -3 - 0x1p-58L}); },
       std::nullopt},
      // Half the rows beyond the double range: those candidates rank above
      // the others and among themselves by their Extended magnitudes.
      {"BeyondTheDoubleRange", [] {
         Augmented m = Augmented::Random(50, 18);
         for (int r = 0; r < 50; r += 2)
           for (int c = 0; c <= 50; ++c) m[r][c] *= (r % 4 ? 1e400L : -3e350L);
         return m;
       }, Outcome::Solved},
      // A column of entries at most 2^-1075: zero as pivot magnitudes, yet
      // their rows are eliminated.
      {"TinyColumn", [] {
         Augmented m = Augmented::Random(40, 19);
         for (int r = 0; r < 40; ++r) m[r][5] *= 0x1p-1100L;
         return m;
       }, std::nullopt},
      {"DiagonallyDominant", [] {
         Augmented m = Augmented::Random(150, 20);
         for (int r = 0; r < 150; ++r) m[r][r] = 9 * 150;
         return m;
       }, Outcome::Solved},
      // Overflow at step 40, inside the second panel: in the panel's own
      // columns and in every column right of it, ...
      {"OverflowInsideAPanel", [] { return HugePivotAtStep40(100, 21, 41); }, Outcome::Overflow},
      // ... only in the columns right of the panel (the threads' share), ...
      {"OverflowRightOfThePanel", [] { return HugePivotAtStep40(100, 22, 64); }, Outcome::Overflow},
      // ... or only in the right-hand side, the last and narrow column group.
      {"OverflowInTheRightHandSideOnly", [] { return HugePivotAtStep40(100, 23, 100); }, Outcome::Overflow},
  };
  for (const Case& c : cases) {
    const Augmented m = c.make();
    for (int threads = 1; threads <= 3; ++threads) {
      SCOPED_TRACE(testing::Message() << c.name << " threads=" << threads);
      const Outcome outcome = ExpectAsPlainLoops(m, threads);
      if (c.expected) {
        EXPECT_STREQ(Name(outcome), Name(*c.expected));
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
