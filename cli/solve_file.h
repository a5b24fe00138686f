// The work of velmora-solve without the process around it: data-file bytes in,
// result lines and an exit status out. Used by the command and its fuzz target.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/system_answer.h"

enum SolveExit { kSolved = 0, kSingular = 1, kBadFile = 2, kOverflow = 3, kNoMemory = 4, kUsageError = 64 };

struct SolveReport {
  int status;
  std::string message;  // for standard error; empty when solved
  // The system as read and the program's answer to it, when the file gave a
  // system that was solved (solved, singular, or an overflow in the solve):
  // what the exact answer and the accuracy report are about.
  std::optional<SystemAnswer> system;
};

// The lines of a data file that are not numbers and so count as 0.
struct NotNumbers {
  struct Line {
    size_t number;          // from 1, in the file
    std::string_view text;  // points into the bytes given to SolveDataFile
  };
  static constexpr size_t kListed = 10;
  std::vector<Line> listed;  // the first kListed, in file order
  size_t count = 0;          // all of them
};

struct SolveOptions {
  // A line that is not a number refuses the file (kBadFile) instead of
  // counting as 0.
  bool strict = false;
  // Keep the texts as read in the report's `system`, for the exact answer.
  bool keepTexts = false;
  // Told once, after every line has been read and before anything is solved,
  // when some lines are not numbers.
  std::function<void(const NotNumbers&)> notNumbers;
};

// Reads the bytes as the program's load command reads a data file (line ends,
// byte 0, n from the line count, lines that are no number count as 0, a number
// beyond the double range is an overflow) and solves the system as its Compute
// command does (solver/system_answer.h). Each unknown's line
// ("x[k] = value\n", last unknown first) goes to `emit` as soon as it is
// known, so the lines before an overflow are out.
//
//   "2\n1\n5\n1\n-1\n1\n"          -> x[2] = 1, x[1] = 2; kSolved
//   "2\n1\n5\n1\n-1\n1\n\n"        -> kBadFile, "Nieprawidłowa ilość danych w pliku"
//   "2\n1\n5\n1\nabc\n1\n"         -> notNumbers {5, "abc"}, then solved with 0 there;
//                                     under strict: kBadFile, "1 line is not a number"
SolveReport SolveDataFile(std::string_view bytes, const std::function<void(std::string_view)>& emit,
                          const SolveOptions& options = {});
