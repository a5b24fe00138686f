// Test helpers: augmented matrices in array blocks, filled from rows of values.
#pragma once

#include <initializer_list>
#include <random>
#include <vector>

#include "solver/alloc_array.h"
#include "solver/extended.h"

// An augmented matrix of n+1 rows of n+2 Extended reals in an array block of
// its own, released on destruction. A const matrix gives only const rows.
class Augmented {
 public:
  explicit Augmented(int n)
      : n_(n), block_(alloc_array(2, sizeof(Extended), n + 1, n + 2)) {
    for (int r = 0; r <= n; ++r)
      for (int c = 0; c <= n + 1; ++c) block_.get()[r][c] = 0.0L;
  }
  Augmented(std::initializer_list<std::initializer_list<Extended>> rows)
      : Augmented(static_cast<int>(rows.size())) {
    int r = 0;
    for (const auto& row : rows) {
      int c = 0;
      for (Extended v : row) block_.get()[r][c++] = v;
      ++r;
    }
  }
  Augmented(const Augmented& other) : Augmented(other.n_) {
    for (int r = 0; r <= n_; ++r)
      for (int c = 0; c <= n_ + 1; ++c) block_.get()[r][c] = other[r][c];
  }
  Augmented& operator=(const Augmented&) = delete;

  int n() const { return n_; }
  Extended** rows() { return block_.get(); }
  const Extended* const* rows() const { return block_.get(); }
  Extended* operator[](int r) { return block_.get()[r]; }
  const Extended* operator[](int r) const { return block_.get()[r]; }

  // Dense integer entries from lo to hi.
  static Augmented Random(int n, unsigned seed, int lo = -9, int hi = 9) {
    Augmented m(n);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) m[r][c] = d(gen);
    return m;
  }

 private:
  int n_;
  ArrayBlock<Extended*> block_;
};
