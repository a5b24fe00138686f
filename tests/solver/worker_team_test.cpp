#include "worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>

#include "solver/extended.h"
#include "x87.h"

namespace {

using elimination::TeamJob;
using elimination::WorkerTeam;

// Counts the runs of each member; the members listed in `overflowOn` compute
// a result beyond the extended range.
class CountingJob final : public TeamJob {
 public:
  explicit CountingJob(unsigned overflowOn = 0) : overflowOn_(overflowOn) {}
  void Work(int member) override {
    runs_[member].fetch_add(1);
    if (overflowOn_ >> member & 1) {
      volatile Extended huge = LDBL_MAX;
      huge = huge * 2;
    }
  }
  int Runs(int member) const { return runs_[member].load(); }

 private:
  unsigned overflowOn_;
  std::atomic<int> runs_[8] = {};
};

TEST(WorkerTeam, EveryMemberRunsEachJobOnce) {
  WorkerTeam team(2);
  ASSERT_EQ(team.Size(), 3);
  CountingJob job;
  for (int round = 0; round < 100; ++round) team.Run(job);
  for (int member = 0; member < 3; ++member) EXPECT_EQ(job.Runs(member), 100) << member;
}

TEST(WorkerTeam, CallerAloneWithoutWorkers) {
  WorkerTeam team(0);
  ASSERT_EQ(team.Size(), 1);
  CountingJob job;
  EXPECT_FALSE(team.Run(job));
  EXPECT_EQ(job.Runs(0), 1);
}

// Each thread has its own x87 status word: an overflow on a worker must come
// back to the caller through Run, and must not stick to the next job.
TEST(WorkerTeam, OverflowOnAWorkerReachesTheCaller) {
  x87::Scope environment;
  WorkerTeam team(2);
  CountingJob overflowOnWorker(1u << 2);
  EXPECT_TRUE(team.Run(overflowOnWorker));
  EXPECT_FALSE(x87::OverflowRaised());
  CountingJob quiet;
  EXPECT_FALSE(team.Run(quiet));

  // The caller's own overflow stays in the caller's flags.
  CountingJob overflowOnCaller(1u << 0);
  EXPECT_FALSE(team.Run(overflowOnCaller));
  EXPECT_TRUE(x87::OverflowRaised());
}

}  // namespace
