// The exact value of a number text: the decimal it denotes, digit for digit,
// with no rounding at all ("0.1" is exactly 1/10, not the Extended real
// nearest to it).
//
// ReadDecimal follows the number grammar of solver/number_text.h byte for
// byte, with the separator given:
//   spaces* [+|-] mantissa [exponent] spaces* <end>
//   mantissa  digits* [separator digits*], at least one character
//   exponent  (E|e) [+|-] digits*, read as x = 10x + digit while x < 500
// In:   a text and the decimal separator it was written with.
// Out:  the value as significant digits and a power of ten, or nothing for a
//       text outside the grammar. Unlike ParseNumber it has no range: "1e4933"
//       reads as 10^4933. Whether a cell counts as a number at all is the
//       core's IsNumber's decision (it rejects "1e4933"), made before the text
//       gets here (see solver/system_texts.h).
// Fails: never (std::bad_alloc aside).
//
// Example: ReadDecimal(" -12.50e-3 ", '.') -> negative, digits "125",
// exponent -4, that is -0.0125; ReadDecimal("-0", '.') -> digits "" (zero);
// ReadDecimal("1,5", '.') -> nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  long exponent = 0;   // value = digits x 10^exponent, negated when negative
};

std::optional<Decimal> ReadDecimal(std::string_view text, char separator);
