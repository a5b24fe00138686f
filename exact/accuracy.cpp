#include "exact/accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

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

int CorrectDigits(const fmpq_t shown, const fmpq_t exact) {
  if (fmpq_is_zero(exact)) return fmpq_is_zero(shown) ? kResultDigits : 0;
  Rational error, bound;
  fmpq_sub(error.get(), shown, exact);
  fmpq_abs(error.get(), error.get());
  const long e = DecimalExponent(exact);
  // The bound 1/2 x 10^(E - k) grows as k falls: the first k it holds for is
  // the largest.
  for (int k = kResultDigits; k > 0; --k) {
    PowerOfTen(bound.get(), e - k);
    fmpq_div_2exp(bound.get(), bound.get(), 1);
    if (fmpq_cmp(error.get(), bound.get()) <= 0) return k;
  }
  return 0;
}

AccuracyReport CheckAccuracy(const ExactSystem& system, const ExactSolution& solution, const ProgramAnswer& answer,
                             char separator) {
  const int n = system.Unknowns();
  AccuracyReport report;
  report.n = n;
  report.outcome = answer.outcome;
  report.exactKind = solution.Kind();

  // Step 1: each delivered unknown against its exact value.
  Rational shown;
  for (size_t i = 0; i < answer.values.size(); ++i) {
    UnknownCheck check;
    check.unknown = n - static_cast<int>(i);
    check.value = answer.values[i];
    check.shown = answer.shown[i];
    if (solution.Kind() == Solvability::Unique) {
      DecimalToRational(shown.get(), ReadDecimal(check.shown, separator).value_or(Decimal{}));
      check.correctDigits = CorrectDigits(shown.get(), solution.Value(check.unknown));
      check.exact = DecimalText(solution.Value(check.unknown), kExactDigits, separator, &check.exactIsWhole);
      if (report.fewestDigits < 0 || check.correctDigits < report.fewestDigits) {
        report.fewestDigits = check.correctDigits;
        report.fewestDigitsUnknown = check.unknown;
      }
    }
    report.unknowns.push_back(std::move(check));
  }
  if (answer.values.size() != static_cast<size_t>(n) || answer.outcome != ProgramAnswer::Outcome::kSolved)
    return report;

  // Step 2: the residual. The program's x_j = m_j 2^(e_j) all become integers
  // X_j = x_j 2^s for one shift s; then A'X - b' 2^s (A', b' the integer rows)
  // divided by 2^s 10^Scale(r) is equation r's residual.
  std::vector<Rational> x(static_cast<size_t>(n));
  long shift = 0;
  for (int j = 0; j < n; ++j) {
    Rational& xj = x[static_cast<size_t>(j)];
    ExtendedToRational(xj.get(), answer.values[static_cast<size_t>(n - 1 - j)]);
    shift = std::max(shift, static_cast<long>(fmpz_sizeinbase(fmpq_denref(xj.get()), 2)) - 1);
  }
  IntegerMatrix a(n, n), scaledX(n, 1), ax(n, 1);
  for (int j = 0; j < n; ++j) {
    const fmpq* xj = x[static_cast<size_t>(j)].get();
    fmpz_mul_2exp(scaledX.at(j, 0), fmpq_numref(xj), static_cast<flint_bitcnt_t>(shift));
    fmpz_divexact(scaledX.at(j, 0), scaledX.at(j, 0), fmpq_denref(xj));
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system.Rows().at(r, c));
  fmpz_mat_mul(ax.get(), a.get(), scaledX.get());
  Rational residual, largest, scale;
  Integer b;
  for (int r = 0; r < n; ++r) {
    fmpz_mul_2exp(b.get(), system.Rows().at(r, n), static_cast<flint_bitcnt_t>(shift));
    fmpz_sub(ax.at(r, 0), ax.at(r, 0), b.get());
    fmpz_abs(ax.at(r, 0), ax.at(r, 0));
    fmpz_one(b.get());
    fmpz_mul_2exp(b.get(), b.get(), static_cast<flint_bitcnt_t>(shift));
    fmpq_set_fmpz_frac(residual.get(), ax.at(r, 0), b.get());
    PowerOfTen(scale.get(), -system.Scale(r));
    fmpq_mul(residual.get(), residual.get(), scale.get());
    if (r == 0 || fmpq_cmp(residual.get(), largest.get()) > 0) {
      fmpq_set(largest.get(), residual.get());
      report.residualEquation = r + 1;
    }
  }
  report.hasResidual = true;
  report.largestResidual = DecimalText(largest.get(), 6, separator, &report.residualExact);
  return report;
}
