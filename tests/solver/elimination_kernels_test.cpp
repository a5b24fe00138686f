// Each x87 kernel on its own against a plain loop over the single step
//   x = ((x / divisor) * pivot) - subtrahend
// in the order the plain elimination uses: same bytes in every element, same
// overflow flag, and nothing written outside the elements.
#include "elimination_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "elimination.h"
#include "solver/extended.h"
#include "x87.h"

namespace {

using elimination::ApplyStepsToColumn;
using elimination::ApplyStepsToRow;
using elimination::kBatchRows;
using elimination::kGroupColumns;
using elimination::kPanel;

static_assert(kGroupColumns == kBatchRows, "one Lanes type serves both kernels");
using Lanes = std::array<Extended, kGroupColumns>;

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

Lanes All(Extended v) {
  Lanes l;
  l.fill(v);
  return l;
}

// The single step of the plain elimination, each operation rounded on its own.
Extended Step(Extended x, Extended divisor, Extended pivot, Extended subtrahend) {
  return ((x / divisor) * pivot) - subtrahend;
}

std::string Hex(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

void ExpectSameEntries(const Extended* kernel, const Extended* plain, size_t count) {
  for (size_t i = 0; i < count; ++i)
    EXPECT_TRUE(SameBits(kernel[i], plain[i])) << "entry " << i << ": kernel " << Hex(kernel[i]) << ", plain loop "
                                               << Hex(plain[i]);
}

// The x87 register stack is empty between calls (the calling convention): a
// kernel that left a register behind would spoil the caller's next operation.
bool RegisterStackEmpty() {
  struct {
    uint16_t control, unused0, status, unused1, tags, unused2;
    uint32_t pointers[4];
  } env;
  asm volatile("fnstenv %0" : "=m"(env));
  x87::SetControlWord(env.control);  // fnstenv masks every exception; put the word back
  return env.tags == 0xFFFF;
}

// A step the kernel applies: its number in the panel, the row's divisor, the
// pivot and the pivot row's entry above each element.
struct RowStep {
  uint8_t number;
  Extended divisor, pivot;
  Lanes subtrahends;
};

struct RowCase {
  const char* name;
  Lanes x;
  std::vector<RowStep> steps;
  bool overflows;
};

// Panel steps not in the list have a zero divisor, as the caller leaves them
// out for, and a NaN pivot and subtrahends: a kernel that touched one would
// show it in every element.
TEST(EliminationKernels, RowKernelMatchesTheSingleStep) {
  const RowCase cases[] = {
      {"EveryStepInOrder",
       {1.1L, -2.3L, 3.7L, 1e10L, -5e-7L, 0.1L},
       {{0, 3, 1.5L, {0.7L, -0.1L, 2, 1e9L, 3e-7L, 1.0L / 3}},
        {1, -7, 11, {1, 2, 3, 4, 5, 6}},
        {2, 0.3L, -2.5L, {-1e-3L, 1e3L, 0.5L, -0.25L, 7, 1e-20L}}},
       false},
      {"NoStepLeavesTheGroupAlone", {-0.0L, LDBL_TRUE_MIN, -LDBL_MAX, 1e-4000L, 1, 1.0L / 3}, {}, false},
      // Steps 0, 2, 3 and 5..30 are left out; step 31 is the last a panel has.
      {"GapsInTheStepList",
       {2, -3, 5, -7, 11, -13},
       {{1, 0.9L, 1.25L, {0.5L, 0.25L, -1, 4, -8, 1e5L}},
        {4, -1.7L, 3, {1, 1, 1, -1, -1, -1}},
        {31, 6.1L, -0.3L, {1e-5L, 2e-5L, 3e-5L, 4e-5L, 5e-5L, 6e-5L}}},
       false},
      // The last group of a row, two columns wide, run padded with zeros
      // (zero subtrahends from the padded pivot rows too): the padding stays
      // zero, whatever the divisors, and cannot overflow.
      {"PaddedNarrowGroup",
       {1e-4000L, -3e-4000L, 0, 0, 0, 0},
       {{0, 1e-4500L, 1e300L, {2e799L, 5, 0, 0, 0, 0}}, {1, -1e-4000L, 1e-4600L, {-1e4000L, 1e4000L, 0, 0, 0, 0}}},
       false},
      // The sign of every zero result follows from the operations in order:
      // x - s with x and s zeros, and a zero pivot (all candidates were zero
      // as doubles) giving zeros whose sign comes from x / d.
      {"ZerosOfBothSigns",
       {0.0L, -0.0L, 0.0L, -0.0L, 1, -1},
       {{0, -2, 3, {0.0L, 0.0L, -0.0L, -0.0L, -1.5L, 1.5L}},
        {1, 0.5L, -0.0L, {-0.0L, 0.0L, 0.0L, -0.0L, 0.0L, -0.0L}}},
       false},
      // Gradual underflow: subnormal elements, divisors, pivots and results,
      // rounded to the few bits a subnormal has.
      {"Subnormals",
       {LDBL_TRUE_MIN, 5 * LDBL_TRUE_MIN, -LDBL_MIN / 3, LDBL_MIN, 1e-4940L, -7e-4945L},
       {{0, 3, 0.7L, All(LDBL_TRUE_MIN)}, {1, 3 * LDBL_TRUE_MIN, 1e-4930L, {0, -LDBL_MIN, 1e-4945L, 0, 0, 1e-4940L}}},
       false},
      {"BeyondTheDoubleRange",
       {1e4000L, -1e-4000L, 3e309L, -2e-320L, 1e-400L, 5e400L},
       {{0, 1e3000L, 1e-500L, {3e499L, -1e-3500L, 1e-9L, 0, 1e-4000L, -1e200L}},
        {1, -1e-2000L, 1e2000L, {-1e4500L, 1e-2000L, 1e4800L, 7e310L, 1e-2000L, 1e4000L}}},
       false},
      {"OverflowInTheQuotient", {LDBL_MAX, 1, 2, 3, 4, 5}, {{0, 0.5L, 1, All(0)}}, true},
      {"OverflowInTheProduct", {1, 2, 3, 4, LDBL_MAX, 6}, {{0, 1, 2, All(0)}}, true},
      {"OverflowInTheDifference", {1, 2, LDBL_MAX, 4, 5, 6}, {{0, 1, 1, {0, 0, -LDBL_MAX, 0, 0, 0}}}, true},
      // The quotient overflows and the zero pivot turns it into a NaN: only
      // the flag tells the overflow.
      {"OverflowedQuotientTimesZeroPivot", {1, 1e4000L, 3, 4, 5, 6}, {{0, 1e-4000L, 0, All(0)}}, true},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    x87::Scope environment;
    const size_t panel = kPanel, width = kGroupColumns;
    std::vector<Extended> divisors(panel, 0.0L), pivots(panel, kNaN), subtrahends(panel * width, kNaN);
    for (size_t s = 0; s < panel; s += 2) divisors[s] = -0.0L;
    std::vector<uint8_t> list;
    for (const RowStep& step : c.steps) {
      list.push_back(step.number);
      divisors[step.number] = step.divisor;
      pivots[step.number] = step.pivot;
      std::copy(step.subtrahends.begin(), step.subtrahends.end(), subtrahends.begin() + step.number * width);
    }

    // The plain loop: each element through the listed steps in order.
    Lanes plain = c.x;
    x87::ClearFlags();
    for (size_t e = 0; e < plain.size(); ++e)
      for (uint8_t s : list) plain[e] = Step(plain[e], divisors[s], pivots[s], subtrahends[s * plain.size() + e]);
    const bool plainOverflow = x87::OverflowRaised();

    // The kernel on the group inside a row, between sentinels.
    std::array<Extended, kGroupColumns + 2> row;
    row.fill(kNaN);
    std::copy(c.x.begin(), c.x.end(), row.begin() + 1);
    std::array<Extended, kGroupColumns + 2> expected = row;
    std::copy(plain.begin(), plain.end(), expected.begin() + 1);
    x87::ClearFlags();
    ApplyStepsToRow(row.data() + 1, divisors.data(), pivots.data(), subtrahends.data(), list.data(), list.size());
    const bool kernelOverflow = x87::OverflowRaised();

    EXPECT_TRUE(RegisterStackEmpty());
    ExpectSameEntries(row.data(), expected.data(), row.size());
    EXPECT_EQ(plainOverflow, c.overflows);
    EXPECT_EQ(kernelOverflow, c.overflows);
  }
}

// A step for a batch of rows: the pivot, the pivot row's entry in the shared
// column, and each row's divisor.
struct ColumnStep {
  Extended pivot, subtrahend;
  Lanes divisors;
};

struct ColumnCase {
  const char* name;
  Lanes x;
  std::vector<ColumnStep> steps;
  bool overflows;
};

TEST(EliminationKernels, ColumnKernelMatchesTheSingleStep) {
  const ColumnCase cases[] = {
      {"EveryStepInOrder",
       {1.1L, -2.3L, 3.7L, 1e10L, -5e-7L, 0.1L},
       {{1.5L, 0.7L, {3, -7, 0.3L, 11, 1e-3L, -1e5L}},
        {11, -1.0L / 3, {-0.9L, 2, 17, 1e-7L, 3, 0.01L}},
        {-2.5L, 1e-3L, {1, 1, -1, 1.0L / 7, 9, 2.5L}}},
       false},
      {"NoStepLeavesTheColumnAlone", {-0.0L, LDBL_TRUE_MIN, -LDBL_MAX, 1e-4000L, 1, 1.0L / 3}, {}, false},
      {"ZerosOfBothSigns",
       {0.0L, -0.0L, 0.0L, -0.0L, 1, -1},
       {{3, 0.0L, {-2, -2, 2, 2, -2, 2}}, {-0.0L, 0.0L, {0.5L, -0.5L, 0.5L, -0.5L, 3, -3}}},
       false},
      {"Subnormals",
       {LDBL_TRUE_MIN, 5 * LDBL_TRUE_MIN, -LDBL_MIN / 3, LDBL_MIN, 1e-4940L, -7e-4945L},
       {{0.7L, LDBL_TRUE_MIN, {3, 3, -3, 1e10L, 7, 0.5L}},
        {1e-4930L, -LDBL_MIN, {3 * LDBL_TRUE_MIN, 1, LDBL_MIN, 1e-4945L, 2, 1e-4940L}}},
       false},
      {"BeyondTheDoubleRange",
       {1e4000L, -1e-4000L, 3e309L, -2e-320L, 1e-400L, 5e400L},
       {{1e-500L, 3e499L, {1e3000L, -1e-3000L, 1e1000L, -1e-1000L, 1e-3000L, 1e1000L}},
        {1e2000L, -1e4500L, {-1e-2000L, 1e2000L, 1e1500L, 3e-1000L, 1e1000L, 1e2000L}}},
       false},
      {"OverflowInTheQuotient", {LDBL_MAX, 1, 2, 3, 4, 5}, {{1, 0, {0.5L, 1, 1, 1, 1, 1}}}, true},
      {"OverflowInTheProduct", {1, 2, 3, 4, LDBL_MAX, 6}, {{2, 0, All(1)}}, true},
      {"OverflowInTheDifference", {1, 2, LDBL_MAX, 4, 5, 6}, {{1, -LDBL_MAX, All(1)}}, true},
      {"OverflowedQuotientTimesZeroPivot", {1, 1e4000L, 3, 4, 5, 6}, {{0, 0, All(1e-4000L)}}, true},
  };
  // Each row: its divisors in columns first..first+count-1, then a gap, then
  // the element in `column`, then a sentinel; every other entry a sentinel.
  constexpr size_t first = 3;
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    x87::Scope environment;
    const size_t count = c.steps.size(), column = first + count + 1, width = column + 2;
    std::vector<Extended> pivots, subtrahends;
    for (const ColumnStep& step : c.steps) {
      pivots.push_back(step.pivot);
      subtrahends.push_back(step.subtrahend);
    }
    std::vector<std::vector<Extended>> rows(kBatchRows, std::vector<Extended>(width, kNaN));
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i][column] = c.x[i];
      for (size_t s = 0; s < count; ++s) rows[i][first + s] = c.steps[s].divisors[i];
    }

    // The plain loop: each row's element through steps 0..count-1.
    std::vector<std::vector<Extended>> plain = rows;
    x87::ClearFlags();
    for (std::vector<Extended>& row : plain)
      for (size_t s = 0; s < count; ++s) row[column] = Step(row[column], row[first + s], pivots[s], subtrahends[s]);
    const bool plainOverflow = x87::OverflowRaised();

    Extended* rowPointers[kBatchRows];
    for (size_t i = 0; i < rows.size(); ++i) rowPointers[i] = rows[i].data();
    x87::ClearFlags();
    ApplyStepsToColumn(rowPointers, column, first, pivots.data(), subtrahends.data(), count);
    const bool kernelOverflow = x87::OverflowRaised();

    EXPECT_TRUE(RegisterStackEmpty());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "row " << i);
      ExpectSameEntries(rows[i].data(), plain[i].data(), width);
    }
    EXPECT_EQ(plainOverflow, c.overflows);
    EXPECT_EQ(kernelOverflow, c.overflows);
  }
}

}  // namespace
