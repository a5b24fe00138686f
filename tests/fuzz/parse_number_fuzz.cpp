// Fuzz target: number texts. The first byte picks the decimal separator.
// Checks: no crash; an accepted text agrees with glibc's correctly rounded
// strtold on the same number; its value printed with 21 significant digits
// parses back to the same bits.
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors.h"
#include "number_text.h"

namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

void Check(bool condition, const char* what, const std::string& text) {
  if (condition) return;
  std::fprintf(stderr, "%s: [%s]\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  SetDecimalSeparator(separator);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  Extended value;
  const bool accepted = TryParseNumber(text, value);
  try {
    Check(IsNumber(text) == accepted, "IsNumber disagrees", text);
  } catch (const EOverflow&) {
    Check(accepted && fabsl(value) > 1.7976931348623157e308L, "overflow for a small value", text);
  }
  if (!accepted) return 0;

  // The same number in C syntax: spaces gone, separator as ".", "e" with
  // digits; an exponent without digits means 0. Texts whose exponent was cut
  // at 500 have no leftover digits (they were accepted), so the digits are all.
  std::string c;
  for (char ch : text) {
    if (ch == ' ') continue;
    c += ch == separator ? '.' : ch;
  }
  if (!c.empty() && (c.back() == 'e' || c.back() == 'E' || c.back() == '+' || c.back() == '-')) {
    while (!c.empty() && (c.back() == 'e' || c.back() == 'E' || c.back() == '+' || c.back() == '-')) c.pop_back();
  }
  const size_t mantissaEnd = c.find_first_of("eE");
  std::string mantissa = c.substr(0, mantissaEnd);
  const std::string exponent = mantissaEnd == std::string::npos ? "" : c.substr(mantissaEnd);
  if (mantissa.empty() || mantissa == "." || mantissa == "-." || mantissa == "+.") mantissa += "0";
  if (mantissa == "-" || mantissa == "+") mantissa += "0";
  const Extended reference = strtold_l((mantissa + exponent).c_str(), nullptr, CLocale());
  Check(std::memcmp(&reference, &value, 10) == 0, "differs from strtold", text);

  char printed[64];
  std::snprintf(printed, sizeof printed, "%.20Le", value);
  for (char* p = printed; *p; ++p)
    if (*p == '.') *p = separator;
  Extended back;
  Check(TryParseNumber(printed, back) && std::memcmp(&back, &value, 10) == 0, "no round trip", text);
  return 0;
}
