// The fuzz targets' yardstick for whole solves: SolveSystem and the plain loops
// of reference_solver.h on copies of one block, compared bit for bit (every
// entry of the block, the outcome, the diagonal product, every delivery and
// the solution block). The first difference is printed and aborts.
//
// solve_oracle.cpp is built without the fuzzer's coverage hooks and without
// the sanitizers: in the plain loops they cost more than the loops themselves
// (with them a run at n = 300 took twice as long) and show the fuzzer
// nothing that SolveSystem's own coverage and checks do not.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "solver/alloc_array.h"
#include "solver/extended.h"

namespace oracle {

// Names the failed check (the mutant runs report it) and aborts.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void Fail(const char* format, ...) {
  std::fputs("check failed: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

inline std::string Hex(Extended v) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", v);
  return text;
}

// n+1 rows of n+2 Extended reals in an array block, SolveSystem's layout.
class Block {
 public:
  explicit Block(int n)
      : n_(n), rows_(static_cast<Extended**>(alloc_array(2, sizeof(Extended), n + 1, n + 2))) {
    if (!rows_) Fail("no memory for n = %d", n);
    // Padding and all: the copies below are then byte for byte.
    std::memset(rows_[0], 0, static_cast<size_t>(n + 1) * static_cast<size_t>(n + 2) * sizeof(Extended));
  }
  Block(const Block& other) : Block(other.n_) {
    for (int r = 0; r <= n_; ++r) std::memcpy(rows_[r], other.rows_[r], static_cast<size_t>(n_ + 2) * sizeof(Extended));
  }
  Block& operator=(const Block&) = delete;
  ~Block() { std::free(rows_); }

  Extended** rows() const { return rows_; }
  Extended* operator[](int r) const { return rows_[r]; }

  // Sets an entry from its 10 significant bytes, without passing through the
  // x87 unit.
  void SetBits(int r, int c, const unsigned char bits[kExtendedBytes]) const {
    std::memcpy(&rows_[r][c], bits, kExtendedBytes);
  }

 private:
  int n_;
  Extended** rows_;
};

// What the plain loops give: an overflow in the elimination, a singular
// system, or the unknowns last first, ending before one whose back
// substitution overflowed (fewer than n of them then).
struct PlainSolve {
  bool eliminationOverflow = false;
  bool singular = false;
  std::vector<Extended> unknowns;
  bool Solved(int n) const { return !eliminationOverflow && !singular && unknowns.size() == static_cast<size_t>(n); }
};

// Solves a copy of `input` (rows 0..n-1, columns 0..n) with the plain loops and
// another with SolveSystem on `threads` threads (0: as many as it chooses
// itself), and checks that they agree. Returns the plain loops' result for
// checks of what the caller builds on it.
PlainSolve ExpectSolveAsPlainLoops(int n, const Block& input, int threads);
// The same with SolveSystem on each of the thread counts in turn, against one
// run of the plain loops.
PlainSolve ExpectSolveAsPlainLoops(int n, const Block& input, const std::vector<int>& threadCounts);

}  // namespace oracle
