#include "exact/accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "exact/decimal_text.h"
#include "exact/exact_format.h"
#include "solver/errors.h"
#include "solver/number_text.h"

void ExtendedToRational(fmpq_t result, Extended value) {
  // value = m x 2^(e - 64) with m a 64-bit integer: frexpl and ldexpl are exact.
  int e = 0;
  const Extended fraction = frexpl(fabsl(value), &e);
  const auto m = static_cast<uint64_t>(ldexpl(fraction, 64));
  Integer mantissa;
  fmpz_set_ui(mantissa.get(), m);
  if (value < 0) fmpz_neg(mantissa.get(), mantissa.get());
  fmpq_set_fmpz_frac(result, mantissa.get(), Integer(1).get());
  const long shift = static_cast<long>(e) - 64;
  if (shift >= 0) {
    fmpq_mul_2exp(result, result, static_cast<flint_bitcnt_t>(shift));
  } else {
    fmpq_div_2exp(result, result, static_cast<flint_bitcnt_t>(-shift));
  }
}

namespace {

void DecimalToRational(fmpq_t result, const Decimal& d) {
  if (d.digits.empty()) {
    fmpq_zero(result);
    return;
  }
  Integer digits;
  fmpz_set_str(digits.get(), d.digits.c_str(), 10);
  if (d.negative) fmpz_neg(digits.get(), digits.get());
  Rational scale;
  PowerOfTen(scale.get(), d.exponent);
  fmpq_set_fmpz_frac(result, digits.get(), Integer(1).get());
  fmpq_mul(result, result, scale.get());
}

}  // namespace

namespace {

// The largest k from 0 to kResultDigits with error <= 1/2 x 10^(E - k), where
// 10^(E-1) <= size < 10^E; size is not zero.
int DigitsWithin(const fmpq_t error, const fmpq_t size) {
  Rational bound;
  const long e = DecimalExponent(size);
  // The bound grows as k falls: the first k it holds for is the largest.
  for (int k = kResultDigits; k > 0; --k) {
    PowerOfTen(bound.get(), e - k);
    fmpq_div_2exp(bound.get(), bound.get(), 1);
    if (fmpq_cmp(error, bound.get()) <= 0) return k;
  }
  return 0;
}

struct Residual {
  Rational largest;  // the largest |Ax - b| over the equations
  int equation = 0;  // its equation, counted from 1
  Rational sum;      // |Ax - b| summed over the equations
};

// |Ax - b|, exactly: x as rationals, made integers by their common
// denominator d, so that each equation's residual is
// |A'X - b' d| / (d 10^Scale(r)) with A', b' the system's integer rows.
Residual Residuals(const ExactSystem& system, const std::vector<Rational>& x) {
  const int n = system.Unknowns();
  Integer d(1);
  for (const Rational& xj : x) fmpz_lcm(d.get(), d.get(), fmpq_denref(xj.get()));
  IntegerMatrix a(n, n), scaledX(n, 1), ax(n, 1);
  for (int j = 0; j < n; ++j) {
    const fmpq* xj = x[static_cast<size_t>(j)].get();
    fmpz_divexact(scaledX.at(j, 0), d.get(), fmpq_denref(xj));
    fmpz_mul(scaledX.at(j, 0), scaledX.at(j, 0), fmpq_numref(xj));
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system.Rows().at(r, c));
  fmpz_mat_mul(ax.get(), a.get(), scaledX.get());
  Residual out;
  Rational residual, scale;
  Integer b;
  for (int r = 0; r < n; ++r) {
    fmpz_mul(b.get(), system.Rows().at(r, n), d.get());
    fmpz_sub(ax.at(r, 0), ax.at(r, 0), b.get());
    fmpz_abs(ax.at(r, 0), ax.at(r, 0));
    fmpq_set_fmpz_frac(residual.get(), ax.at(r, 0), d.get());
    PowerOfTen(scale.get(), -system.Scale(r));
    fmpq_mul(residual.get(), residual.get(), scale.get());
    fmpq_add(out.sum.get(), out.sum.get(), residual.get());
    if (r == 0 || fmpq_cmp(residual.get(), out.largest.get()) > 0) {
      fmpq_set(out.largest.get(), residual.get());
      out.equation = r + 1;
    }
  }
  return out;
}

// |A|1, the largest column sum of |a|: row r's integers over 10^Scale(r). The
// sums are taken in integers over the common denominator 10^(largest scale),
// which is divided out once: a fraction's sum at each entry would reduce by a
// gcd a million times at n = 1000.
Rational ColumnSumNorm(const ExactSystem& system) {
  const int n = system.Unknowns();
  const auto count = static_cast<size_t>(n);
  long top = 0;
  for (int r = 0; r < n; ++r) top = std::max(top, system.Scale(r));
  std::vector<Integer> sums(count);
  Integer multiplier;
  for (int r = 0; r < n; ++r) {
    fmpz_set_ui(multiplier.get(), 10);
    fmpz_pow_ui(multiplier.get(), multiplier.get(), static_cast<ulong>(top - system.Scale(r)));
    for (int c = 0; c < n; ++c) {
      const fmpz* a = system.Rows().at(r, c);
      if (fmpz_sgn(a) < 0)
        fmpz_submul(sums[static_cast<size_t>(c)].get(), a, multiplier.get());
      else
        fmpz_addmul(sums[static_cast<size_t>(c)].get(), a, multiplier.get());
    }
  }
  const Integer* largest = &sums[0];
  for (const Integer& sum : sums)
    if (fmpz_cmp(sum.get(), largest->get()) > 0) largest = &sum;
  Integer denominator;
  fmpz_set_ui(denominator.get(), 10);
  fmpz_pow_ui(denominator.get(), denominator.get(), static_cast<ulong>(top));
  Rational norm;
  fmpq_set_fmpz_frac(norm.get(), largest->get(), denominator.get());
  return norm;
}

// v >= 0 rounded down to 64 significant bits: floor(v 2^s) / 2^s, with s
// chosen so that the quotient has 64 or 65 bits.
void FloorTo64Bits(fmpq_t out, const fmpq_t v) {
  if (fmpq_is_zero(v)) {
    fmpq_zero(out);
    return;
  }
  const long shift = 64 - static_cast<long>(fmpz_bits(fmpq_numref(v))) + static_cast<long>(fmpz_bits(fmpq_denref(v)));
  if (shift >= 0)
    fmpq_mul_2exp(out, v, static_cast<ulong>(shift));
  else
    fmpq_div_2exp(out, v, static_cast<ulong>(-shift));
  Integer quotient;
  fmpz_fdiv_q(quotient.get(), fmpq_numref(out), fmpq_denref(out));
  fmpq_set_fmpz_frac(out, quotient.get(), Integer(1).get());
  if (shift >= 0)
    fmpq_div_2exp(out, out, static_cast<ulong>(shift));
  else
    fmpq_mul_2exp(out, out, static_cast<ulong>(-shift));
}

}  // namespace

int CorrectDigits(const fmpq_t shown, const fmpq_t exact) {
  if (fmpq_is_zero(exact)) return fmpq_is_zero(shown) ? kResultDigits : 0;
  Rational error;
  fmpq_sub(error.get(), shown, exact);
  fmpq_abs(error.get(), error.get());
  return DigitsWithin(error.get(), exact);
}

AccuracyReport CheckAccuracy(const ExactSystem& system, const ExactSolution& solution, const ProgramAnswer& answer,
                             char separator) {
  const int n = system.Unknowns();
  AccuracyReport report;
  report.n = n;
  report.outcome = answer.outcome;
  report.exactKind = solution.Kind();

  // Step 1: each delivered unknown, as shown, against its exact value; the
  // largest error and the largest exact unknown, for the digits judged
  // against the whole answer.
  std::vector<Rational> shown(answer.values.size());
  Rational error, largestError, largestExact, magnitude;
  for (size_t i = 0; i < answer.values.size(); ++i) {
    UnknownCheck check;
    check.unknown = n - static_cast<int>(i);
    check.value = answer.values[i];
    check.shown = answer.shown[i];
    DecimalToRational(shown[i].get(), ReadDecimal(check.shown, separator).value_or(Decimal{}));
    if (solution.Kind() == Solvability::Unique) {
      const fmpq* exact = solution.Value(check.unknown);
      check.correctDigits = CorrectDigits(shown[i].get(), exact);
      check.exact = DecimalText(exact, kExactDigits, separator, &check.exactIsWhole);
      if (report.fewestDigits < 0 || check.correctDigits < report.fewestDigits) {
        report.fewestDigits = check.correctDigits;
        report.fewestDigitsUnknown = check.unknown;
      }
      fmpq_sub(error.get(), shown[i].get(), exact);
      fmpq_abs(error.get(), error.get());
      if (fmpq_cmp(error.get(), largestError.get()) > 0) fmpq_set(largestError.get(), error.get());
      fmpq_abs(magnitude.get(), exact);
      if (fmpq_cmp(magnitude.get(), largestExact.get()) > 0) fmpq_set(largestExact.get(), magnitude.get());
    }
    report.unknowns.push_back(std::move(check));
  }
  if (answer.values.size() != static_cast<size_t>(n) || answer.outcome != ProgramAnswer::Outcome::kSolved)
    return report;

  // Step 2: the digits right against the largest unknown, which an unknown
  // much smaller than the others can lack on its own without any fault of
  // the system's.
  if (solution.Kind() == Solvability::Unique)
    report.wholeDigits = fmpq_is_zero(largestExact.get()) ? (fmpq_is_zero(largestError.get()) ? kResultDigits : 0)
                                                          : DigitsWithin(largestError.get(), largestExact.get());

  // Step 3: the residuals, exactly: of the answer as shown (the 15-digit
  // texts), and of the program's 80-bit values behind them.
  std::vector<Rational> x(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) fmpq_set(x[static_cast<size_t>(j)].get(), shown[static_cast<size_t>(n - 1 - j)].get());
  const Residual printed = Residuals(system, x);
  for (int j = 0; j < n; ++j)
    ExtendedToRational(x[static_cast<size_t>(j)].get(), answer.values[static_cast<size_t>(n - 1 - j)]);
  const Residual internal = Residuals(system, x);
  report.hasResidual = true;
  report.largestResidual = DecimalText(printed.largest.get(), 6, separator, &report.residualExact);
  report.residualEquation = printed.equation;
  report.internalResidual = DecimalText(internal.largest.get(), 6, separator, &report.internalResidualExact);
  report.internalResidualEquation = internal.equation;

  // Step 4: the condition number's lower bound |A|1 |e|1 / |r|1 from the
  // 80-bit values' error e and residual r (both 0 or neither: A is regular).
  if (solution.Kind() != Solvability::Unique || fmpq_is_zero(internal.sum.get())) return report;
  // Each |e| enters the sum rounded down to 64 significant bits, a fraction
  // over a power of two: the sum stays a lower bound, and adding it costs no
  // gcd of the exact values' long denominators.
  Rational errorSum, bound, term;
  for (int j = 0; j < n; ++j) {
    fmpq_sub(error.get(), x[static_cast<size_t>(j)].get(), solution.Value(j + 1));
    fmpq_abs(error.get(), error.get());
    FloorTo64Bits(term.get(), error.get());
    fmpq_add(errorSum.get(), errorSum.get(), term.get());
  }
  fmpq_mul(bound.get(), ColumnSumNorm(system).get(), errorSum.get());
  fmpq_div(bound.get(), bound.get(), internal.sum.get());
  report.conditionAtLeast = DecimalText(bound.get(), 3, separator);
  report.illConditioned = DecimalExponent(bound.get()) > kIllConditionedDigits;
  return report;
}
