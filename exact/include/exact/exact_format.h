// Exact rationals as texts: fractions in lowest terms, decimals rounded to a
// number of significant digits, long integers shortened for display.
//
// FractionText(q)              "-45/4"; an integer alone: "3", "0"
// DecimalText(q, d, sep)       q rounded to d significant digits (ties to
//                              even) in the layout FormatNumber uses for its
//                              15 (scientific when q >= 10^d or q < 10^-4):
//                              (1/3, 20) -> "0.33333333333333333333",
//                              (45/4, 20) -> "11.25", (10^25, 20) -> "1E25";
//                              *exact tells whether no digit was dropped
// DecimalExponent(q)           E with 10^(E-1) <= |q| < 10^E, q not zero:
//                              45/4 -> 2, 1/1000 -> -2
// Shortened(digits)            a digit string of more than kShownDigits
//                              digits as its first and last 20 around "…":
//                              the window shows these, the copy the whole
// CountText(k, one, few, many) "1 cyfra", "3 cyfry", "12 cyfr" (Polish plurals)
// Fail: never (std::bad_alloc aside).
#pragma once

#include <string>
#include <string_view>

#include <flint/fmpq.h>

inline constexpr size_t kShownDigits = 40;
// The significant digits of an exact value's decimal.
inline constexpr int kExactDigits = 20;

std::string FractionText(const fmpq_t q);
std::string DecimalText(const fmpq_t q, int digits, char separator, bool* exact = nullptr);
long DecimalExponent(const fmpq_t q);
std::string Shortened(std::string_view digits);
std::string CountText(long k, const char* one, const char* few, const char* many);

// The decimal digits of an integer (with "-" when negative).
std::string IntegerText(const fmpz_t z);

// 10^e as a rational, for any sign of e.
void PowerOfTen(fmpq_t result, long e);
