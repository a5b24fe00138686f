#include "worker_team.h"

#include <system_error>

#include "x87.h"

namespace elimination {

namespace {

// How long a waiting thread polls before it sleeps in the kernel: long enough
// to catch the next piece of work when it follows at once, short enough not to
// hold a core that another process could use.
constexpr int kPolls = 2000;

inline void Relax() { __builtin_ia32_pause(); }

// Waits until `value` differs from `old` and returns the new value.
template <typename T>
T AwaitChange(std::atomic<T>& value, T old) {
  for (int poll = 0; poll < kPolls; ++poll) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    Relax();
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

}  // namespace

WorkerTeam::WorkerTeam(int workers) {
  threads_.reserve(static_cast<size_t>(workers > 0 ? workers : 0));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back(&WorkerTeam::Loop, this, i + 1);
    } catch (const std::system_error&) {
      break;  // fewer threads only means the caller does more of the work
    }
  }
}

WorkerTeam::~WorkerTeam() {
  stopping_ = true;
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerTeam::Run(TeamJob& job) {
  if (threads_.empty()) {
    job.Work(0);
    return false;
  }
  // Step 1: set up the round. No member touches job_, overflow_ or pending_
  // now (each finished the last round before pending_ reached 0), so these
  // stores can be relaxed: the release on generation_ below publishes them,
  // and a member reads them only after its acquire load has seen the new
  // generation.
  job_ = &job;
  overflow_.store(false, std::memory_order_relaxed);
  pending_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  job.Work(0);
  // Step 2: wait for the members. The acquire load that reads 0 reads the
  // last of their fetch_subs, and every earlier one heads a release sequence
  // that the later ones continue, so it synchronizes with all of them: each
  // member's work and its overflow_ store happen before what follows.
  for (int left = pending_.load(std::memory_order_acquire); left != 0;)
    left = AwaitChange(pending_, left);
  // Relaxed is enough: ordered after every member's store by step 2.
  return overflow_.load(std::memory_order_relaxed);
}

void WorkerTeam::Loop(int member) {
  x87::SetControlWord(x87::kExtendedNearest);
  x87::ClearFlags();
  uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(generation_, seen);
    if (stopping_) return;
    job_->Work(member);
    if (x87::OverflowRaised()) {
      // Relaxed: the fetch_sub below (release) carries it to the caller, and
      // members only ever store true, so their order does not matter.
      overflow_.store(true, std::memory_order_relaxed);
      x87::ClearFlags();
    }
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

}  // namespace elimination
