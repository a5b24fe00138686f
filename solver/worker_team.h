// A small team of threads for one solve: started once, reused for every piece
// of work handed to it, and joined when the team goes out of scope, so no
// thread outlives the call that made it.
//
// Each member runs with the extended-precision, round-to-nearest x87 control
// word and every exception masked, like the caller. A member's x87 status
// flags are its own: after each piece of work the team collects their
// overflow flags for the caller, who checks its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace elimination {

class TeamJob {
 public:
  // Runs on every member at once; member 0 is the calling thread.
  virtual void Work(int member) = 0;

 protected:
  ~TeamJob() = default;
};

class WorkerTeam {
 public:
  // Starts `workers` threads besides the caller, or as many as the system
  // grants (possibly none: the caller then does all the work alone).
  explicit WorkerTeam(int workers);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // Members, the caller included.
  int Size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs job.Work on every member and returns once all have finished. True
  // when the work raised the overflow flag on some thread other than the
  // caller (whose own flag stays raised for it to read).
  bool Run(TeamJob& job);

 private:
  void Loop(int member);

  std::vector<std::thread> threads_;
  std::atomic<uint32_t> generation_{0};
  std::atomic<int> pending_{0};
  std::atomic<bool> overflow_{false};
  TeamJob* job_ = nullptr;
  bool stopping_ = false;
};

}  // namespace elimination
