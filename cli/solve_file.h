// The work of velmora-solve without the process around it: data-file bytes in,
// result lines and an exit status out. Used by the command and its fuzz target.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum SolveExit { kSolved = 0, kSingular = 1, kBadFile = 2, kOverflow = 3, kNoMemory = 4, kUsageError = 64 };

struct SolveReport {
  int status;
  std::string message;  // for standard error; empty when solved
};

// Reads the bytes as the program's load command reads a data file (line ends,
// byte 0, n from the line count, lines that are no number count as 0, a number
// beyond the double range is an overflow) and solves the system as its Compute
// command does. Each unknown's line ("x[k] = value\n", last unknown first) goes
// to `emit` as soon as it is known, so the lines before an overflow are out.
SolveReport SolveDataFile(std::string_view bytes, const std::function<void(std::string_view)>& emit);
