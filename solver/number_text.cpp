#include "solver/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pivot.h"
#include "solver/errors.h"
#include "x87.h"

namespace {

char g_separator = '.';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that are exact in a 64-bit significand (5^27 < 2^64).
constexpr int kExactPowers = 27;
constexpr Extended kPow10[kExactPowers + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Up to 10^22 they are exact as doubles too, and an x87 division or
// multiplication takes a double straight from memory, with no separate 80-bit
// load.
constexpr int kExactDoublePowers = 22;
constexpr double kPow10Double[kExactDoublePowers + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// More significant digits than any halfway point between two Extended reals
// has (about 11,500 for the smallest subnormals). Digits beyond these are
// folded into one sticky digit, which keeps the rounding exact and the cost of
// a pathological 100 MB digit string linear.
constexpr size_t kMaxExactDigits = 20000;

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The digits of the mantissa as one string with the decimal point after
// `pointPos` of them (the separator itself left out).
struct Mantissa {
  std::string_view intDigits, fracDigits;
  char At(size_t i) const { return i < intDigits.size() ? intDigits[i] : fracDigits[i - intDigits.size()]; }
  size_t Size() const { return intDigits.size() + fracDigits.size(); }
};

// The correctly rounded value of 0.d[f..l] x 10^pointExp where d is the
// mantissa; used when the fast path cannot be exact.
bool ExactValue(const Mantissa& m, size_t f, size_t l, int64_t pointExp, bool negative,
                Extended& value) {
  // Anything at or above 10^4933 overflows; anything below 10^-4952 is less
  // than half the smallest subnormal and rounds to zero.
  if (pointExp > 4933) return false;
  if (pointExp < -4952) {
    value = negative ? -0.0L : 0.0L;
    return true;
  }
  std::string text;
  const size_t kept = std::min(l - f + 1, kMaxExactDigits);
  text.reserve(kept + 32);
  text += negative ? "-0." : "0.";
  for (size_t i = f; i < f + kept; ++i) text += m.At(i);
  if (f + kept <= l) text += '1';  // sticky: the dropped digits end in a non-zero one
  text += 'e';
  text += std::to_string(pointExp);
  const Extended v = strtold_l(text.c_str(), nullptr, CLocale());
  x87::ClearFlags();
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

// The value of d x 10^e10 for d < 10^19 (exact as an integer) and |e10| <=
// 27 (10^|e10| exact too): one rounded operation, or none for an integer. The
// sign goes on the integer (rounding to nearest is symmetric).
inline Extended ShortValue(uint64_t digits, int64_t e10, bool negative) {
  Extended v;
  if (digits == 0) {
    v = 0.0L;
    if (negative) v = -v;  // "-0" is negative zero
  } else if (digits < (uint64_t{1} << 63)) {
    const int64_t flip = -static_cast<int64_t>(negative);
    v = static_cast<Extended>((static_cast<int64_t>(digits) ^ flip) - flip);
  } else {
    v = static_cast<Extended>(digits);
    if (negative) v = -v;
  }
  if (e10 < 0) return -e10 <= kExactDoublePowers ? v / kPow10Double[-e10] : v / kPow10[-e10];
  if (e10 == 0) return v;
  return e10 <= kExactDoublePowers ? v * kPow10Double[e10] : v * kPow10[e10];
}

// The value of a mantissa with more than 19 digits: on its significant digits
// d[f..l], short again once the zeros around them are gone, or exact.
// exactOnly skips the short form, for the check that it agrees.
__attribute__((noinline)) bool LongValue(const Mantissa& m, int exponent, bool negative, bool exactOnly,
                                         Extended& value) {
  const size_t size = m.Size();
  size_t f = 0;
  while (f < size && m.At(f) == '0') ++f;
  if (f == size) {
    value = negative ? -0.0L : 0.0L;
    return true;
  }
  size_t l = size - 1;
  while (m.At(l) == '0') --l;
  const int64_t e10 = static_cast<int64_t>(m.intDigits.size()) - static_cast<int64_t>(l) - 1 + exponent;
  if (!exactOnly && l - f < 19 && e10 >= -kExactPowers && e10 <= kExactPowers) {
    uint64_t digits = 0;
    for (size_t k = f; k <= l; ++k) digits = digits * 10 + static_cast<uint64_t>(m.At(k) - '0');
    value = ShortValue(digits, e10, negative);
    return true;
  }
  const int64_t pointExp = static_cast<int64_t>(m.intDigits.size()) - static_cast<int64_t>(f) + exponent;
  return ExactValue(m, f, l, pointExp, negative, value);
}

// What a caller needs from a text: its value; its value through the exact
// conversion only (for the check that the shortcut agrees); or only a value
// that tells whether the number lies within the double range (IsNumber): a
// short number always does, and its value is not worked out at all.
enum class Need { kValue, kExactValue, kRange };

// The grammar and the value of the text [p, end); ok tells whether the text
// is a number. The value comes back in a register, not through memory: an
// 80-bit store and reload costs more than the conversion itself.
template <Need kNeed = Need::kValue>
Extended Parse(const char* p, const char* const end, bool& ok) {
  ok = false;
  // Step 1: the grammar, in one pass that also gathers the mantissa's digits
  // into an integer (it wraps past 19 digits, and is then not used). The
  // optional parts (sign, separator, exponent mark and sign) are taken without
  // branches: which of them a text has is as good as random, and a
  // mispredicted branch costs as much as the rest of a short number.
  auto at = [&](char c) { return p != end && *p == c; };
  auto gather = [&](uint64_t& digits) {
    const char* const from = p;
    for (; p != end && IsDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    return std::string_view(from, static_cast<size_t>(p - from));
  };
  while (at(' ')) ++p;
  const bool negative = at('-');
  p += negative | at('+');
  uint64_t digits = 0;
  Mantissa m{gather(digits), {}};
  const bool hasSeparator = at(g_separator);
  p += hasSeparator;
  m.fracDigits = gather(digits);
  if (m.intDigits.empty() && !hasSeparator) return 0.0L;
  int exponent = 0;
  if (p != end) {  // most texts end with their mantissa
    const bool hasExponent = p != end && (*p | 0x20) == 'e';  // 'E' or 'e', and nothing else
    p += hasExponent;
    const bool expNegative = hasExponent & at('-');
    p += expNegative | (hasExponent & at('+'));
    // Reading stops once the exponent reaches 500; a digit left over fails.
    // Without an exponent mark the loop stops at once: p is at no digit.
    while (p != end && IsDigit(*p) && exponent < 500) exponent = exponent * 10 + (*p++ - '0');
    if (expNegative) exponent = -exponent;
    while (at(' ')) ++p;
    if (p != end) return 0.0L;
  }

  // Step 2: the value is digits x 10^e10, in one rounded operation when the
  // mantissa has at most 19 digits and |e10| <= 27; otherwise the long way.
  const int64_t e10 = static_cast<int64_t>(exponent) - static_cast<int64_t>(m.fracDigits.size());
  if (kNeed != Need::kExactValue && m.Size() <= 19 && e10 >= -kExactPowers && e10 <= kExactPowers) {
    ok = true;
    if constexpr (kNeed == Need::kRange) return 0.0L;  // below 10^46, far inside the double range
    return ShortValue(digits, e10, negative);
  }
  Extended value = 0.0L;
  ok = LongValue(m, exponent, negative, kNeed == Need::kExactValue, value);
  return value;
}

// Every floating-point condition the conversion meets (an inexact result, a
// denormal, an overflow) is cleared before it returns: the caller's next
// computation starts from clear flags, as if no text had been read.
template <Need kNeed = Need::kValue>
Extended Parse(std::string_view text, bool& ok) {
  Extended value = Parse<kNeed>(text.data(), text.data() + text.size(), ok);
  // The value as an operand, so the computation cannot move past the clear.
  asm volatile("fnclex" : "+m"(value) : : "memory");
  return value;
}

}  // namespace

char DecimalSeparator() { return g_separator; }

void SetDecimalSeparator(char separator) { g_separator = separator; }

char SeparatorFromSetting(std::string_view setting) {
  // Cell texts are UTF-8, so only an ASCII character is a single 8-bit one.
  if (setting.size() == 1 && static_cast<unsigned char>(setting[0]) < 0x80) return setting[0];
  return '.';
}

bool TryParseNumber(std::string_view text, Extended& value) {
  bool ok;
  const Extended v = Parse(text, ok);
  if (ok) value = v;
  return ok;
}

bool TryParseNumberExact(std::string_view text, Extended& value) {
  bool ok;
  const Extended v = Parse<Need::kExactValue>(text, ok);
  if (ok) value = v;
  return ok;
}

namespace {

// Whether the value lies beyond the double range. A denormal value raises
// the denormal flag in the comparison; that is cleared too.
bool BeyondDoubleRange(Extended value) {
  bool beyond = fabsl(value) >= pivot::kBeyondDouble;
  asm volatile("fnclex" : "+r"(beyond) : : "memory");
  return beyond;
}

// Out of line, so that the way of a number does not pay for the message.
[[noreturn]] __attribute__((noinline)) void ThrowNotANumber(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

Extended ParseNumber(std::string_view text) {
  bool ok;
  const Extended value = Parse(text, ok);
  if (!ok) ThrowNotANumber(text);
  return value;
}

bool TakeNumber(std::string_view text, Extended& value) {
  bool ok;
  value = Parse(text, ok);
  if (!ok) {
    value = 0.0L;
    return false;
  }
  // The value must fit a double, as the program's numbers always have.
  if (BeyondDoubleRange(value)) throw EOverflow();
  return true;
}

bool IsNumber(std::string_view text) {
  bool ok;
  const Extended value = Parse<Need::kRange>(text, ok);
  if (!ok) return false;
  // The value must fit a double, as the program's numbers always have.
  if (BeyondDoubleRange(value)) throw EOverflow();
  return true;
}

std::string FormatNumber(Extended value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Zero and subnormal values print as a plain 0, whatever their sign.
  if (fabsl(value) < LDBL_MIN) return "0";

  // Step 1: 18 significant digits, correctly rounded (glibc prints exactly).
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", fabsl(value));
  char digits[18];
  digits[0] = buf[0];
  for (int k = 1; k < 18; ++k) digits[k] = buf[k + 1];
  int decimalExp = std::atoi(buf + 20) + 1;  // value = 0.d1d2... x 10^decimalExp

  // Step 2: round half up to 15 digits on the 18-digit form.
  int count = 15;
  if (digits[15] >= '5') {
    int k = 14;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k >= 0) {
      ++digits[k];
    } else {
      digits[0] = '1';
      count = 1;
      ++decimalExp;
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;

  // Step 3: layout.
  std::string out;
  if (value < 0) out += '-';
  if (decimalExp > 15 || decimalExp < -3) {
    out += digits[0];
    if (count > 1) {
      out += g_separator;
      out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    out += 'E';
    out += std::to_string(decimalExp - 1);
  } else if (decimalExp >= 1) {
    for (int k = 0; k < decimalExp; ++k) out += k < count ? digits[k] : '0';
    if (count > decimalExp) {
      out += g_separator;
      out.append(digits + decimalExp, static_cast<size_t>(count - decimalExp));
    }
  } else {
    out += '0';
    out += g_separator;
    out.append(static_cast<size_t>(-decimalExp), '0');
    out.append(digits, static_cast<size_t>(count));
  }
  return out;
}

std::string FormatInteger(int32_t value) { return std::to_string(value); }

std::string FormatResultLine(int32_t unknown, Extended value) {
  return "x[" + FormatInteger(unknown) + "] = " + FormatNumber(value);
}
