/*
 * Converts FLINT integers and rationals to display text: integers, fractions in lowest terms,
 * decimals rounded to significant digits, shortened digit strings and counts with a plural word.
 * IntegerText underlies the fraction and decimal texts. DecimalText first finds the decimal
 * exponent with DecimalExponent, which checks its guess against powers from PowerOfTen, then
 * rounds and lays out the digits.
 */
#include "exact/exact_format.h"

#include <algorithm>
#include <cstdlib>

#include "exact/flint_handles.h"

std::string IntegerText(const fmpz_t z) {
  // With a null buffer FLINT allocates the string itself, so it is copied and then released with
  // flint_free.
  char* s = fmpz_get_str(nullptr, 10, z);
  std::string text(s);
  flint_free(s);
  return text;
}

std::string FractionText(const fmpq_t q) {
  std::string text = IntegerText(fmpq_numref(q));
  if (!fmpz_is_one(fmpq_denref(q))) text += '/' + IntegerText(fmpq_denref(q));
  return text;
}

void PowerOfTen(fmpq_t result, long e) {
  Integer p;
  fmpz_set_ui(p.get(), 10);
  // Only |e| is raised; the sign picks 10^|e| or its reciprocal, e.g. e = -3 gives 1/1000.
  fmpz_pow_ui(p.get(), p.get(), static_cast<ulong>(std::labs(e)));
  if (e >= 0) {
    fmpq_set_fmpz_frac(result, p.get(), Integer(1).get());
  } else {
    fmpq_set_fmpz_frac(result, Integer(1).get(), p.get());
  }
}

long DecimalExponent(const fmpq_t q) {
  Rational magnitude;
  fmpq_abs(magnitude.get(), q);
  // The digit counts put E within one of the truth; comparisons settle it.
  long e = static_cast<long>(fmpz_sizeinbase(fmpq_numref(q), 10)) -
           static_cast<long>(fmpz_sizeinbase(fmpq_denref(q), 10)) + 1;
  Rational bound;
  // Raises E while |q| >= 10^E and lowers it while |q| < 10^(E-1). For 45/4 the guess is 2 - 1 + 1
  // = 2, and 10 <= 11.25 < 100 keeps it.
  for (;;) {
    PowerOfTen(bound.get(), e);
    if (fmpq_cmp(magnitude.get(), bound.get()) >= 0) {
      ++e;
      continue;
    }
    PowerOfTen(bound.get(), e - 1);
    if (fmpq_cmp(magnitude.get(), bound.get()) < 0) {
      --e;
      continue;
    }
    return e;
  }
}

std::string DecimalText(const fmpq_t q, int digits, char separator, bool* exact) {
  if (exact) *exact = true;
  if (fmpq_is_zero(q)) return "0";

  // Step 1: N = |q| x 10^(digits - E) rounded to an integer, ties to even:
  // the significant digits, 10^(digits-1) <= N <= 10^digits.
  long e = DecimalExponent(q);
  Rational scaled, scale;
  fmpq_abs(scaled.get(), q);
  PowerOfTen(scale.get(), digits - e);
  fmpq_mul(scaled.get(), scaled.get(), scale.get());
  Integer n, rest, twice;
  // Floor division leaves rest/den as the fraction dropped from N.
  fmpz_fdiv_qr(n.get(), rest.get(), fmpq_numref(scaled.get()), fmpq_denref(scaled.get()));
  if (exact) *exact = fmpz_is_zero(rest.get());
  fmpz_mul_2exp(twice.get(), rest.get(), 1);
  // Comparing 2 x rest with the denominator decides rounding without division: above half rounds
  // up, exactly half rounds to the even N.
  const int half = fmpz_cmp(twice.get(), fmpq_denref(scaled.get()));
  if (half > 0 || (half == 0 && fmpz_is_odd(n.get()))) fmpz_add_ui(n.get(), n.get(), 1);
  std::string d = IntegerText(n.get());
  if (static_cast<int>(d.size()) > digits) {  // rounded up to 10^digits
    d.resize(static_cast<size_t>(digits));
    ++e;
  }

  // Step 2: the layout, as FormatNumber's with `digits` in place of 15.
  d.erase(d.find_last_not_of('0') + 1);
  std::string text = fmpq_sgn(q) < 0 ? "-" : "";
  const auto k = static_cast<long>(d.size());
  // Scientific layout when |q| >= 10^digits or |q| < 10^-4; the shown exponent is E - 1 because
  // one digit precedes the separator, e.g. 10^25 at 20 digits gives "1E25".
  if (e > digits || e < -3) {
    text += d[0];
    if (k > 1) text += separator + d.substr(1);
    text += 'E' + std::to_string(e - 1);
  } else if (e >= 1) {
    text += d.substr(0, static_cast<size_t>(std::min(k, e)));
    if (k < e) text.append(static_cast<size_t>(e - k), '0');
    if (k > e) text += separator + d.substr(static_cast<size_t>(e));
  } else {
    text += "0";
    text += separator;
    text.append(static_cast<size_t>(-e), '0');
    text += d;
  }
  return text;
}

std::string Shortened(std::string_view digits) {
  const bool negative = !digits.empty() && digits[0] == '-';
  const std::string_view body = digits.substr(negative ? 1 : 0);
  if (body.size() <= kShownDigits) return std::string(digits);
  const size_t side = kShownDigits / 2;
  return std::string(negative ? "-" : "") + std::string(body.substr(0, side)) + "…" +
         std::string(body.substr(body.size() - side));
}

std::string CountText(long k, const char* one, const char* few, const char* many) {
  const long last = k % 10, lastTwo = k % 100;
  // Numbers ending in 2 to 4, except those ending in 12 to 14, take `few`: 22 takes `few`, 12 and
  // 21 take `many`.
  const char* word = k == 1 ? one : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? few : many;
  return std::to_string(k) + " " + word;
}
