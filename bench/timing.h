// Best time and spread of a piece of work run several times: the machine is
// shared, so the best run is the one least disturbed.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

struct Timing {
  double best = 0;    // seconds
  double spread = 0;  // (worst - best) / best
};

inline Timing Measure(int runs, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const auto [lo, hi] = std::minmax_element(seconds.begin(), seconds.end());
  return {*lo, (*hi - *lo) / *lo};
}
