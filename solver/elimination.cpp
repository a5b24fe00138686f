#include "elimination.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "elimination_kernels.h"
#include "pivot.h"
#include "worker_team.h"
#include "x87.h"

namespace elimination {

namespace {

static_assert(kPanel >= 1 && kPanel <= 64);

// Bit s: the row's divisor for the panel's step s is non-zero, so the step
// applies to the row. A zero divisor (either sign) leaves the row alone.
using StepMask = uint64_t;

// Column groups one thread takes at a time, at most: their subtrahends
// (kPanel x 6 each) stay close in the cache while the rows stream past.
constexpr int kMaxChunkGroups = 8;
constexpr size_t kGroupSubtrahends = size_t{kPanel} * kGroupColumns;

// Systems smaller than this are solved by one thread: starting another costs
// more than it saves.
constexpr int kThreadedFrom = 96;
constexpr int kMaxThreads = 8;

// Entries move bit for bit, padding included, without passing through the
// x87 unit.
void SwapRuns(Extended* x, Extended* y, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned char t[sizeof(Extended)];
    std::memcpy(t, x + i, sizeof t);
    std::memcpy(x + i, y + i, sizeof t);
    std::memcpy(y + i, t, sizeof t);
  }
}

void CopyRun(Extended* to, const Extended* from, size_t count) {
  std::memcpy(to, from, count * sizeof(Extended));
}

// The panel's steps that apply to a row, in order.
size_t StepList(StepMask mask, uint8_t* steps) {
  size_t count = 0;
  for (; mask != 0; mask &= mask - 1) steps[count++] = static_cast<uint8_t>(__builtin_ctzll(mask));
  return count;
}

// Pivot choice: the row from k down with the greatest magnitude in column k.
int ChoosePivotRow(int n, Extended** a, int k) {
  int best = k;
  pivot::Magnitude bestMagnitude = pivot::Of(a[k][k]);
  for (int j = k + 1; j < n; ++j) {
    const pivot::Magnitude m = pivot::Of(a[j][k]);
    if (pivot::Greater(m, bestMagnitude)) {
      best = j;
      bestMagnitude = m;
    }
  }
  return best;
}

struct Panel {
  int n;
  Extended** a;
  int k0;     // first column (and first pivot row)
  int width;  // columns k0 .. k0+width-1
  int exchanged[kPanel];  // step s exchanged rows k0+s and exchanged[s]
  Extended pivots[kPanel];
  StepMask* masks;  // one per row, for rows k0..n-1
};

// One step of the plain loops on one element, for the odd rows the kernels
// do not take. Every entry is divided by its row's divisor on its own: the
// roundings are part of the result, so no multiplier is formed.
inline Extended Step(Extended x, Extended divisor, Extended pivotValue, Extended subtrahend) {
  return ((x / divisor) * pivotValue) - subtrahend;
}

// Brings column k = k0+c of rows k0..n-1 through the panel's steps 0..c-1.
void UpdatePanelColumn(Panel& p, int c, Extended* subtrahends) {
  Extended** a = p.a;
  const int k0 = p.k0, k = k0 + c;
  const StepMask all = (StepMask{1} << c) - 1;

  // Step 1a: the pivot rows, top down; each result is the subtrahend of its
  // step for every row below.
  for (int i = 0; i < c; ++i) {
    Extended* row = a[k0 + i];
    Extended x = row[k];
    for (StepMask m = p.masks[k0 + i]; m != 0; m &= m - 1) {
      const int s = __builtin_ctzll(m);
      x = Step(x, row[k0 + s], p.pivots[s], subtrahends[s]);
    }
    if (p.masks[k0 + i] != 0) row[k] = x;
    subtrahends[i] = x;
  }

  // Step 1b: the candidate rows, six at a time where all steps apply to all
  // six; any other row one element at a time.
  Extended* batch[kBatchRows];
  int batched = 0;
  for (int j = k; j < p.n; ++j) {
    const StepMask mask = p.masks[j];
    if (mask == all) {
      batch[batched++] = a[j];
      if (batched == kBatchRows) {
        ApplyStepsToColumn(batch, static_cast<size_t>(k), static_cast<size_t>(k0), p.pivots,
                           subtrahends, static_cast<size_t>(c));
        batched = 0;
      }
      continue;
    }
    if (mask == 0) continue;
    Extended* row = a[j];
    Extended x = row[k];
    for (StepMask m = mask; m != 0; m &= m - 1) {
      const int s = __builtin_ctzll(m);
      x = Step(x, row[k0 + s], p.pivots[s], subtrahends[s]);
    }
    row[k] = x;
  }
  for (int b = 0; b < batched; ++b) {
    Extended* row = batch[b];
    Extended x = row[k];
    for (int s = 0; s < c; ++s) x = Step(x, row[k0 + s], p.pivots[s], subtrahends[s]);
    row[k] = x;
  }
}

// Factors the panel's columns: pivot choice, exchanges within the panel's
// own columns (the columns left and right of it take them later), and the
// record of which steps apply to which rows. It touches nothing outside its
// columns, its masks and its pivots, so it can run while the columns further
// right still receive the previous panel's steps. False on overflow.
bool FactorPanel(Panel& p) {
  Extended** a = p.a;
  const int n = p.n, k0 = p.k0;
  std::fill(p.masks + k0, p.masks + n, StepMask{0});
  Extended subtrahends[kPanel];
  for (int c = 0; c < p.width; ++c) {
    const int k = k0 + c;
    if (c > 0) UpdatePanelColumn(p, c, subtrahends);

    // Step 2: pivot choice and exchange. The divisors recorded so far sit in
    // the panel's columns and move with their rows; so do the masks.
    const int r = ChoosePivotRow(n, a, k);
    p.exchanged[c] = r;
    if (r != k) {
      SwapRuns(a[k] + k0, a[r] + k0, static_cast<size_t>(p.width));
      std::swap(p.masks[k], p.masks[r]);
    }
    p.pivots[c] = a[k][k];

    // Step 3: a[j][k] is row j's divisor for this step. It stays where it is
    // until the columns to the right have used it.
    for (int j = k + 1; j < n; ++j)
      if (a[j][k] != 0.0L) p.masks[j] |= StepMask{1} << c;
    if (x87::OverflowRaised()) return false;
  }
  return true;
}

// What step k0+c leaves in the pivot column of each row it eliminated:
// ((d / d) * a[k][k]) - a[k][k], computed as the plain loops compute it.
void FinishPanelColumns(const Panel& p) {
  for (int c = 0; c < p.width; ++c) {
    const int k = p.k0 + c;
    const Extended pivotValue = p.pivots[c];
    for (int j = k + 1; j < p.n; ++j) {
      if ((p.masks[j] >> c & 1) == 0) continue;
      Extended& d = p.a[j][k];
      d = Step(d, d, pivotValue, pivotValue);
    }
  }
}

// The panel's exchanges, in order, in columns 0 .. k0-1 (reduced already).
void ExchangeLeftColumns(const Panel& p) {
  for (int s = 0; s < p.width; ++s)
    if (p.exchanged[s] != p.k0 + s) SwapRuns(p.a[p.k0 + s], p.a[p.exchanged[s]], static_cast<size_t>(p.k0));
}

// The panel's exchanges and steps applied to the columns right of it. The
// columns come in groups of six (the last one possibly narrower), handed out
// to the team a few groups at a time.
//
// When another panel follows, the calling thread looks ahead: it brings that
// panel's columns (the first groups) up to date itself and factors the next
// panel while the other threads share out the remaining groups.
class TrailingUpdate final : public TeamJob {
 public:
  TrailingUpdate(const Panel& p, Panel* following, int members, std::vector<Extended>& scratch)
      : p_(p),
        first_(p.k0 + p.width),
        groups_((p.n + 1 - first_ + kGroupColumns - 1) / kGroupColumns),
        reserved_(following ? std::min(groups_, (following->width + kGroupColumns - 1) / kGroupColumns) : 0),
        members_(members),
        following_(following),
        scratch_(scratch),
        next_(reserved_) {}

  // Whether the following panel was factored without an overflow.
  bool FollowingFactored() const { return followingFactored_; }

  void Work(int member) override {
    Extended* subtrahends = scratch_.data() + static_cast<size_t>(member) * kMaxChunkGroups * kGroupSubtrahends;
    if (member == 0 && following_) {
      for (int g = 0; g < reserved_; g += kMaxChunkGroups)
        Update(g, std::min(g + kMaxChunkGroups, reserved_), subtrahends);
      followingFactored_ = FactorPanel(*following_);
      if (!followingFactored_) return;  // the solve ends; the others finish what they took
    }
    // next_ only hands out group numbers: the read-modify-write gives each
    // group to exactly one member whatever the ordering, the groups' columns
    // are disjoint, and the team's own release/acquire on starting and
    // finishing a round orders the work itself, so relaxed is enough.
    int g = next_.load(std::memory_order_relaxed);
    while (g < groups_) {
      // Large pieces first, small ones towards the end, so the threads finish
      // together.
      const int take = std::clamp((groups_ - g) / (2 * members_), 1, kMaxChunkGroups);
      if (next_.compare_exchange_weak(g, g + take, std::memory_order_relaxed)) {
        Update(g, g + take, subtrahends);
        g = next_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  // Columns first_ + 6g ..: one group of one row through the given steps. A
  // narrow group runs through a copy padded with zeros, whose results
  // (zeros) are thrown away and cannot overflow.
  void UpdateGroup(Extended* row, int g, const Extended* groupSubtrahends, const uint8_t* steps,
                   size_t count, Extended* result) const {
    const int column = first_ + g * kGroupColumns;
    const int width = std::min(kGroupColumns, p_.n + 1 - column);
    Extended* x = row + column;
    if (width == kGroupColumns) {
      if (count > 0) ApplyStepsToRow(x, row + p_.k0, p_.pivots, groupSubtrahends, steps, count);
      if (result) CopyRun(result, x, kGroupColumns);
      return;
    }
    Extended padded[kGroupColumns] = {};
    CopyRun(padded, x, static_cast<size_t>(width));
    if (count > 0) {
      ApplyStepsToRow(padded, row + p_.k0, p_.pivots, groupSubtrahends, steps, count);
      CopyRun(x, padded, static_cast<size_t>(width));
    }
    if (result) CopyRun(result, padded, kGroupColumns);
  }

  void Update(int g0, int g1, Extended* subtrahends) const {
    Extended** a = p_.a;
    const int k0 = p_.k0, end = first_;
    const int c0 = first_ + g0 * kGroupColumns, c1 = std::min(first_ + g1 * kGroupColumns, p_.n + 1);

    // Step 1: the exchanges the panel made, in order.
    for (int s = 0; s < p_.width; ++s)
      if (p_.exchanged[s] != k0 + s)
        SwapRuns(a[k0 + s] + c0, a[p_.exchanged[s]] + c0, static_cast<size_t>(c1 - c0));

    // Step 2: the pivot rows, top down. Row k0+i goes through the steps
    // before its own and then serves as the subtrahend row of step i.
    uint8_t steps[kPanel];
    for (int i = 0; i < p_.width; ++i) {
      Extended* row = a[k0 + i];
      const size_t count = StepList(p_.masks[k0 + i], steps);
      for (int g = g0; g < g1; ++g) {
        Extended* groupSubtrahends = subtrahends + static_cast<size_t>(g - g0) * kGroupSubtrahends;
        UpdateGroup(row, g, groupSubtrahends, steps, count, groupSubtrahends + static_cast<size_t>(i) * kGroupColumns);
      }
    }

    // Step 3: every row below the panel through all the steps that apply to
    // it. These rows are independent of each other.
    for (int j = end; j < p_.n; ++j) {
      // The next row's entries and divisors are fetched while this one is
      // computed.
      if (j + 1 < p_.n) {
        const Extended* next = a[j + 1];
        for (const Extended* x = next + c0; x < next + c1; x += 4) __builtin_prefetch(x, 1);
        for (const Extended* d = next + k0; d < next + k0 + p_.width; d += 4) __builtin_prefetch(d, 0);
      }
      const StepMask mask = p_.masks[j];
      if (mask == 0) continue;
      const size_t count = StepList(mask, steps);
      Extended* row = a[j];
      for (int g = g0; g < g1; ++g)
        UpdateGroup(row, g, subtrahends + static_cast<size_t>(g - g0) * kGroupSubtrahends, steps, count, nullptr);
    }
  }

  const Panel& p_;
  const int first_;
  const int groups_;
  const int reserved_;  // groups the caller keeps for the following panel
  const int members_;
  Panel* const following_;
  std::vector<Extended>& scratch_;
  std::atomic<int> next_;
  bool followingFactored_ = true;
};

int AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int AutomaticThreads(int n) {
  if (n < kThreadedFrom) return 1;
  static const int cores = AvailableCores();
  return std::min(cores, kMaxThreads);
}

bool Eliminate(int n, Extended** a, int threads) {
  if (n <= 0) return true;
  WorkerTeam team(std::max(threads, 1) - 1);
  const int members = team.Size();
  std::vector<Extended> scratch(static_cast<size_t>(members) * kMaxChunkGroups * kGroupSubtrahends);

  // Two panels are alive at a time: the one whose steps the columns right of
  // it receive, and the following one, factored meanwhile. Each has its own
  // masks.
  std::vector<StepMask> masks[2] = {std::vector<StepMask>(static_cast<size_t>(n)),
                                    std::vector<StepMask>(static_cast<size_t>(n))};
  Panel panels[2];
  auto start = [&](Panel& p, int k0) {
    p = Panel{};
    p.n = n;
    p.a = a;
    p.k0 = k0;
    p.width = std::min(kPanel, n - k0);
    p.masks = masks[k0 / kPanel % 2].data();
  };

  start(panels[0], 0);
  if (!FactorPanel(panels[0])) return false;
  for (int k0 = 0;; k0 += kPanel) {
    Panel& p = panels[k0 / kPanel % 2];
    Panel* following = nullptr;
    if (k0 + kPanel < n) {
      following = &panels[(k0 / kPanel + 1) % 2];
      start(*following, k0 + kPanel);
    }
    // Step 1: the panel's exchanges reach the reduced columns on its left.
    ExchangeLeftColumns(p);
    // Step 2: its steps reach the columns on its right, while the next panel
    // is factored.
    TrailingUpdate update(p, following, members, scratch);
    const bool overflowElsewhere = team.Run(update);
    if (overflowElsewhere || x87::OverflowRaised() || !update.FollowingFactored()) return false;
    // Step 3: its divisors give way to what its steps leave there.
    FinishPanelColumns(p);
    if (!following) return true;
  }
}

}  // namespace elimination
