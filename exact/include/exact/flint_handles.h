// Owning handles for FLINT's integers, rationals and matrices: each
// initialises its object on construction and clears it on destruction, so a
// value is never leaked on an early return or an exception. They move and do
// not copy. get() hands the object to FLINT's functions.
//
// FLINT objects stay in the thread that made them: results leave a worker
// thread as texts (see exact/exact_report.h).
#pragma once

#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

class Integer {
 public:
  Integer() { fmpz_init(v_); }
  explicit Integer(long value) { fmpz_init_set_si(v_, value); }
  ~Integer() { fmpz_clear(v_); }
  Integer(Integer&& other) noexcept { fmpz_init(v_); fmpz_swap(v_, other.v_); }
  Integer& operator=(Integer&& other) noexcept { fmpz_swap(v_, other.v_); return *this; }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  fmpz* get() { return v_; }
  const fmpz* get() const { return v_; }

 private:
  fmpz_t v_;
};

class Rational {
 public:
  Rational() { fmpq_init(v_); }
  Rational(long num, unsigned long den) { fmpq_init(v_); fmpq_set_si(v_, num, den); }
  ~Rational() { fmpq_clear(v_); }
  Rational(Rational&& other) noexcept { fmpq_init(v_); fmpq_swap(v_, other.v_); }
  Rational& operator=(Rational&& other) noexcept { fmpq_swap(v_, other.v_); return *this; }
  Rational(const Rational&) = delete;
  Rational& operator=(const Rational&) = delete;
  fmpq* get() { return v_; }
  const fmpq* get() const { return v_; }

 private:
  fmpq_t v_;
};

class IntegerMatrix {
 public:
  IntegerMatrix(long rows, long cols) { fmpz_mat_init(m_, rows, cols); }
  ~IntegerMatrix() { fmpz_mat_clear(m_); }
  IntegerMatrix(IntegerMatrix&& other) noexcept { fmpz_mat_init(m_, 0, 0); fmpz_mat_swap(m_, other.m_); }
  IntegerMatrix& operator=(IntegerMatrix&& other) noexcept { fmpz_mat_swap(m_, other.m_); return *this; }
  IntegerMatrix(const IntegerMatrix&) = delete;
  IntegerMatrix& operator=(const IntegerMatrix&) = delete;
  fmpz_mat_struct* get() { return m_; }
  const fmpz_mat_struct* get() const { return m_; }
  fmpz* at(long r, long c) const { return fmpz_mat_entry(m_, r, c); }

 private:
  fmpz_mat_t m_;
};

class RationalMatrix {
 public:
  RationalMatrix(long rows, long cols) { fmpq_mat_init(m_, rows, cols); }
  ~RationalMatrix() { fmpq_mat_clear(m_); }
  RationalMatrix(RationalMatrix&& other) noexcept { fmpq_mat_init(m_, 0, 0); fmpq_mat_swap(m_, other.m_); }
  RationalMatrix& operator=(RationalMatrix&& other) noexcept { fmpq_mat_swap(m_, other.m_); return *this; }
  RationalMatrix(const RationalMatrix&) = delete;
  RationalMatrix& operator=(const RationalMatrix&) = delete;
  fmpq_mat_struct* get() { return m_; }
  const fmpq_mat_struct* get() const { return m_; }
  fmpq* at(long r, long c) const { return fmpq_mat_entry(m_, r, c); }

 private:
  fmpq_mat_t m_;
};
