// Fuzz target: number texts. The first byte picks the decimal separator.
// Checks: no crash; a text is accepted exactly when the grammar of
// number_text.h, restated below on its own, takes it and its value is finite,
// both by TryParseNumber (and its exact-only twin) and by IsNumber and
// TakeNumber; IsNumber and TakeNumber fail with EOverflow exactly for values
// that round to infinity as a double; an accepted value has the bits of
// glibc's correctly rounded strtold on the same number, which must take the
// whole text; and printed with 21 significant digits it parses back to the
// same bits.
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "solver/errors.h"
#include "solver/number_text.h"

namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Aborts naming the failed check and the text, each byte outside printable
// ASCII as \xNN.
void Check(bool condition, const char* what, std::string_view text) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s: [", what);
  for (const char c : text) {
    if (c >= ' ' && c <= '~') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    }
  }
  std::fputs("]\n", stderr);
  std::abort();
}

// A number's parts as the grammar reads them.
struct NumberParts {
  bool negative = false;
  std::string_view intDigits, fracDigits;
  int exponent = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar, rule by rule:
//   spaces* [+|-] mantissa [exponent] spaces* <end>
//   mantissa  digits* [separator digits*], at least one character
//   exponent  (E|e) [+|-] digits*, read as x = 10x + digit while x < 500; a
//             digit left unread fails the text; no digits at all mean 0
std::optional<NumberParts> Recognise(std::string_view text, char separator) {
  size_t i = 0;
  auto skip = [&](char c) {
    while (i < text.size() && text[i] == c) ++i;
  };
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return text.substr(from, i - from);
  };
  auto take = [&](char c) {
    if (i == text.size() || text[i] != c) return false;
    ++i;
    return true;
  };

  NumberParts parts;
  skip(' ');
  if (!take('+')) parts.negative = take('-');

  const size_t mantissaFrom = i;
  parts.intDigits = digits();
  if (take(separator)) parts.fracDigits = digits();
  if (i == mantissaFrom) return std::nullopt;

  if (take('E') || take('e')) {
    bool negative = false;
    if (!take('+')) negative = take('-');
    const std::string_view exponentDigits = digits();
    size_t read = 0;
    int x = 0;
    while (read < exponentDigits.size() && x < 500) x = 10 * x + (exponentDigits[read++] - '0');
    if (read < exponentDigits.size()) return std::nullopt;
    parts.exponent = negative ? -x : x;
  }

  skip(' ');
  if (i != text.size()) return std::nullopt;
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  SetDecimalSeparator(separator);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Step 1: what the grammar says, and the value glibc gives the same number
  // in C syntax.
  const std::optional<NumberParts> parts = Recognise(text, separator);
  Extended reference = 0.0L;
  if (parts) {
    std::string c = parts->negative ? "-" : "";
    c += parts->intDigits.empty() ? "0" : parts->intDigits;
    c += '.';
    c += parts->fracDigits;
    c += 'e' + std::to_string(parts->exponent);
    char* end = nullptr;
    reference = strtold_l(c.c_str(), &end, CLocale());
    Check(end == c.c_str() + c.size(), "strtold left part of the number", text);
  }
  const bool expected = parts && std::isfinite(reference);
  const bool beyondDouble = expected && std::isinf(static_cast<double>(reference));

  // Step 2: every entry point agrees with it.
  Extended value = 0.0L;
  Check(TryParseNumber(text, value) == expected, expected ? "TryParseNumber rejects a number" : "TryParseNumber accepts a non-number", text);
  Extended exact = 0.0L;
  Check(TryParseNumberExact(text, exact) == expected, "TryParseNumberExact disagrees on acceptance", text);
  bool overflow = false;
  try {
    Check(IsNumber(text) == expected, expected ? "IsNumber rejects a number" : "IsNumber accepts a non-number", text);
  } catch (const EOverflow&) {
    overflow = true;
  }
  Check(overflow == beyondDouble, "IsNumber's overflow disagrees with the double range", text);
  overflow = false;
  Extended taken = 1.0L;
  try {
    Check(TakeNumber(text, taken) == expected, "TakeNumber disagrees on acceptance", text);
    Check(expected || SameBits(taken, 0.0L), "TakeNumber gives a non-number a value other than 0", text);
  } catch (const EOverflow&) {
    overflow = true;
  }
  Check(overflow == beyondDouble, "TakeNumber's overflow disagrees with the double range", text);
  if (!expected) return 0;

  // Step 3: the value, bit for bit, every way.
  Check(SameBits(value, reference), "TryParseNumber differs from strtold", text);
  Check(SameBits(exact, reference), "TryParseNumberExact differs from strtold", text);
  Check(beyondDouble || SameBits(taken, reference), "TakeNumber differs from strtold", text);

  char printed[64];
  std::snprintf(printed, sizeof printed, "%.20Le", value);
  for (char* p = printed; *p; ++p)
    if (*p == '.') *p = separator;
  Extended back;
  Check(TryParseNumber(printed, back) && SameBits(back, value), "no round trip", text);
  return 0;
}
