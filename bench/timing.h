// Timing for the benchmarks: the best time and the spread of a piece of work
// run several times. The machine is shared, so the best run is the one least
// disturbed, and the spread says how disturbed the others were.
//
//   Timings plain;                              // runs interleaved with others
//   for (...) plain.Add(Seconds([&] { ... }));
//   std::printf("%s\n", plain.Text().c_str());  // " 12.3 ms + 4%"
//
//   const Timing t = Measure(3, [&] { ... });   // three runs in a row
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The seconds `work` takes.
template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Timings {
 public:
  void Add(double seconds) { seconds_.push_back(seconds); }
  double Best() const { return *std::min_element(seconds_.begin(), seconds_.end()); }
  // (worst - best) / best
  double Spread() const { return (*std::max_element(seconds_.begin(), seconds_.end()) - Best()) / Best(); }
  std::string Text() const {
    char buf[64];
    const double best = Best();
    if (best >= 1)
      std::snprintf(buf, sizeof buf, "%7.3f s  +%3.0f%%", best, 100 * Spread());
    else
      std::snprintf(buf, sizeof buf, "%7.1f ms +%3.0f%%", best * 1e3, 100 * Spread());
    return buf;
  }

 private:
  std::vector<double> seconds_;
};

struct Timing {
  double best = 0;    // seconds
  double spread = 0;  // (worst - best) / best
};

inline Timing Measure(int runs, const std::function<void()>& work) {
  Timings timings;
  for (int i = 0; i < runs; ++i) timings.Add(Seconds(work));
  return {timings.Best(), timings.Spread()};
}
