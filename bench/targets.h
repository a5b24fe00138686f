// Targets for the benchmarks' figures. Each figure that has one is printed on
// a line of its own with its target, and "MISSED" at the end of the line when
// it is on the wrong side; any miss makes the benchmark's exit status 1, as a
// result that differs does.
//
//   Targets targets(24);                                // the labels' width
//   targets.AtLeast("elimination speed-up", ratio, 6);  // a ratio, "x"
//   targets.AtMost("load", load.best * 1e3, 100, " ms", 1);
//   return targets.ExitStatus(resultsRight);
//
// prints
//   elimination speed-up          6.84x  (target >= 6x)
//   load                         105.2 ms  (target <= 100 ms)  MISSED
//   targets: 1 of 2 missed
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

class Targets {
 public:
  explicit Targets(int labelWidth = 0) : labelWidth_(labelWidth) {}

  // `figure` must be at least `target`; returns whether it is. `unit` follows
  // the figure and the target, which is printed as briefly as it allows.
  bool AtLeast(const std::string& label, double figure, double target, const char* unit = "x", int decimals = 2) {
    return Record(label, figure, ">=", target, figure >= target, unit, decimals);
  }
  // `figure` must be at most `target`.
  bool AtMost(const std::string& label, double figure, double target, const char* unit = "x", int decimals = 2) {
    return Record(label, figure, "<=", target, figure <= target, unit, decimals);
  }

  int Count() const { return count_; }
  int Missed() const { return missed_; }

  // Prints how many targets were missed; 1 when any was, or when
  // `resultsRight` says a result differs, else 0.
  int ExitStatus(bool resultsRight) const {
    if (missed_ == 0)
      std::printf("targets: all %d met\n", count_);
    else
      std::printf("targets: %d of %d missed\n", missed_, count_);
    return missed_ == 0 && resultsRight ? 0 : 1;
  }

 private:
  bool Record(const std::string& label, double figure, const char* side, double target, bool met, const char* unit,
              int decimals) {
    ++count_;
    if (!met) ++missed_;
    // Padded by characters, not bytes: labels may hold Polish letters.
    const auto characters = std::count_if(label.begin(), label.end(), [](char c) { return (c & 0xC0) != 0x80; });
    const std::string padding(static_cast<size_t>(std::max<std::ptrdiff_t>(labelWidth_ - characters, 0)), ' ');
    std::printf("%s%s %9.*f%s  (target %s %g%s)%s\n", label.c_str(), padding.c_str(), decimals, figure, unit, side,
                target, unit, met ? "" : "  MISSED");
    std::fflush(stdout);
    return met;
  }

  int labelWidth_;
  int count_ = 0;
  int missed_ = 0;
};
