// Conversions between cell texts and Extended reals.
//
// Number grammar (ParseNumber), byte for byte:
//   spaces* [+|-] mantissa [exponent] spaces* <end>
//   spaces    the space character (32) only; not tabs, not non-breaking spaces
//   mantissa  digits* [separator digits*], at least one character: "5", "5.",
//             ".5" and even "." are mantissas (with "." as separator)
//   exponent  (E|e) [+|-] digits*, read as x = 10x + digit while x < 500;
//             a digit left unread fails the text ("1e5000"), and no digits at
//             all means 0 ("1e" is 1)
// The value is the Extended real nearest to the decimal value (ties to even),
// negated for "-" ("-0" is negative zero). Values below the normal range
// become subnormal or zero; values beyond the extended range fail.
//
// The decimal separator is one process-wide byte, "." unless set otherwise,
// read and set on the interface thread. The functions that take a separator
// use the one given and read no process-wide state: any thread may call them.
//
// ParseNumber, and TryParseNumber, TakeNumber and IsNumber with it, depend on
// the x87 control word: the short path is one x87 multiplication or division
// and glibc's strtold rounds in the current direction, so the values above
// come out only with x87::kExtendedNearest in force (64-bit significand, round
// to nearest, exceptions masked). They do not set it themselves. The programs
// set it first thing in main() (main_window/main.cpp, cli/velmora_solve.cpp);
// the window's TApplication sets it again in its constructor, once Qt is up,
// and after showing an overflow (main_window/application.cpp). Within the
// solver, SolveSystem's x87::Scope and each worker thread (worker_team.cpp)
// set it for the solve alone; no conversion runs there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "solver/extended.h"

char DecimalSeparator();
void SetDecimalSeparator(char separator);

// The separator for a regional setting given as UTF-8 text: that character when
// the setting is one single-byte (ASCII) character, "." otherwise.
char SeparatorFromSetting(std::string_view setting);

// Text to Extended real. Fails with EConvertError
// "'<text>' is not a valid floating point value", the text quoted whole.
Extended ParseNumber(std::string_view text);

// ParseNumber without the exception: false for a text it would reject.
bool TryParseNumber(std::string_view text, Extended& value);

// TryParseNumber with every value taken through the exact conversion, never
// through the one-operation shortcut that short numbers take (at most 19
// significant digits and a power of ten within 10^27, both exact in a 64-bit
// significand). The two must agree bit for bit; tests check that they do.
bool TryParseNumberExact(std::string_view text, Extended& value);

// Whether the text is a number. Fails with EOverflow for a number whose
// rounding to a double would exceed the largest finite double ("1e309").
bool IsNumber(std::string_view text);
bool IsNumber(std::string_view text, char separator);

// IsNumber and ParseNumber in one pass, for code that reads many cells: true
// with the value for a number, false with 0 for a text that is none; fails with
// EOverflow as IsNumber does.
bool TakeNumber(std::string_view text, Extended& value);
bool TakeNumber(std::string_view text, Extended& value, char separator);

// Extended real to text: 15 significant digits in the general format.
// 1/3 -> "0.333333333333333", 1e15 -> "1E15", 1e-5 -> "1E-5", -0 -> "0".
std::string FormatNumber(Extended value);
std::string FormatNumber(Extended value, char separator);

// Integer to plain decimal text: no grouping, no leading zeros.
std::string FormatInteger(int32_t value);

// The result line of one unknown: "x[3] = 11.25".
std::string FormatResultLine(int32_t unknown, Extended value);
// The same with the value's text already made by FormatNumber.
std::string FormatResultLine(int32_t unknown, std::string_view shown);
