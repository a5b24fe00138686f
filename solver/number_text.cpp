#include "solver/number_text.h"

#include <emmintrin.h>
#include <locale.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pivot.h"
#include "solver/errors.h"

namespace {

char g_separator = '.';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  // The conversion raises the inexact, underflow or overflow flag, and the
  // test for infinity a denormal one for a subnormal value: all cleared
  // after the test (the result as an operand, so the test cannot move past it).
  bool infinite = std::isinf(v);
  asm volatile("fnclex" : "+r"(infinite) : : "memory");
  if (infinite) return false;
  value = v;
  return true;
}

// The value of d x 10^e10 for d < 10^19 (so d < 2^64) and |e10| <= 27 (or
// down to 10^-43 with zeros after the digits, see Value), as
// one x87 operation on the exact operands would give it: correctly rounded,
// to nearest with ties to even. It is worked out in integers, so no
// floating-point flag goes up on the way a number usually takes and none
// needs clearing (an fnclex costs more than the whole conversion).
//
// 10^e10 = 5^e10 x 2^e10 and 5^27 < 2^63, so every power of five needed is a
// 64-bit integer. The usual way multiplies the digits by a 128-bit power of
// ten, exact for e10 >= 0 and rounded up for e10 < 0, which settles the
// rounding of all but the numbers within a hair of a halfway point; those
// take the exact way: a multiplication exact in 128 bits, or a division by
// 5^k by a reciprocal, an exact remainder and at most two corrections.
namespace short_value {

constexpr int kMaxPower = 27;

struct PowerOfFive {
  uint64_t value;                // 5^k
  int bits;                      // its bit length
  unsigned __int128 reciprocal;  // floor((2^128 - 1) / 5^k)
};

constexpr std::array<PowerOfFive, kMaxPower + 1> MakePowers() {
  std::array<PowerOfFive, kMaxPower + 1> powers{};
  uint64_t five = 1;
  for (size_t k = 0; k <= kMaxPower; ++k) {
    int bits = 0;
    while (bits < 64 && (five >> bits) != 0) ++bits;
    powers[k] = {five, bits, ~static_cast<unsigned __int128>(0) / five};
    five *= 5;
  }
  return powers;
}
constexpr std::array<PowerOfFive, kMaxPower + 1> kPowers = MakePowers();

// The Extended real (-1)^negative x significand x 2^exp2, the significand's
// top bit set and the exponent well inside the normal range: its ten bytes
// written and loaded, which sets no flag. (The load cannot take its bytes
// from the two writes directly and waits for them; the other flag-free way,
// an integer load, an addition of 2^63 and a multiplication by a power of
// two, measured slower, its three latencies adding up.)
inline Extended Compose(uint64_t significand, int exp2, bool negative) {
  const auto signExponent = static_cast<uint16_t>((static_cast<unsigned>(negative) << 15) |
                                                  static_cast<unsigned>(exp2 + 63 + 16383));
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  Extended value;
  std::memcpy(&value, bytes, 10);
  return value;
}

inline int BitLength(unsigned __int128 x) {
  const auto high = static_cast<uint64_t>(x >> 64);
  return high != 0 ? 128 - __builtin_clzll(high) : 64 - __builtin_clzll(static_cast<uint64_t>(x));
}

// q x 2^exp2, q of 65 to 127 bits, rounded to a 64-bit significand; `sticky`
// tells whether something non-zero lies below q.
inline Extended Round(unsigned __int128 q, bool sticky, int exp2, bool negative) {
  const int extra = BitLength(q) - 64;
  const auto significand = static_cast<uint64_t>(q >> extra);
  const uint64_t below = static_cast<uint64_t>(q) & ((uint64_t{1} << extra) - 1);
  const uint64_t half = uint64_t{1} << (extra - 1);
  // Up when above the halfway point, or on it with something non-zero
  // further down or an odd significand (ties to even). Without branches:
  // which way a number rounds is as good as random.
  const uint64_t up = static_cast<uint64_t>(below > half) |
                      (static_cast<uint64_t>(below == half) & (static_cast<uint64_t>(sticky) | (significand & 1)));
  const uint64_t rounded = significand + up;
  if (rounded == 0) [[unlikely]]  // carried out to 2^64
    return Compose(uint64_t{1} << 63, exp2 + extra + 1, negative);
  return Compose(rounded, exp2 + extra, negative);
}

// The exact way, for digits != 0.
__attribute__((noinline)) Extended ExactWay(uint64_t digits, int64_t e10, bool negative) {
  for (; e10 < -kMaxPower; ++e10) digits /= 10;  // zeros after the digits (see Value)
  if (e10 >= 0) {
    // digits x 5^e10 < 2^127, exact; then times 2^e10.
    const unsigned __int128 product =
        static_cast<unsigned __int128>(digits) * kPowers[static_cast<size_t>(e10)].value;
    if ((product >> 64) == 0) {
      const auto whole = static_cast<uint64_t>(product);
      const int shift = __builtin_clzll(whole);
      return Compose(whole << shift, static_cast<int>(e10) - shift, negative);
    }
    return Round(product, false, static_cast<int>(e10), negative);
  }
  // digits / 5^k x 2^-k, k = -e10. The digits shifted up to a full 64 bits
  // (m) and then by s = bits(5^k) + 1 more give a quotient q = m x 2^s / 5^k
  // of 65 or 66 bits (one or two beyond the significand), while m x 2^s still
  // fits 128 bits.
  const PowerOfFive& five = kPowers[static_cast<size_t>(-e10)];
  const int z = __builtin_clzll(digits);
  const uint64_t m = digits << z;
  const int s = five.bits + 1;
  // Step 1: q from the reciprocal: the top bits of m x reciprocal, a 192-bit
  // product, shifted by 128 - s. It is at most 2 below the true quotient's
  // floor: the reciprocal's rounding and the bits dropped each take less than 1.
  const unsigned __int128 low = static_cast<unsigned __int128>(m) * static_cast<uint64_t>(five.reciprocal);
  const unsigned __int128 high = static_cast<unsigned __int128>(m) * static_cast<uint64_t>(five.reciprocal >> 64);
  unsigned __int128 q = (high + (low >> 64)) >> (64 - s);
  // Step 2: the exact remainder (it is below 3 x 5^k, so the product may wrap
  // past 2^128 without harm), and the corrections that make q the floor.
  unsigned __int128 remainder = (static_cast<unsigned __int128>(m) << s) - q * five.value;
  for (int step = 0; step < 2; ++step) {
    const bool short_ = remainder >= five.value;
    q += short_;
    remainder -= short_ ? five.value : 0;
  }
  // Step 3: round; the remainder is what lies below q.
  return Round(q, remainder != 0, static_cast<int>(e10) - s - z, negative);
}

// 10^k as t x 2^exp with t a 128-bit integer whose top bit is set: exact for
// k >= 0 (5^k in the upper half, the lower half zero), and for k < 0 the
// quotient 2^(127 + bits(5^-k)) / 5^-k rounded up. Down to 10^-43: the block
// reading hands over its digits as a 16-digit number with up to 16 zeros
// after the mantissa's own digits.
constexpr int kMinPower = -kMaxPower - 16;

struct PowerOfTen {
  unsigned __int128 t;
  int exp;
  bool exact;
};

constexpr PowerOfTen MakePowerOfTen(int k) {
  unsigned __int128 five = 1;
  for (int i = 0; i < (k < 0 ? -k : k); ++i) five *= 5;
  int bits = 0;
  while (bits < 128 && (five >> bits) != 0) ++bits;
  if (k >= 0) return {five << (128 - bits), k - (128 - bits), true};
  // Long division of 2^(127 + bits) by 5^-k, one bit at a time.
  const int top = 127 + bits;
  unsigned __int128 quotient = 0, remainder = 0;
  for (int bit = top; bit >= 0; --bit) {
    remainder = remainder * 2 + (bit == top ? 1 : 0);
    const bool fits = remainder >= five;
    if (fits) remainder -= five;
    if (bit < 128) quotient |= static_cast<unsigned __int128>(fits) << bit;
  }
  return {quotient + (remainder != 0), k - top, false};
}

constexpr std::array<PowerOfTen, kMaxPower - kMinPower + 1> MakePowersOfTen() {
  std::array<PowerOfTen, kMaxPower - kMinPower + 1> powers{};
  for (int k = kMinPower; k <= kMaxPower; ++k) powers[static_cast<size_t>(k - kMinPower)] = MakePowerOfTen(k);
  return powers;
}
constexpr std::array<PowerOfTen, kMaxPower - kMinPower + 1> kPowersOfTen = MakePowersOfTen();

// For e10 < -kMaxPower, digits x 10^e10 must be some d x 10^e with e >=
// -kMaxPower: the digits end in the zeros that make up the difference.
__attribute__((always_inline)) inline Extended Value(uint64_t digits, int64_t e10, bool negative) {
  if (digits == 0) return negative ? -0.0L : 0.0L;  // "-0" is negative zero
  // m x t, m the digits shifted up to a full 64 bits: a 192-bit product whose
  // lowest 64 bits are dropped; h, the upper 128, has its top bit at 127 or
  // 126 (2^63 <= m, 2^127 <= t), and is moved up to 127.
  const PowerOfTen& ten = kPowersOfTen[static_cast<size_t>(e10 - kMinPower)];
  const int z = __builtin_clzll(digits);
  const uint64_t m = digits << z;
  const unsigned __int128 low = static_cast<unsigned __int128>(m) * static_cast<uint64_t>(ten.t);
  const unsigned __int128 h0 = static_cast<unsigned __int128>(m) * static_cast<uint64_t>(ten.t >> 64) + (low >> 64);
  const auto shift = static_cast<int>(1 - (h0 >> 127));
  const unsigned __int128 h = h0 << shift;
  const auto significand = static_cast<uint64_t>(h >> 64);
  const auto below = static_cast<uint64_t>(h);  // what lies below the significand, in units of 2^-64
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  // Rounded up, t is at most 1 too large and the dropped bits take less than
  // 1 more: the true value is within 2 of h (after the shift). No ties then:
  // a value with more than 64 bits cannot be d / 5^k. Within 2 of the
  // halfway point the rounding is not settled.
  if (!ten.exact && below - (kHalf - 2) <= 4) [[unlikely]]
    return ExactWay(digits, e10, negative);  // ExactWay takes the zeros off
  const uint64_t up = static_cast<uint64_t>(below > kHalf) | (static_cast<uint64_t>(below == kHalf) & significand);
  const uint64_t rounded = significand + up;
  const int exp2 = 128 - shift + ten.exp - z;
  if (rounded == 0) [[unlikely]]  // carried out to 2^64
    return Compose(uint64_t{1} << 63, exp2 + 1, negative);
  return Compose(rounded, exp2, negative);
}

}  // namespace short_value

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
  if (!exactOnly && l - f < 19 && e10 >= -short_value::kMaxPower && e10 <= short_value::kMaxPower) {
    uint64_t digits = 0;
    for (size_t k = f; k <= l; ++k) digits = digits * 10 + static_cast<uint64_t>(m.At(k) - '0');
    value = short_value::Value(digits, e10, negative);
    return true;
  }
  const int64_t pointExp = static_cast<int64_t>(m.intDigits.size()) - static_cast<int64_t>(f) + exponent;
  return ExactValue(m, f, l, pointExp, negative, value);
}

// A short text read as one 16-byte block: the usual cell text (a sign, up to
// 16 characters of digits, the separator and an exponent of at most two
// digits, no spaces) has each part found by comparing all its bytes at once,
// and its digits turned into an integer by multiplications, with no branch
// that depends on the text: a loop over its characters mispredicts where each
// part ends, and those mispredictions cost more than the rest of the work.
// Any other text, and a text whose block would cross into the next page of
// memory, is left to the character-by-character reading.
namespace block {

// Bytes [0, k) of a 128-bit word, for k = 0..16.
constexpr std::array<unsigned __int128, 17> MakeLowBytes() {
  std::array<unsigned __int128, 17> masks{};
  for (size_t k = 1; k <= 16; ++k) masks[k] = (masks[k - 1] << 8) | 0xFF;
  return masks;
}
constexpr std::array<unsigned __int128, 17> kLowBytes = MakeLowBytes();

// Eight decimal digits, one per byte (values 0..9, the most significant in
// the lowest byte), as an integer.
inline uint64_t EightDigits(uint64_t v) {
  v = v * 10 + (v >> 8);  // pairs
  return (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

// A separator the block reading may look for: one that no other part of a
// number can be mistaken for.
inline bool PlainSeparator(char separator) {
  return !IsDigit(separator) && separator != '+' && separator != '-' && (separator | 0x20) != 'e' &&
         separator != ' ';
}

struct Short {
  uint64_t digits;  // the mantissa's digits as one integer, followed by `zeros` zeros
  int64_t e10;      // the value is digits x 10^(e10 - zeros)
  unsigned zeros;
  bool negative;
};

// The parts of [p, end) when it is a short number in the usual form; false
// when the character-by-character reading has to decide. With kDigits false
// the digits are not worked out (0).
template <bool kDigits>
__attribute__((always_inline)) inline bool Read(const char* p, const char* end, char separator, Short& out) {
  const auto size = static_cast<size_t>(end - p);
  // The 16 bytes from p may run past the text's end, never past its page:
  // the bytes past the end are masked off below. The load is written in
  // assembly so that it reads exactly this block and no sanitizer takes the
  // bytes past the end for an overrun.
  if (size - 1 >= 16 || (reinterpret_cast<uintptr_t>(p) & 4095) > 4096 - 16) return false;
  __m128i v;
  asm("movdqu %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const char(*)[16]>(p)));
  auto bytesEqual = [&](char c) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))); };
  // Bit i of each mask stands for byte i; the bits from `size` up mean "past
  // the end", which is neither digit nor mark and ends every run of digits.
  const uint32_t inside = ~(~0u << size);
  const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
  const uint32_t digit = static_cast<uint32_t>(_mm_movemask_epi8(isDigit)) & inside;
  const uint32_t stop = ~digit;
  const uint32_t minus = bytesEqual('-') & inside;
  const uint32_t sign = minus | (bytesEqual('+') & inside);
  const uint32_t mark = static_cast<uint32_t>(_mm_movemask_epi8(
                            _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')))) &
                        inside;
  const uint32_t separators = bytesEqual(separator) & inside;

  const unsigned intFrom = sign & 1;
  const auto intEnd = static_cast<unsigned>(__builtin_ctz(stop & (~0u << intFrom)));
  const unsigned hasSeparator = (separators >> intEnd) & 1;
  const unsigned fracFrom = intEnd + hasSeparator;
  const auto fracEnd = static_cast<unsigned>(__builtin_ctz(stop & (~0u << fracFrom)));
  const unsigned hasExponent = (mark >> fracEnd) & 1;
  const unsigned expSigned = hasExponent & (sign >> (fracEnd + 1));
  const unsigned expNegative = expSigned & (minus >> (fracEnd + 1));
  const unsigned expFrom = fracEnd + hasExponent + expSigned;
  const auto expEnd = static_cast<unsigned>(__builtin_ctz(stop & (~0u << expFrom)));
  const unsigned expLength = expEnd - expFrom;
  // The whole text, a mantissa of at least one character, an exponent the
  // two bytes below can hold.
  if (expEnd != size || (intEnd - intFrom) + hasSeparator == 0 || expLength > 2) return false;

  alignas(16) unsigned char bytes[32] = {};
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
  const int d0 = bytes[expFrom] - '0', d1 = bytes[expFrom + 1] - '0';
  const int magnitude = expLength == 2 ? d0 * 10 + d1 : expLength == 1 ? d0 : 0;
  out.e10 = (expNegative ? -magnitude : magnitude) - static_cast<int64_t>(fracEnd - fracFrom);
  out.negative = minus & 1;
  out.digits = 0;
  out.zeros = 0;
  if constexpr (kDigits) {
    // The digits' values (0..9) in their bytes and 0 in every other byte, the
    // integer digits moved up one byte over the separator: read as a 16-digit
    // number, that is the mantissa times 10^(16 - fracEnd).
    auto low = [](unsigned k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&kLowBytes[k])); };
    const __m128i values = _mm_and_si128(_mm_and_si128(offset, isDigit), low(fracEnd));
    const __m128i moved = low((intEnd + 1) & (0u - hasSeparator));
    const __m128i joined = _mm_or_si128(_mm_and_si128(_mm_slli_si128(values, 1), moved), _mm_andnot_si128(moved, values));
    const auto first = static_cast<uint64_t>(_mm_cvtsi128_si64(joined));
    const auto second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(joined, joined)));
    out.digits = EightDigits(first) * 100000000 + EightDigits(second);
    out.zeros = 16 - fracEnd;
  }
  return true;
}

}  // namespace block

// What a caller needs from a text: its value; its value through the exact
// conversion only (for the check that the shortcut agrees); or only a value
// that tells whether the number lies within the double range (IsNumber): a
// short number always does, and its value is not worked out at all.
enum class Need { kValue, kExactValue, kRange };

// How a text was read: not a number; a number of at most 19 digits with a
// power of ten within 10^27 (its value lies far inside the double range, and
// working it out raised no floating-point flag); or any other number.
enum class Read : uint8_t { kNone, kShort, kLong };

// The grammar and the value of the text [p, end), a character at a time. The
// value comes back in a register, not through memory: an 80-bit store and
// reload costs about as much as the conversion itself.
template <Need kNeed>
__attribute__((noinline)) Extended ParseByCharacters(const char* p, const char* const end, char separator,
                                                     Read& read) {
  read = Read::kNone;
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
  const bool hasSeparator = at(separator);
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

  // Step 2: the value is digits x 10^e10, worked out in integers when the
  // mantissa has at most 19 digits and |e10| <= 27; otherwise the long way.
  const int64_t e10 = static_cast<int64_t>(exponent) - static_cast<int64_t>(m.fracDigits.size());
  if (kNeed != Need::kExactValue && m.Size() <= 19 && e10 >= -short_value::kMaxPower &&
      e10 <= short_value::kMaxPower) {
    read = Read::kShort;
    if constexpr (kNeed == Need::kRange) return 0.0L;  // below 10^46, far inside the double range
    return short_value::Value(digits, e10, negative);
  }
  Extended value = 0.0L;
  if (LongValue(m, exponent, negative, kNeed == Need::kExactValue, value)) read = Read::kLong;
  return value;
}

// A text of one to three bytes that is a whole number written plainly: "d",
// "dd", "ddd", "-d", "+d", "-dd", "+dd". Its value is the integer itself,
// exact in an Extended real and so the nearest one, negated for "-" ("-0" is
// negative zero): what the block reading gives, without scaling the digits by
// a power of ten. Small integers are what most systems are typed in. Any other
// text is left to the block reading. The separator plays no part: the grammar
// takes a leading sign as a sign and digits as digits before it looks for one.
__attribute__((always_inline)) inline bool SmallWhole(const char* p, size_t size, Extended& value) {
  if (size - 1 >= 3) return false;
  const bool sign = p[0] == '-' || p[0] == '+';
  if (sign && size == 1) return false;
  unsigned whole = 0;
  for (size_t k = sign; k < size; ++k) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(p[k]) - '0');
    if (digit > 9) return false;
    whole = whole * 10 + digit;
  }
  value = static_cast<Extended>(whole);
  if (p[0] == '-') value = -value;
  return true;
}

// No conversion leaves a floating-point flag raised: the caller's next
// computation starts from clear flags, as if no text had been read. The short
// way raises none; the long way clears what glibc's conversion raised.
//
// The usual text is read as one block, in line in the caller: a call, and the
// registers saved for the character-by-character reading, would take a fair
// share of its time.
template <Need kNeed = Need::kValue>
__attribute__((always_inline)) inline Extended Parse(std::string_view text, Read& read,
                                                     char separator = g_separator) {
  const char* const p = text.data();
  const char* const end = p + text.size();
  if constexpr (kNeed == Need::kValue) {
    Extended small;
    if (SmallWhole(p, text.size(), small)) {
      read = Read::kShort;
      return small;
    }
  }
  if constexpr (kNeed != Need::kExactValue) {
    block::Short number;
    if (block::PlainSeparator(separator) && block::Read<kNeed == Need::kValue>(p, end, separator, number) &&
        number.e10 >= -short_value::kMaxPower && number.e10 <= short_value::kMaxPower) [[likely]] {
      read = Read::kShort;
      if constexpr (kNeed == Need::kRange) return 0.0L;
      return short_value::Value(number.digits, number.e10 - number.zeros, number.negative);
    }
  }
  return ParseByCharacters<kNeed>(p, end, separator, read);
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
  Read read;
  const Extended v = Parse(text, read);
  if (read == Read::kNone) return false;
  value = v;
  return true;
}

bool TryParseNumberExact(std::string_view text, Extended& value) {
  Read read;
  const Extended v = Parse<Need::kExactValue>(text, read);
  if (read == Read::kNone) return false;
  value = v;
  return true;
}

namespace {

// Whether the value lies beyond the double range, |value| >= 2^1024 - 2^970.
// Tested on its bits: a comparison of a subnormal value would raise the
// denormal flag, which would then need clearing. For values of one sign,
// (exponent, significand) orders as the values do.
bool BeyondDoubleRange(Extended value) {
  // pivot::kBeyondDouble = (2 - 2^-53) x 2^1023: 54 leading ones.
  constexpr uint16_t kLimitExponent = 16383 + 1023;
  constexpr uint64_t kLimitSignificand = 0xFFFFFFFFFFFFFC00;
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &value, sizeof value);
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  const auto exponent = static_cast<uint16_t>(signExponent & 0x7FFF);
  return exponent > kLimitExponent || (exponent == kLimitExponent && significand >= kLimitSignificand);
}

// Out of line, so that the way of a number does not pay for the message.
[[noreturn]] __attribute__((noinline)) void ThrowNotANumber(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

Extended ParseNumber(std::string_view text) {
  Read read;
  const Extended value = Parse(text, read);
  if (read == Read::kNone) ThrowNotANumber(text);
  return value;
}

bool TakeNumber(std::string_view text, Extended& value) { return TakeNumber(text, value, g_separator); }

bool TakeNumber(std::string_view text, Extended& value, char separator) {
  Read read;
  value = Parse(text, read, separator);
  if (read == Read::kNone) {
    value = 0.0L;
    return false;
  }
  // The value must fit a double, as the program's numbers always have; a
  // short number always does.
  if (read == Read::kLong && BeyondDoubleRange(value)) throw EOverflow();
  return true;
}

bool IsNumber(std::string_view text) { return IsNumber(text, g_separator); }

bool IsNumber(std::string_view text, char separator) {
  Read read;
  const Extended value = Parse<Need::kRange>(text, read, separator);
  if (read == Read::kNone) return false;
  if (read == Read::kLong && BeyondDoubleRange(value)) throw EOverflow();
  return true;
}

std::string FormatNumber(Extended value) { return FormatNumber(value, g_separator); }

std::string FormatNumber(Extended value, char separator) {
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
      out += separator;
      out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    out += 'E';
    out += std::to_string(decimalExp - 1);
  } else if (decimalExp >= 1) {
    for (int k = 0; k < decimalExp; ++k) out += k < count ? digits[k] : '0';
    if (count > decimalExp) {
      out += separator;
      out.append(digits + decimalExp, static_cast<size_t>(count - decimalExp));
    }
  } else {
    out += '0';
    out += separator;
    out.append(static_cast<size_t>(-decimalExp), '0');
    out.append(digits, static_cast<size_t>(count));
  }
  return out;
}

std::string FormatInteger(int32_t value) { return std::to_string(value); }

std::string FormatResultLine(int32_t unknown, Extended value) {
  return FormatResultLine(unknown, FormatNumber(value));
}

std::string FormatResultLine(int32_t unknown, std::string_view shown) {
  std::string line = "x[" + FormatInteger(unknown) + "] = ";
  line += shown;
  return line;
}
