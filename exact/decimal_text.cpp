#include "exact/decimal_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Decimal> ReadDecimal(std::string_view text, char separator) {
  size_t p = 0;
  auto at = [&](char c) { return p < text.size() && text[p] == c; };
  auto digits = [&] {
    const size_t from = p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    return text.substr(from, p - from);
  };

  // Step 1: the grammar.
  while (at(' ')) ++p;
  Decimal d;
  d.negative = at('-');
  if (at('-') || at('+')) ++p;
  const std::string_view whole = digits();
  const bool hasSeparator = at(separator);
  if (hasSeparator) ++p;
  const std::string_view fraction = digits();
  if (whole.empty() && !hasSeparator) return std::nullopt;
  long exponent = 0;
  if (at('E') || at('e')) {
    ++p;
    const bool negativeExponent = at('-');
    if (at('-') || at('+')) ++p;
    // Reading stops once the exponent reaches 500; a digit left over fails.
    while (p < text.size() && IsDigit(text[p]) && exponent < 500) exponent = exponent * 10 + (text[p++] - '0');
    if (negativeExponent) exponent = -exponent;
  }
  while (at(' ')) ++p;
  if (p != text.size()) return std::nullopt;

  // Step 2: the significant digits, the separator dropped and the zeros at
  // either end moved into the exponent.
  d.digits.reserve(whole.size() + fraction.size());
  d.digits.append(whole).append(fraction);
  const size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{d.negative, {}, 0};
  const size_t last = d.digits.find_last_not_of('0');
  d.exponent = exponent - static_cast<long>(fraction.size()) + static_cast<long>(d.digits.size() - 1 - last);
  d.digits = d.digits.substr(first, last - first + 1);
  return d;
}
