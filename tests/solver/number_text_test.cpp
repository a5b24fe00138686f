#include "solver/number_text.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "solver/errors.h"
#include "x87.h"

namespace {

// Runs a test body under a given decimal separator and restores ".".
class Separator {
 public:
  explicit Separator(char c) { SetDecimalSeparator(c); }
  ~Separator() { SetDecimalSeparator('.'); }
};

std::string Hex(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

// glibc's strtold is correctly rounded: the independent reference for values.
Extended Reference(const std::string& cText) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtold_l(cText.c_str(), nullptr, c);
}

struct ParseCase {
  const char* text;
  const char* reference;  // nullptr: the text fails
};

TEST(ParseNumber, Grammar) {
  const ParseCase cases[] = {
      {"1.5", "1.5"},
      {"  1.5   ", "1.5"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {".", "0"},
      {"+7", "7"},
      {"12e3", "12000"},
      {"1.e2", "100"},
      {"1e", "1"},
      {"1E+", "1"},
      {"1e-", "1"},
      {"1e500", "1e500"},
      {"1e0500", "1e500"},  // reading stops at 500 with nothing left over
      {"1e4932", "1e4932"},
      {"1e-4950", "1e-4950"},  // subnormal
      {"1e-4999", "0"},
      {"0.1", "0.1"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"0.000000000000000000000000000000000001", "1e-36"},
      {"1189731495357231765e4913", "1189731495357231765e4913"},  // just below the top
      {"1e4933", nullptr},      // beyond the extended range
      {"1e5000", nullptr},      // reading stops at 500, one digit remains
      {"1e10000", nullptr},     // stops at 1000, one digit remains
      {"1,5", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"- 5", nullptr},
      {"1 e5", nullptr},
      {"1 000", nullptr},
      {"1.2.3", nullptr},
      {"0x1A", nullptr},
      {"INF", nullptr},
      {"NAN", nullptr},
      {"\t1", nullptr},
      {"1\t", nullptr},
      {"\xc2\xa0" "1", nullptr},  // a non-breaking space is not a space
      {"++1", nullptr},
      {"e5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Extended value;
    const bool ok = TryParseNumber(c.text, value);
    ASSERT_EQ(ok, c.reference != nullptr);
    if (ok) {
      EXPECT_TRUE(SameBits(value, Reference(c.reference))) << Hex(value);
    }
  }
}

TEST(ParseNumber, NegativeZeroAndSign) {
  EXPECT_TRUE(std::signbit(ParseNumber("-0")));
  EXPECT_TRUE(std::signbit(ParseNumber("-0.000e7")));
  EXPECT_FALSE(std::signbit(ParseNumber("0")));
  EXPECT_TRUE(std::signbit(ParseNumber("-1e-4999")));  // underflows to -0
}

TEST(ParseNumber, FailureMessageQuotesTheWholeText) {
  try {
    ParseNumber(" 1,5 ");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "' 1,5 ' is not a valid floating point value");
  }
}

TEST(ParseNumber, CommaSeparator) {
  Separator comma(',');
  EXPECT_EQ(ParseNumber("1,5"), 1.5L);
  EXPECT_EQ(ParseNumber(" -,25 "), -0.25L);
  EXPECT_EQ(ParseNumber(","), 0.0L);
  EXPECT_EQ(ParseNumber("2,e1"), 20.0L);
  Extended v;
  EXPECT_FALSE(TryParseNumber("1.5", v));
}

TEST(IsNumber, DoubleRangeDecides) {
  EXPECT_TRUE(IsNumber("1e308"));
  EXPECT_TRUE(IsNumber("1e-400"));
  EXPECT_TRUE(IsNumber("1.7976931348623157e308"));
  EXPECT_THROW(IsNumber("1e309"), EOverflow);
  EXPECT_THROW(IsNumber("-1e4932"), EOverflow);
  // DBL_MAX + half an ulp, the first value that rounds to a double infinity.
  EXPECT_THROW(IsNumber("179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792"), EOverflow);
  // The largest Extended below it is still a number.
  EXPECT_TRUE(IsNumber("1.7976931348623158e308"));
  for (const char* text : {"", "abc", "1,5", "1e5000", "- 5"}) EXPECT_FALSE(IsNumber(text)) << text;
}

struct FormatCase {
  Extended value;
  const char* text;
};

// Every floating-point condition a conversion meets (inexact, denormal,
// overflow, and whatever the long exact path raises) is cleared before it
// returns, whichever way it returns.
TEST(ParseNumber, LeavesNoFloatingPointFlagRaised) {
  const char* texts[] = {"0.1",  "1.5", "1e-4940", "1e-4960", "123456789012345678901234567890.5",
                         "1e400", "abc", "-0",      "4.9e-324"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto check = [](auto convert) {
      x87::ClearFlags();
      try {
        convert();
      } catch (const Exception&) {
      }
      EXPECT_EQ(x87::StatusWord() & 0xFF, 0) << "status word " << std::hex << x87::StatusWord();
    };
    Extended value;
    check([&] { ParseNumber(text); });
    check([&] { TryParseNumber(text, value); });
    check([&] { TryParseNumberExact(text, value); });
    check([&] { TakeNumber(text, value); });
    check([&] { IsNumber(text); });
  }
}

TEST(FormatNumber, GeneralFormatFifteenDigits) {
  const FormatCase cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {0x1p-16390L, "0"},  // subnormal
      {1, "1"},
      {-2.5L, "-2.5"},
      {100, "100"},
      {0.5L, "0.5"},
      {0.001L, "0.001"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {1.5e-7L, "1.5E-7"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {9999999999999999.0L, "1E16"},
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {100.0L / 7, "14.2857142857143"},
      {1e20L, "1E20"},
      {-1e-20L, "-1E-20"},
      {1e300L, "1E300"},
      {1e-300L, "1E-300"},
      {11.25L, "11.25"},
      {-6.875L, "-6.875"},
      {0.999999999999999949L, "1"},  // carry out of the first digit
      {1e4000L, "1E4000"},
      {0x1p-16382L, "3.36210314311209E-4932"},  // the smallest normal value
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << Hex(c.value);
  EXPECT_EQ(FormatNumber(HUGE_VALL), "INF");
  EXPECT_EQ(FormatNumber(-HUGE_VALL), "-INF");
  EXPECT_EQ(FormatNumber(NAN), "NAN");
}

TEST(FormatNumber, RoundsTheEighteenDigitFormHalfUp) {
  // The sixteenth digit is exactly 5 in the 18-digit form: it rounds up.
  EXPECT_EQ(FormatNumber(0.1234567890123455L), "0.123456789012346");
  EXPECT_EQ(FormatNumber(0.1234567890123445L), "0.123456789012345");
}

TEST(FormatNumber, CommaSeparator) {
  Separator comma(',');
  EXPECT_EQ(FormatNumber(-2.5L), "-2,5");
  EXPECT_EQ(FormatNumber(1.5e-7L), "1,5E-7");
  EXPECT_EQ(FormatNumber(0.001L), "0,001");
}

TEST(FormatInteger, PlainDecimal) {
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(1000), "1000");
  EXPECT_EQ(FormatInteger(-5), "-5");
  EXPECT_EQ(FormatInteger(-2147483647 - 1), "-2147483648");
}

TEST(SeparatorFromSetting, SingleAsciiCharacterOnly) {
  EXPECT_EQ(SeparatorFromSetting("."), '.');
  EXPECT_EQ(SeparatorFromSetting(","), ',');
  EXPECT_EQ(SeparatorFromSetting(""), '.');
  EXPECT_EQ(SeparatorFromSetting(",,"), '.');
  EXPECT_EQ(SeparatorFromSetting("\xd9\xab"), '.');  // U+066B, Arabic decimal separator
}

// Random texts in the grammar's alphabet. Short numbers (at most 19
// significant digits, a power of ten within 10^27) take a one-operation
// shortcut; every value must have the same bits as the exact conversion of
// the same text and as glibc's correctly rounded strtold, and malformed texts
// must fail. Half the texts are free-form, half sit around the shortcut's
// limits (17 to 21 digits, powers of ten near 10^22, 10^27 and beyond), where
// an off-by-one in its conditions would show.
TEST(ParseNumber, RandomTextsMatchCorrectlyRoundedReference) {
#ifdef VELMORA_LONG_TESTS
  const int count = 5'000'000;
#else
  const int count = 200'000;
#endif
  std::mt19937_64 gen(42);
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<uint64_t>(n)); };
  auto digits = [&](std::string& to, int n) {
    for (int i = 0; i < n; ++i) to += static_cast<char>('0' + pick(10));
  };
  for (int t = 0; t < count; ++t) {
    std::string text, reference;
    if (t % 2 == 0) {
      // Free form.
      if (pick(3) == 0) text += '-';
      const int intDigits = pick(4) == 0 ? pick(40) : pick(12);
      const int fracDigits = pick(3) == 0 ? 0 : pick(pick(4) == 0 ? 40 : 12);
      digits(text, intDigits);
      if (fracDigits > 0 || intDigits == 0) text += '.';
      digits(text, fracDigits);
      reference = text;
      if (reference == "." || reference == "-.") reference += "0";
      if (pick(2) == 0) {
        const int e = pick(2) == 0 ? pick(60) - 30 : pick(9999) - 4999;
        text += 'e' + std::to_string(e);
        reference += 'e' + std::to_string(e);
      }
    } else {
      // Around the shortcut's limits, with the spaces, signs and zeros the
      // grammar allows around the digits.
      const int lead = pick(4) == 0 ? pick(3) : 0;
      text.append(static_cast<size_t>(lead), ' ');
      const int sign = pick(3);
      if (sign == 1) text += '-';
      if (sign == 2) text += '+';
      if (sign == 1) reference += '-';
      std::string mantissa(static_cast<size_t>(pick(4) == 0 ? pick(3) : 0), '0');
      const int significant = 15 + pick(7);
      const int intDigits = pick(significant + 1);
      mantissa += static_cast<char>('1' + pick(9));
      digits(mantissa, intDigits - 1);
      mantissa += '.';
      digits(mantissa, significant - intDigits);
      if (pick(3) == 0) mantissa.append(static_cast<size_t>(pick(4)), '0');
      const int fracDigits = static_cast<int>(mantissa.size() - mantissa.find('.') - 1);
      const int e10 = pick(66) - 33;  // the power of ten the integer of all digits takes
      const int exponent = e10 + fracDigits;
      const std::string e = (pick(2) ? "e" : "E") + std::string(exponent >= 0 && pick(2) ? "+" : "") +
                            std::to_string(exponent);
      text += mantissa + e;
      reference += mantissa + "e" + std::to_string(exponent);
      text.append(static_cast<size_t>(pick(4) == 0 ? pick(3) : 0), ' ');
    }
    Extended value, exact;
    const bool ok = TryParseNumber(text, value);
    ASSERT_EQ(TryParseNumberExact(text, exact), ok) << text;
    const Extended expected = Reference(reference);
    if (std::isinf(expected)) {
      EXPECT_FALSE(ok) << text;
      EXPECT_FALSE(IsNumber(text)) << text;
    } else {
      ASSERT_TRUE(ok) << text;
      ASSERT_TRUE(SameBits(value, exact)) << text << " -> " << Hex(value) << " exact " << Hex(exact);
      ASSERT_TRUE(SameBits(value, expected)) << text << " -> " << Hex(value) << " expected " << Hex(expected);
      // IsNumber decides short numbers without their value.
      if (std::isinf(static_cast<double>(expected))) {
        EXPECT_THROW(IsNumber(text), EOverflow) << text;
      } else {
        EXPECT_TRUE(IsNumber(text)) << text;
      }
    }
  }
}

TEST(FormatNumber, ReparsesToFifteenDigits) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int t = 0; t < 20000; ++t) {
    const Extended v = mantissa(gen) * powl(10.0L, exponent(gen));
    const Extended back = ParseNumber(FormatNumber(v));
    EXPECT_LE(fabsl(back - v), fabsl(v) * 5e-15L) << Hex(v) << " " << FormatNumber(v);
  }
}

}  // namespace

// The short way works a number of at most 19 digits and a power of ten within
// 10^27 out in integers; it must round exactly as the exact conversion does.
// Random texts rarely land on the hard cases, so they are built here: exact
// ties between two Extended reals (an odd 65-bit integer times a power of
// two, which rounds to even), integers whose rounding carries out to the next
// power of two, and quotients at the edges of the reciprocal's range.
// A text is read from its own bytes only, wherever it lies: one that ends
// where readable memory ends (the next page unmapped), and one followed by
// bytes that would make another number of it.
// Short texts of small whole numbers take a way of their own: every text of
// up to four bytes over digits, signs, spaces, separators, an exponent mark and
// a letter reads as the exact conversion reads it (the same verdict, the same
// bits: "-0" negative zero), under the usual separators and under ones that
// could be taken for a sign or a digit.
TEST(ParseNumber, EveryTextOfUpToFourBytesAsTheExactConversion) {
  const char alphabet[] = {'0', '1', '7', '9', '-', '+', ' ', '.', ',', 'e', 'x'};
  constexpr size_t kLetters = sizeof alphabet;
  for (const char separator : {'.', ',', '-', '+', '5', ' '}) {
    const Separator use(separator);
    for (size_t length = 0; length <= 4; ++length) {
      size_t total = 1;
      for (size_t k = 0; k < length; ++k) total *= kLetters;
      for (size_t code = 0; code < total; ++code) {
        std::string text(length, ' ');
        for (size_t k = 0, rest = code; k < length; ++k, rest /= kLetters) text[k] = alphabet[rest % kLetters];
        Extended exact = 7.0L, value = 7.0L, taken = 7.0L;
        const bool isNumber = TryParseNumberExact(text, exact);
        ASSERT_EQ(TryParseNumber(text, value), isNumber) << "[" << text << "] separator " << separator;
        ASSERT_EQ(TakeNumber(text, taken, separator), isNumber) << "[" << text << "] separator " << separator;
        ASSERT_EQ(IsNumber(text, separator), isNumber) << "[" << text << "] separator " << separator;
        if (!isNumber) continue;
        ASSERT_TRUE(SameBits(value, exact)) << "[" << text << "] " << Hex(value) << " exact " << Hex(exact);
        ASSERT_TRUE(SameBits(taken, exact)) << "[" << text << "] " << Hex(taken) << " exact " << Hex(exact);
      }
    }
  }
  Extended value;
  ASSERT_TRUE(TryParseNumber("-0", value));
  EXPECT_TRUE(std::signbit(value));
  ASSERT_TRUE(TryParseNumber("-99", value));
  EXPECT_EQ(value, -99.0L);
  ASSERT_TRUE(TryParseNumber("+7", value));
  EXPECT_EQ(value, 7.0L);
}

TEST(ParseNumber, ReadsOnlyTheTextsOwnBytes) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* const memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(memory) + page, page, PROT_NONE), 0);
  char* const pageEnd = static_cast<char*>(memory) + page;
  for (const std::string text : {"7", "-5", "1.5", "-0.25", "123456", "12.5e-3", "-1234.567891", "999999999.5",
                                 "1234567890123.45", "-1234567890.12345", "1234567890123456", "12e", "1.", "."}) {
    SCOPED_TRACE(text);
    const Extended expected = Reference(text == "." ? "0" : text);
    std::memcpy(pageEnd - text.size(), text.data(), text.size());
    const std::string_view atTheEnd(pageEnd - text.size(), text.size());
    Extended value;
    ASSERT_TRUE(TryParseNumber(atTheEnd, value));
    EXPECT_TRUE(SameBits(value, expected)) << Hex(value);
    EXPECT_TRUE(IsNumber(atTheEnd));
    // The same text followed by digits, an exponent and a separator.
    const std::string followed = text + "987e5.1";
    std::memcpy(pageEnd - 64, followed.data(), followed.size());
    ASSERT_TRUE(TryParseNumber(std::string_view(pageEnd - 64, text.size()), value));
    EXPECT_TRUE(SameBits(value, expected)) << Hex(value);
  }
  // Not numbers, however the bytes after them would continue them.
  for (const std::string text : {"-", "e5", "1e5x", "1-"}) {
    std::memcpy(pageEnd - text.size(), text.data(), text.size());
    EXPECT_FALSE(IsNumber(std::string_view(pageEnd - text.size(), text.size()))) << text;
  }
  munmap(memory, 2 * page);
}

TEST(ParseNumber, ShortWayRoundsAsTheExactConversionOnHardCases) {
  std::vector<std::string> texts;
  unsigned __int128 five = 1;
  for (int e = 1; e <= 27; ++e) {
    five *= 5;
    // q x 10^e = (q x 5^e) x 2^e: a tie when q x 5^e is odd with 65 bits.
    const unsigned __int128 first = ((static_cast<unsigned __int128>(1) << 64) + five - 1) / five;
    const unsigned __int128 last = ((static_cast<unsigned __int128>(1) << 65) - 1) / five;
    for (unsigned __int128 q : {first, first + 1, first + 2, last - 2, last - 1, last, (first + last) / 2}) {
      if (q >= static_cast<unsigned __int128>(10'000'000'000'000'000'000ULL)) continue;
      const std::string text = std::to_string(static_cast<uint64_t>(q)) + "e" + std::to_string(e);
      texts.push_back(text);
      texts.push_back(std::string(1, '-').append(text));
    }
  }
  // 2^64 - 1 and its neighbours round up and carry; 19-digit texts at the
  // limits of the short way; quotients by every power of five up to 5^27.
  for (uint64_t digits : {18446744073709551615ULL, 18446744073709551614ULL, 18446744073709551557ULL,
                          9999999999999999999ULL, 9223372036854775807ULL, 9223372036854775809ULL, 1ULL, 3ULL,
                          7450580596923828125ULL, 7450580596923828124ULL, 1490116119384765625ULL}) {
    for (int e = -27; e <= 27; ++e) {
      if (digits >= 10'000'000'000'000'000'000ULL) continue;
      texts.push_back(std::to_string(digits) + "e" + std::to_string(e));
    }
  }
  // Numbers a hair from a halfway point: d x 10^-k with d x 2^m = i x 5^k + r,
  // r = +-1 and d x 2^m / 5^k of 65 bits. For m >= 1, i is odd (i x 5^k has
  // the parity of r), so the 65th bit is the halfway one and only r / 5^k
  // lies beyond it: for k near 27 too close for a 128-bit power of ten to
  // settle, and the exact division decides.
  five = 1;
  for (int k = 1; k <= 27; ++k) {
    five *= 5;
    const auto modulus = static_cast<uint64_t>(five);
    auto mulMod = [&](uint64_t a, uint64_t b) {
      return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % modulus);
    };
    const uint64_t halfMod = (modulus + 1) / 2;  // 2^-1 modulo 5^k
    uint64_t inverse = halfMod;                  // 2^-m modulo 5^k
    for (int m = 1; m < 128; ++m, inverse = mulMod(inverse, halfMod)) {
      const unsigned __int128 from = ((five << 64) + (static_cast<unsigned __int128>(1) << m) - 1) >> m;
      const unsigned __int128 to = ((five << 65) - 1) >> m;
      for (const uint64_t r : {uint64_t{1}, modulus - 1}) {
        const uint64_t residue = mulMod(r, inverse);  // d modulo 5^k
        const unsigned __int128 d = residue + (from > residue ? (from - residue + five - 1) / five * five : 0);
        if (d == 0 || d > to || d >= 10'000'000'000'000'000'000ULL) continue;
        texts.push_back(std::to_string(static_cast<uint64_t>(d)) + "e-" + std::to_string(k));
      }
    }
  }
  for (const std::string& text : texts) {
    Extended value, exact;
    ASSERT_TRUE(TryParseNumber(text, value)) << text;
    ASSERT_TRUE(TryParseNumberExact(text, exact)) << text;
    EXPECT_TRUE(SameBits(value, exact)) << text << " -> " << Hex(value) << " exact " << Hex(exact);
  }
}
