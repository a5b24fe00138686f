// Test helpers: augmented matrices in array blocks, filled from rows of values.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "solver/alloc_array.h"
#include "solver/extended.h"

// An augmented matrix of n+1 rows of n+2 Extended reals in an array block,
// released on destruction.
class Augmented {
 public:
  explicit Augmented(int n)
      : n_(n), a_(static_cast<Extended**>(alloc_array(2, sizeof(Extended), n + 1, n + 2))) {
    for (int r = 0; r <= n; ++r)
      for (int c = 0; c <= n + 1; ++c) a_[r][c] = 0.0L;
  }
  Augmented(std::initializer_list<std::initializer_list<Extended>> rows)
      : Augmented(static_cast<int>(rows.size())) {
    int r = 0;
    for (const auto& row : rows) {
      int c = 0;
      for (Extended v : row) a_[r][c++] = v;
      ++r;
    }
  }
  Augmented(const Augmented& other) : Augmented(other.n_) {
    for (int r = 0; r <= n_; ++r)
      for (int c = 0; c <= n_ + 1; ++c) a_[r][c] = other.a_[r][c];
  }
  Augmented& operator=(const Augmented&) = delete;
  ~Augmented() { std::free(a_); }

  int n() const { return n_; }
  Extended** rows() const { return a_; }
  Extended* operator[](int r) const { return a_[r]; }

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
  Extended** a_;
};
