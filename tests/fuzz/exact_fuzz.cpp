// Fuzz target: the exact answer (exact/) on small systems of cell texts,
// against a Gauss-Jordan elimination in GMP's rationals written here, on the
// texts read by a decimal reader of this file's own.
//
// Input: byte 0 chooses n (1..6) and the decimal separator ('.', or ',' one
// time in eight), byte 1 how the rows relate: all typed; some rows multiples
// or sums of earlier ones with the right-hand side combined the same way
// (infinitely many solutions, unless other rows disagree); the same with a
// right-hand side pushed off, by 1 or by 10^-25 (no solution); or some
// columns copies, multiples or zeros with the right-hand side in their span
// or not. Then
// each cell takes a byte for what its text is (a small integer, most often,
// a decimal, a long decimal of dozens of digits, an exponent, a value near
// the ends of the double range, a zero, a text that is no number, a few
// characters of the grammar's alphabet, the text of a neighbour) and a byte
// or more for how the value is spelled. Once the input ends, a generator
// seeded from it goes on: one or two bytes already make a whole system,
// singular and inconsistent ones among them.
//
// Checks, any difference aborting (oracle::Fail):
//   - ClassifyCell takes as a number exactly what the reader here takes,
//     but for values beyond the Extended range, which no conversion makes,
//     and AnswerSystem keeps the text of each number and "0" for the rest;
//   - ExactSystem's row r is equation r + 1 times 10^Scale(r), the least
//     power of ten that makes it whole, from the texts after the rule and
//     from the raw texts (where a text outside the grammar counts as 0);
//   - SolveExactly: the verdict, both ranks, the free unknowns (the columns
//     without a pivot in the reduced row echelon form) and every fraction of
//     the general solution; a solution put back, with random values of the
//     free unknowns, solves the system exactly;
//   - CheckAccuracy: each shown unknown's correct digits, the fewest of them,
//     the digits against the largest unknown, the equations with the largest
//     residual (of the shown texts and of the 80-bit values), worked out
//     here from the exact solution;
//   - CorrectDigits on values at each digit's bound and just either side;
//   - BuildExactReport runs through (one input in eight).
// When the run ends it prints how many systems had each verdict.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "exact/accuracy.h"
#include "exact/exact_report.h"
#include "exact/exact_solve.h"
#include "solve_oracle.h"
#include "solver/extended.h"
#include "solver/system_answer.h"
#include "solver/system_texts.h"

namespace {

using fuzz::ByteSource;
using oracle::Fail;

constexpr int kMaxUnknowns = 6;

// A GMP rational that initialises and clears itself.
class Q {
 public:
  Q() { mpq_init(v_); }
  Q(long num, unsigned long den) {
    mpq_init(v_);
    mpq_set_si(v_, num, den);
    mpq_canonicalize(v_);
  }
  Q(const Q& other) {
    mpq_init(v_);
    mpq_set(v_, other.v_);
  }
  Q(Q&& other) noexcept {
    mpq_init(v_);
    mpq_swap(v_, other.v_);
  }
  Q& operator=(const Q& other) {
    mpq_set(v_, other.v_);
    return *this;
  }
  Q& operator=(Q&& other) noexcept {
    mpq_swap(v_, other.v_);
    return *this;
  }
  ~Q() { mpq_clear(v_); }

  mpq_ptr get() { return v_; }
  mpq_srcptr get() const { return v_; }
  bool IsZero() const { return mpq_sgn(v_) == 0; }

 private:
  mpq_t v_;
};

bool operator==(const Q& a, const Q& b) { return mpq_equal(a.get(), b.get()) != 0; }

// For messages: the fraction, cut short when it is very long.
std::string Show(mpq_srcptr q) {
  std::string text(mpz_sizeinbase(mpq_numref(q), 10) + mpz_sizeinbase(mpq_denref(q), 10) + 3, '\0');
  mpq_get_str(text.data(), 10, q);
  text.resize(std::strlen(text.c_str()));
  if (text.size() > 120) text = text.substr(0, 60) + "..." + text.substr(text.size() - 60);
  return text;
}
std::string Show(const Q& q) { return Show(q.get()); }

Q FromFlint(const fmpq* q) {
  Q result;
  fmpq_get_mpq(result.get(), q);
  return result;
}

// 10^e, for any sign of e.
Q PowerOfTen(long e) {
  Q result;
  mpz_ui_pow_ui(mpq_numref(result.get()), 10, static_cast<unsigned long>(e < 0 ? -e : e));
  if (e < 0) mpq_inv(result.get(), result.get());
  return result;
}

Q Times(const Q& a, const Q& b) {
  Q result;
  mpq_mul(result.get(), a.get(), b.get());
  return result;
}

Q Plus(const Q& a, const Q& b) {
  Q result;
  mpq_add(result.get(), a.get(), b.get());
  return result;
}

Q Magnitude(const Q& a) {
  Q result;
  mpq_abs(result.get(), a.get());
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number grammar of solver/number_text.h, read exactly: true with the
// value for a number, false for any other text.
//   spaces* [+|-] mantissa [exponent] spaces*
//   mantissa  digits* [separator digits*], not empty
//   exponent  (E|e) [+|-] digits*, a digit read only while the exponent so far
//             is below 500
bool ReadExactly(std::string_view text, char separator, Q& value) {
  size_t p = 0;
  const size_t end = text.size();
  auto skipSpaces = [&] {
    while (p < end && text[p] == ' ') ++p;
  };
  skipSpaces();
  bool negative = false;
  if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  std::string digits;
  while (p < end && IsDigit(text[p])) digits += text[p++];
  const bool wholePart = !digits.empty();
  bool point = false;
  if (p < end && text[p] == separator) {
    point = true;
    ++p;
  }
  long fractionDigits = 0;
  for (; p < end && IsDigit(text[p]); ++fractionDigits) digits += text[p++];
  if (!wholePart && !point) return false;
  long exponent = 0;
  if (p < end && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) negativeExponent = text[p++] == '-';
    for (; p < end && IsDigit(text[p]) && exponent < 500; ++p) exponent = exponent * 10 + (text[p] - '0');
    if (negativeExponent) exponent = -exponent;
  }
  skipSpaces();
  if (p != end) return false;

  mpq_set_ui(value.get(), 0, 1);
  if (digits.find_first_not_of('0') == std::string::npos) return true;
  mpz_set_str(mpq_numref(value.get()), digits.c_str(), 10);
  mpq_mul(value.get(), value.get(), PowerOfTen(exponent - fractionDigits).get());
  if (negative) mpq_neg(value.get(), value.get());
  return true;
}

// Whether a value lies beyond the Extended range: its rounding to 64
// significant bits, to nearest with ties to even, is 2^16384 or more. Such a
// text is in the grammar but fails the conversion, so it is no number to
// the rule (and counts as 0), unlike one beyond the double range only.
bool BeyondExtendedRange(const Q& value) {
  static const Q limit = [] {
    // 2^16384 - 2^16319, halfway between the largest Extended real and 2^16384.
    Q twoTo16384, half;
    mpq_set_ui(twoTo16384.get(), 1, 1);
    mpq_mul_2exp(twoTo16384.get(), twoTo16384.get(), 16384);
    mpq_set_ui(half.get(), 1, 1);
    mpq_mul_2exp(half.get(), half.get(), 16319);
    Q result;
    mpq_sub(result.get(), twoTo16384.get(), half.get());
    return result;
  }();
  return mpq_cmp(Magnitude(value).get(), limit.get()) >= 0;
}

// A decimal value as its significant digits and a power of ten: value =
// digits x 10^exponent, negated when negative; no digits for zero.
struct DecimalParts {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// How many times `factor` divides `from`; `rest` gets what is left.
long Remove(mpz_ptr rest, mpz_srcptr from, unsigned long factor) {
  mpz_t f;
  mpz_init_set_ui(f, factor);
  const auto count = static_cast<long>(mpz_remove(rest, from, f));
  mpz_clear(f);
  return count;
}

// `v` must be a decimal (its denominator 2^a 5^b), as every value made here is.
DecimalParts PartsOf(const Q& v) {
  DecimalParts parts;
  if (v.IsZero()) return parts;
  mpz_t rest, scaled;
  mpz_inits(rest, scaled, nullptr);
  const long twos = Remove(rest, mpq_denref(v.get()), 2);
  const long fives = Remove(rest, rest, 5);
  if (mpz_cmp_ui(rest, 1) != 0) Fail("%s is no decimal", Show(v).c_str());
  const long places = std::max(twos, fives);
  mpz_ui_pow_ui(scaled, 10, static_cast<unsigned long>(places));
  mpz_mul(scaled, scaled, mpq_numref(v.get()));
  mpz_divexact(scaled, scaled, mpq_denref(v.get()));
  parts.negative = mpz_sgn(scaled) < 0;
  mpz_abs(scaled, scaled);
  parts.exponent = Remove(scaled, scaled, 10) - places;
  parts.digits.resize(mpz_sizeinbase(scaled, 10) + 2);
  mpz_get_str(parts.digits.data(), 10, scaled);
  parts.digits.resize(std::strlen(parts.digits.c_str()));
  mpz_clears(rest, scaled, nullptr);
  return parts;
}

// ---- The texts ----

// A value in one of the ways the grammar lets it be written, chosen by the
// bytes: most often as a person would type it ("-2.5", "0.001", "3e-40" when
// it is very large or small); else positional or with an exponent (in E or e,
// with or without a sign and leading zeros), with leading and trailing zeros,
// ".5" and "5." forms, a "+" before positive values, spaces around.
std::string Spell(const DecimalParts& d, char separator, ByteSource& in) {
  uint8_t style = in.Next();
  const bool plain = style & 0x0c;
  if (plain) style = d.exponent > 40 || static_cast<long>(d.digits.size()) + d.exponent < -60 ? 2 : 0;
  std::string body;
  if (d.digits.empty()) {
    static const char* const kZeros[] = {"0", "0", "00", "0.", ".0", ".", "0.000", "0e7", "0E-3", ".e", "000.0e+2", "0e"};
    body = kZeros[style % (sizeof kZeros / sizeof *kZeros)];
    std::replace(body.begin(), body.end(), '.', separator);
  } else {
    const long length = static_cast<long>(d.digits.size());
    const long pointAt = length + d.exponent;  // digits before the separator
    const int form = d.exponent > 40 || pointAt < -60 ? 2 + (style & 1) : style % 4;
    if (form < 2) {
      // Positional.
      if (pointAt <= 0) {
        body = (style & 0x10 ? "" : "0") + std::string(1, separator) + std::string(static_cast<size_t>(-pointAt), '0') +
               d.digits;
      } else if (pointAt >= length) {
        body = d.digits + std::string(static_cast<size_t>(pointAt - length), '0');
        if (style & 0x10) body += separator;
      } else {
        body = d.digits.substr(0, static_cast<size_t>(pointAt)) + separator + d.digits.substr(static_cast<size_t>(pointAt));
      }
      if (style & 0x20) {
        if (body.find(separator) == std::string::npos) body += separator;
        body += std::string(static_cast<size_t>(1 + (style >> 6)), '0');
      }
      if (form == 1 && (style & 0x40)) body = "00" + body;
    } else {
      // With an exponent: one digit before the separator, or all of them.
      long exponent = d.exponent;
      if (form == 2) {
        body = d.digits.substr(0, 1);
        if (length > 1) body += separator + d.digits.substr(1);
        exponent += length - 1;
      } else {
        body = d.digits;
        if (style & 0x40) {
          body += "000";
          exponent -= 3;
        }
      }
      body += style & 0x10 ? 'E' : 'e';
      if (exponent < 0) {
        body += '-';
      } else if (style & 0x20) {
        body += '+';
      }
      if (style & 0x80) body += "00";
      body += std::to_string(exponent < 0 ? -exponent : exponent);
    }
  }
  const uint8_t around = plain ? 0 : in.Next();
  std::string sign;
  if (d.negative) {
    sign = "-";
  } else if (around & 1) {
    sign = d.digits.empty() && (around & 2) ? "-" : "+";
  }
  return std::string(static_cast<size_t>(around >> 2 & 3), ' ') + sign + body +
         std::string(static_cast<size_t>(around >> 4 & 3), ' ');
}

std::string Spell(const Q& v, char separator, ByteSource& in) { return Spell(PartsOf(v), separator, in); }

// `count` random digits, the first not 0.
std::string RandomDigits(size_t count, ByteSource& in) {
  std::string digits;
  for (size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + in.Next() % 10);
  if (digits[0] == '0') digits[0] = '1';
  return digits;
}

// Texts that are no number under this separator: each counts as 0.
std::string NotANumber(char separator, ByteSource& in) {
  const char other = separator == '.' ? ',' : '.';
  switch (in.Next() % 16) {
    case 0: return "";
    case 1: return "  ";
    case 2: return std::string("1") + other + "5";
    case 3: return std::string("1") + separator + "2" + separator + "3";
    case 4: return "--1";
    case 5: return "e5";
    case 6: return "+";
    case 7: return "-";
    case 8: return "1e5000";
    case 9: return "0x1A";
    case 10: return "1 2";
    case 11: return "\t1";
    case 12: return "1e+-2";
    case 13: return "inf";
    case 14: return "\xd9\xa1";  // an Arabic-Indic one
    default: return "abc";
  }
}

// A few characters of the grammar's alphabet, most of them no number.
std::string Characters(char separator, ByteSource& in) {
  const std::string alphabet = std::string("0123456789  +-eE") + separator + (separator == '.' ? ',' : '.');
  std::string text;
  for (int length = 1 + in.Next() % 8; length > 0; --length) text += alphabet[in.Next() % alphabet.size()];
  return text;
}

struct Cell {
  std::string text;
  Q value;  // as the reader here takes it; 0 for no number
};
using Rows = std::vector<std::vector<Cell>>;

Cell Make(std::string text, char separator) {
  Cell cell{std::move(text), Q()};
  if (!ReadExactly(cell.text, separator, cell.value)) cell.value = Q();
  return cell;
}

// A typed cell: what it is, by its first byte.
Cell TypedCell(const Rows& rows, int r, int c, char separator, ByteSource& in) {
  const uint8_t kind = in.Next();
  DecimalParts d;
  // Values near the ends of the double range make integers of a thousand
  // bits and more, slow to solve: one cell in 64, the others of the kind an
  // ordinary exponent.
  const int what = kind % 16 == 9 && kind >> 4 & 3 ? 8 : kind % 16;
  switch (what) {
    case 0: case 1: case 2: case 3: case 4: case 15: {
      // A small integer, -9..9.
      const int v = in.Next() % 19 - 9;
      d.negative = v < 0;
      if (v != 0) d.digits = std::to_string(v < 0 ? -v : v);
      break;
    }
    case 5:  // an integer of up to 9 digits
      d.digits = RandomDigits(1 + in.Next() % 9, in);
      d.negative = kind & 0x80;
      break;
    case 6:  // a short decimal
      d.digits = RandomDigits(1 + in.Next() % 5, in);
      d.exponent = -1 - in.Next() % 4;
      d.negative = kind & 0x80;
      break;
    case 7:  // a long decimal, 20 to 60 digits
      d.digits = RandomDigits(20 + in.Next() % 41, in);
      d.exponent = -static_cast<long>(in.Next() % 61);
      d.negative = kind & 0x80;
      break;
    case 8:  // an exponent, 10^-40 .. 10^40
      d.digits = RandomDigits(1 + in.Next() % 6, in);
      d.exponent = static_cast<long>(in.Next() % 81) - 40;
      d.negative = kind & 0x80;
      break;
    case 9: {
      // Near the ends of the double range: 10^290 .. 10^309 (some of them
      // beyond it) or 10^-330 .. 10^-290.
      d.digits = RandomDigits(1 + in.Next() % 17, in);
      const long size = in.Next() & 1 ? 290 + in.Next() % 20 : -330 + in.Next() % 41;
      d.exponent = size - static_cast<long>(d.digits.size());
      d.negative = kind & 0x80;
      break;
    }
    case 10:  // a zero
      break;
    case 11: return Make(NotANumber(separator, in), separator);
    case 12: return Make(Characters(separator, in), separator);
    case 13: {
      // A simple fraction: 1/2, 1/4, 1/8, 1/10, 3/2, 1/20, 3/16, 7/5 ...
      static const long kNum[] = {1, 1, 1, 1, 3, 1, 3, 7};
      static const unsigned long kDen[] = {2, 4, 8, 10, 2, 20, 16, 5};
      const uint8_t b = in.Next();
      return Make(Spell(Q((b & 0x80 ? -1 : 1) * kNum[b % 8], kDen[b % 8]), separator, in), separator);
    }
    case 14: {
      // The cell above or on the left: the same text, or its value spelled
      // another way.
      const bool above = r > 0 && (c == 0 || (kind & 0x20));
      if (!above && c == 0) return Make("1", separator);
      const Cell& other = above ? rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)]
                                : rows[static_cast<size_t>(r)][static_cast<size_t>(c - 1)];
      if (kind & 0x40) return Make(other.text, separator);
      return Make(Spell(other.value, separator, in), separator);
    }
  }
  return Make(Spell(d, separator, in), separator);
}

// Multipliers that keep a decimal a decimal.
Q Multiplier(ByteSource& in) {
  static const long kNum[] = {0, 1, -1, 2, -2, 3, -3, 1, -1, 10, 1, 5, -7, 1, 100, -1};
  static const unsigned long kDen[] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 10, 4, 5, 8, 1, 1000};
  const int i = in.Next() % 16;
  return Q(kNum[i], kDen[i]);
}

// How far a right-hand side is pushed off: far, or by very little.
Q Push(ByteSource& in) {
  switch (in.Next() % 8) {
    case 0: return Q(1, 1);
    case 1: return Q(-1, 1);
    case 2: return Q(1, 1000);
    case 3: return PowerOfTen(-25);
    case 4: return Q(7, 2);
    case 5: return Times(Q(-1, 1), PowerOfTen(-12));
    case 6: return PowerOfTen(20);
    default: return Q(2, 1);
  }
}

Rows BuildRows(int n, char separator, uint8_t relation, ByteSource& in) {
  Rows rows(static_cast<size_t>(n));
  const auto width = static_cast<size_t>(n) + 1;
  auto typedRow = [&](int r) {
    for (int c = 0; c <= n; ++c)
      rows[static_cast<size_t>(r)].push_back(TypedCell(rows, r, c, separator, in));
  };
  switch (relation % 4) {
    case 0:  // every row typed
      for (int r = 0; r < n; ++r) typedRow(r);
      break;
    case 1:
    case 2: {
      // Rows that are multiples of an earlier one or sums of two; with
      // relation 2 the first of them, and now and then another, has its
      // right-hand side pushed off.
      bool pushed = false;
      for (int r = 0; r < n; ++r) {
        const uint8_t recipe = in.Next();
        if (r == 0 || recipe % 3 == 0) {
          typedRow(r);
          continue;
        }
        const auto from = static_cast<size_t>(in.Next() % r);
        const Q a = Multiplier(in);
        const bool sum = recipe % 3 == 2 && r >= 2;
        const auto other = sum ? static_cast<size_t>(in.Next() % r) : from;
        const Q b = sum ? Multiplier(in) : Q();
        const bool push = relation % 4 == 2 && (!pushed || recipe >= 0xc0);
        pushed |= push;
        for (size_t c = 0; c < width; ++c) {
          Q v = Plus(Times(a, rows[from][c].value), Times(b, rows[other][c].value));
          if (push && c == width - 1) v = Plus(v, Push(in));
          rows[static_cast<size_t>(r)].push_back(Make(Spell(v, separator, in), separator));
        }
      }
      break;
    }
    default: {
      // Columns that are multiples of others (or zero), the right-hand side
      // in their span or not.
      for (int r = 0; r < n; ++r) typedRow(r);
      for (int edits = 1 + in.Next() % 2; edits > 0; --edits) {
        const auto to = static_cast<size_t>(in.Next() % n), from = static_cast<size_t>(in.Next() % n);
        const Q a = to == from ? Q() : Multiplier(in);
        for (auto& row : rows) row[to] = Make(Spell(Times(a, row[from].value), separator, in), separator);
      }
      if (relation & 0x80) {
        std::vector<Q> weights;
        for (int c = 0; c < n; ++c) weights.push_back(Multiplier(in));
        for (auto& row : rows) {
          Q b;
          for (size_t c = 0; c < static_cast<size_t>(n); ++c) b = Plus(b, Times(weights[c], row[c].value));
          row[width - 1] = Make(Spell(b, separator, in), separator);
        }
      }
      break;
    }
  }
  return rows;
}

// ---- The yardstick ----

// The augmented matrix, n rows of n + 1 rationals.
struct Matrix {
  int n;
  std::vector<Q> entries;
  explicit Matrix(int unknowns) : n(unknowns), entries(static_cast<size_t>(unknowns) * static_cast<size_t>(unknowns + 1)) {}
  Q& at(int r, int c) { return entries[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)]; }
  const Q& at(int r, int c) const {
    return entries[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
  }
};

// Gauss-Jordan elimination to the reduced row echelon form, and what it says.
struct Reduced {
  Solvability kind = Solvability::Unique;
  long rank = 0, augmentedRank = 0;
  std::vector<int> freeUnknowns;        // counted from 1
  std::vector<Q> constant;              // per unknown (counted from 0)
  std::vector<std::vector<Q>> coefficient;  // per unknown, per free unknown
};

Reduced Solve(Matrix m) {
  const int n = m.n;
  Reduced out;
  std::vector<int> pivotColumn;
  int row = 0;
  Q factor, product;
  for (int c = 0; c <= n && row < n; ++c) {
    int p = row;
    while (p < n && m.at(p, c).IsZero()) ++p;
    if (p == n) continue;
    for (int k = 0; k <= n; ++k) std::swap(m.at(row, k), m.at(p, k));
    // The pivot row scaled to a leading 1, then its column cleared above and
    // below.
    Q pivot = m.at(row, c);
    for (int k = 0; k <= n; ++k) mpq_div(m.at(row, k).get(), m.at(row, k).get(), pivot.get());
    for (int j = 0; j < n; ++j) {
      if (j == row || m.at(j, c).IsZero()) continue;
      factor = m.at(j, c);
      for (int k = 0; k <= n; ++k) {
        mpq_mul(product.get(), factor.get(), m.at(row, k).get());
        mpq_sub(m.at(j, k).get(), m.at(j, k).get(), product.get());
      }
    }
    pivotColumn.push_back(c);
    ++row;
  }
  out.augmentedRank = static_cast<long>(pivotColumn.size());
  out.rank = std::count_if(pivotColumn.begin(), pivotColumn.end(), [n](int c) { return c < n; });
  if (out.rank < out.augmentedRank) {
    out.kind = Solvability::NoSolution;
    return out;
  }
  for (int c = 0; c < n; ++c)
    if (std::find(pivotColumn.begin(), pivotColumn.end(), c) == pivotColumn.end()) out.freeUnknowns.push_back(c + 1);
  out.kind = out.freeUnknowns.empty() ? Solvability::Unique : Solvability::Infinite;
  const size_t frees = out.freeUnknowns.size();
  out.constant.assign(static_cast<size_t>(n), Q());
  out.coefficient.assign(static_cast<size_t>(n), std::vector<Q>(frees));
  for (size_t f = 0; f < frees; ++f)
    out.coefficient[static_cast<size_t>(out.freeUnknowns[f] - 1)][f] = Q(1, 1);
  for (size_t i = 0; i < pivotColumn.size(); ++i) {
    const auto u = static_cast<size_t>(pivotColumn[i]);
    out.constant[u] = m.at(static_cast<int>(i), n);
    for (size_t f = 0; f < frees; ++f) mpq_neg(out.coefficient[u][f].get(), m.at(static_cast<int>(i), out.freeUnknowns[f] - 1).get());
  }
  return out;
}

const char* KindName(Solvability kind) {
  switch (kind) {
    case Solvability::Unique: return "one solution";
    case Solvability::NoSolution: return "no solution";
    case Solvability::Infinite: return "infinitely many";
  }
  return "?";
}

// Whether x (unknown u at u - 1) solves every equation exactly; names the
// first one it does not.
void ExpectSolves(const Matrix& m, const std::vector<Q>& x, const char* what) {
  Q sum, product;
  for (int r = 0; r < m.n; ++r) {
    mpq_set_ui(sum.get(), 0, 1);
    for (int c = 0; c < m.n; ++c) {
      mpq_mul(product.get(), m.at(r, c).get(), x[static_cast<size_t>(c)].get());
      mpq_add(sum.get(), sum.get(), product.get());
    }
    if (!(sum == m.at(r, m.n)))
      Fail("%s: equation %d gives %s, not %s (n %d)", what, r + 1, Show(sum).c_str(), Show(m.at(r, m.n)).c_str(), m.n);
  }
}

// The largest k from 1 to kResultDigits with |error| <= 1/2 x 10^(E - k),
// where 10^(E-1) <= |size| < 10^E, or 0 when there is none; size is not 0.
int DigitsWithin(const Q& error, const Q& size) {
  const Q magnitude = Magnitude(size);
  // E from the digit counts, which may be one off, then put right.
  long e = static_cast<long>(mpz_sizeinbase(mpq_numref(magnitude.get()), 10)) -
           static_cast<long>(mpz_sizeinbase(mpq_denref(magnitude.get()), 10));
  while (mpq_cmp(magnitude.get(), PowerOfTen(e).get()) >= 0) ++e;
  while (mpq_cmp(magnitude.get(), PowerOfTen(e - 1).get()) < 0) --e;
  Q twice = Magnitude(error);
  mpq_mul_2exp(twice.get(), twice.get(), 1);
  for (int k = kResultDigits; k >= 1; --k)
    if (mpq_cmp(twice.get(), PowerOfTen(e - k).get()) <= 0) return k;
  return 0;
}

int Digits(const Q& shown, const Q& exact) {
  if (exact.IsZero()) return shown.IsZero() ? kResultDigits : 0;
  Q error;
  mpq_sub(error.get(), shown.get(), exact.get());
  return DigitsWithin(error, exact);
}

// The exact value of a finite Extended real, from its bits.
Q ExactValueOf(Extended v) {
  unsigned char bytes[kExtendedBytes];
  std::memcpy(bytes, &v, kExtendedBytes);
  uint64_t significand;
  uint16_t top;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  const int field = top & 0x7fff;
  if (field == 0x7fff) Fail("a delivered value is not finite");
  Q result;
  mpz_set_ui(mpq_numref(result.get()), significand);
  const long shift = (field == 0 ? 1 : field) - 16383 - 63;
  if (shift >= 0) {
    mpq_mul_2exp(result.get(), result.get(), static_cast<mp_bitcnt_t>(shift));
  } else {
    mpq_div_2exp(result.get(), result.get(), static_cast<mp_bitcnt_t>(-shift));
  }
  if (top & 0x8000) mpq_neg(result.get(), result.get());
  return result;
}

// The equation (counted from 1) with the largest |Ax - b|, the first of
// equal ones; x holds unknown u at u - 1.
int LargestResidualEquation(const Matrix& m, const std::vector<Q>& x) {
  Q largest, residual, product;
  int equation = 0;
  for (int r = 0; r < m.n; ++r) {
    mpq_neg(residual.get(), m.at(r, m.n).get());
    for (int c = 0; c < m.n; ++c) {
      mpq_mul(product.get(), m.at(r, c).get(), x[static_cast<size_t>(c)].get());
      mpq_add(residual.get(), residual.get(), product.get());
    }
    mpq_abs(residual.get(), residual.get());
    if (r == 0 || mpq_cmp(residual.get(), largest.get()) > 0) {
      largest = residual;
      equation = r + 1;
    }
  }
  return equation;
}

// ---- The checks ----

class VectorRows : public CellRows {
 public:
  explicit VectorRows(const Rows& rows) : rows_(rows) {}
  void ReadRows(int from, int to, RowCells& cells) const override {
    for (int row = from; row < to; ++row) {
      const auto& texts = rows_[static_cast<size_t>(row)];
      for (size_t c = 0; c < texts.size(); ++c) cells.Take(static_cast<int>(c), texts[c].text);
      cells.EndRow();
    }
  }

 private:
  const Rows& rows_;
};

// ExactSystem's rows against the values: row r times 10^s with s the least
// power that makes every entry of the row whole.
void ExpectScaledRows(const ExactSystem& system, const Matrix& m, const char* what) {
  if (system.Unknowns() != m.n) Fail("%s: %d unknowns, not %d", what, system.Unknowns(), m.n);
  mpz_t rest;
  mpz_init(rest);
  Q entry;
  for (int r = 0; r < m.n; ++r) {
    long scale = 0;
    for (int c = 0; c <= m.n; ++c) {
      const long twos = Remove(rest, mpq_denref(m.at(r, c).get()), 2);
      scale = std::max({scale, twos, Remove(rest, rest, 5)});
    }
    if (system.Scale(r) != scale) Fail("%s: row %d scaled by 10^%ld, not 10^%ld", what, r + 1, system.Scale(r), scale);
    const Q power = PowerOfTen(scale);
    for (int c = 0; c <= m.n; ++c) {
      fmpz_get_mpz(mpq_numref(entry.get()), system.Rows().at(r, c));
      if (!(entry == Times(m.at(r, c), power)))
        Fail("%s: entry (%d, %d) is %s x 10^-%ld, the text says %s", what, r + 1, c + 1, Show(entry).c_str(), scale,
             Show(m.at(r, c)).c_str());
    }
  }
  mpz_clear(rest);
}

void ExpectSolution(const ExactSolution& solution, const Reduced& want, const Matrix& m, ByteSource& in) {
  const int n = m.n;
  if (solution.Unknowns() != n) Fail("%d unknowns in the solution, not %d", solution.Unknowns(), n);
  if (solution.Kind() != want.kind || solution.Rank() != want.rank || solution.AugmentedRank() != want.augmentedRank)
    Fail("%s with ranks %ld and %ld, the echelon form says %s with %ld and %ld (n %d)", KindName(solution.Kind()),
         solution.Rank(), solution.AugmentedRank(), KindName(want.kind), want.rank, want.augmentedRank, n);
  if (want.kind == Solvability::NoSolution) return;
  if (solution.FreeUnknowns() != want.freeUnknowns)
    Fail("%zu free unknowns, the echelon form has %zu, or others (first %d, %d)", solution.FreeUnknowns().size(),
         want.freeUnknowns.size(), solution.FreeUnknowns().empty() ? 0 : solution.FreeUnknowns()[0],
         want.freeUnknowns.empty() ? 0 : want.freeUnknowns[0]);
  const size_t frees = want.freeUnknowns.size();
  for (int u = 1; u <= n; ++u) {
    const Q constant = FromFlint(solution.Constant(u));
    if (!(constant == want.constant[static_cast<size_t>(u - 1)]))
      Fail("x[%d] = %s, the echelon form gives %s (n %d)", u, Show(constant).c_str(),
           Show(want.constant[static_cast<size_t>(u - 1)]).c_str(), n);
    for (size_t f = 0; f < frees; ++f) {
      const Q coefficient = FromFlint(solution.Coefficient(u, f));
      if (!(coefficient == want.coefficient[static_cast<size_t>(u - 1)][f]))
        Fail("x[%d] has %s x[%d], the echelon form %s (n %d)", u, Show(coefficient).c_str(), want.freeUnknowns[f],
             Show(want.coefficient[static_cast<size_t>(u - 1)][f]).c_str(), n);
    }
  }
  // The solution put back: for every free unknown 0 (the constants), then
  // twice random values.
  for (int trial = 0; trial < (frees == 0 ? 1 : 3); ++trial) {
    std::vector<Q> t;
    for (size_t f = 0; f < frees; ++f) {
      if (trial == 0) {
        t.emplace_back();
        continue;
      }
      const long num = static_cast<int8_t>(in.Next());
      t.emplace_back(num, 1 + in.Next() % 7u);
    }
    std::vector<Q> x;
    for (int u = 1; u <= n; ++u) {
      Q v = FromFlint(solution.Constant(u));
      for (size_t f = 0; f < frees; ++f) v = Plus(v, Times(FromFlint(solution.Coefficient(u, f)), t[f]));
      x.push_back(std::move(v));
    }
    ExpectSolves(m, x, trial == 0 ? "the solution's constants" : "the general solution");
  }
}

void ExpectAccuracy(const AccuracyReport& report, const ProgramAnswer& answer, const Reduced& want, const Matrix& m,
                    char separator) {
  const int n = m.n;
  if (report.n != n || report.outcome != answer.outcome || report.exactKind != want.kind)
    Fail("the accuracy report is of n %d, outcome %d, kind %s", report.n, static_cast<int>(report.outcome),
         KindName(report.exactKind));
  if (report.unknowns.size() != answer.values.size())
    Fail("%zu unknowns checked, %zu delivered", report.unknowns.size(), answer.values.size());
  const bool unique = want.kind == Solvability::Unique;
  std::vector<Q> shown;
  int fewest = -1, fewestUnknown = 0;
  Q largestError, largestExact, error;
  for (size_t i = 0; i < answer.values.size(); ++i) {
    const UnknownCheck& check = report.unknowns[i];
    const int unknown = n - static_cast<int>(i);
    if (check.unknown != unknown || check.shown != answer.shown[i] || !SameBits(check.value, answer.values[i]))
      Fail("check %zu is of x[%d] shown [%s], not x[%d] shown [%s]", i, check.unknown, check.shown.c_str(), unknown,
           answer.shown[i].c_str());
    Q value;
    if (!ReadExactly(answer.shown[i], separator, value)) Fail("x[%d] is shown as [%s], no number", unknown, answer.shown[i].c_str());
    int digits = -1;
    if (unique) {
      const Q& exact = want.constant[static_cast<size_t>(unknown - 1)];
      digits = Digits(value, exact);
      if (fewest < 0 || digits < fewest) {
        fewest = digits;
        fewestUnknown = unknown;
      }
      mpq_sub(error.get(), value.get(), exact.get());
      mpq_abs(error.get(), error.get());
      if (mpq_cmp(error.get(), largestError.get()) > 0) largestError = error;
      if (mpq_cmp(Magnitude(exact).get(), largestExact.get()) > 0) largestExact = Magnitude(exact);
    }
    if (check.correctDigits != digits)
      Fail("x[%d] shown [%s] has %d correct digits, not %d (exact %s)", unknown, answer.shown[i].c_str(),
           check.correctDigits, digits, unique ? Show(want.constant[static_cast<size_t>(unknown - 1)]).c_str() : "-");
    shown.push_back(std::move(value));
  }
  if (report.fewestDigits != fewest || report.fewestDigitsUnknown != fewestUnknown)
    Fail("fewest digits %d in x[%d], not %d in x[%d]", report.fewestDigits, report.fewestDigitsUnknown, fewest,
         fewestUnknown);

  const bool whole = answer.values.size() == static_cast<size_t>(n) && answer.outcome == ProgramAnswer::Outcome::kSolved;
  int wholeDigits = -1;
  if (whole && unique)
    wholeDigits = largestExact.IsZero() ? (largestError.IsZero() ? kResultDigits : 0) : DigitsWithin(largestError, largestExact);
  if (report.wholeDigits != wholeDigits) Fail("%d digits against the largest unknown, not %d", report.wholeDigits, wholeDigits);
  if (report.hasResidual != whole) Fail("a residual %s", whole ? "missing" : "without every unknown");
  if (!whole) return;
  // Unknown u at u - 1, from the list that has unknown n first.
  std::reverse(shown.begin(), shown.end());
  const int printed = LargestResidualEquation(m, shown);
  std::vector<Q> internal;
  for (size_t i = answer.values.size(); i-- > 0;) internal.push_back(ExactValueOf(answer.values[i]));
  const int behind = LargestResidualEquation(m, internal);
  if (report.residualEquation != printed || report.internalResidualEquation != behind)
    Fail("largest residuals in equations %d and %d, not %d and %d", report.residualEquation,
         report.internalResidualEquation, printed, behind);
}

// CorrectDigits where it turns: at 1/2 x 10^(E - k), and a hair either side,
// around each value.
void ExpectDigitsAtBounds(const std::vector<Q>& values, ByteSource& in) {
  Rational shownFlint, exactFlint;
  const Q hair = PowerOfTen(-40);
  for (const Q& exact : values) {
    const uint8_t b = in.Next();
    const int k = b % 17;
    Q step;
    if (exact.IsZero()) {
      step = b & 0x80 ? Q() : PowerOfTen(-k);
    } else {
      // 10^(E - 1) <= |exact| < 10^E: E is where DigitsWithin puts it at 15
      // digits for an error of 0, and the bound of k is half of 10^(E - k).
      const Q magnitude = Magnitude(exact);
      long e = static_cast<long>(mpz_sizeinbase(mpq_numref(magnitude.get()), 10)) -
               static_cast<long>(mpz_sizeinbase(mpq_denref(magnitude.get()), 10));
      while (mpq_cmp(magnitude.get(), PowerOfTen(e).get()) >= 0) ++e;
      while (mpq_cmp(magnitude.get(), PowerOfTen(e - 1).get()) < 0) --e;
      step = Times(PowerOfTen(e - k), Q(1, 2));
      if (b & 0x20) step = Times(step, Plus(Q(1, 1), hair));
      if (b & 0x40) step = Times(step, Plus(Q(1, 1), Times(Q(-1, 1), hair)));
    }
    if (b & 0x10) mpq_neg(step.get(), step.get());
    const Q shown = Plus(exact, step);
    fmpq_set_mpq(shownFlint.get(), shown.get());
    fmpq_set_mpq(exactFlint.get(), exact.get());
    const int got = CorrectDigits(shownFlint.get(), exactFlint.get());
    const int expected = Digits(shown, exact);
    if (got != expected)
      Fail("CorrectDigits(%s, %s) is %d, not %d", Show(shown).c_str(), Show(exact).c_str(), got, expected);
  }
}

// How the systems came out, printed when the run ends: a fuzz run should
// meet every verdict often.
struct Tally {
  long verdicts[3] = {};
  long solved = 0, beyondDouble = 0;
  ~Tally() {
    const long runs = verdicts[0] + verdicts[1] + verdicts[2];
    if (runs == 0) return;
    std::fprintf(stderr, "exact_fuzz: %ld systems: %ld with one solution, %ld with none, %ld with infinitely many; "
                 "the program solved %ld, %ld had a number beyond the double range\n",
                 runs, verdicts[0], verdicts[1], verdicts[2], solved, beyondDouble);
  }
} tally;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteSource in(data, size, fuzz::Fnv1a(data, size));
  const uint8_t shape = in.Next();
  const int n = 1 + shape % kMaxUnknowns;
  const char separator = shape / kMaxUnknowns % 8 == 7 ? ',' : '.';
  const uint8_t relation = in.Next();
  const Rows rows = BuildRows(n, separator, relation, in);

  // Step 1: the program's answer, and the texts after the rule, against the
  // reader here: a text it takes is a number (maybe beyond the double
  // range, not beyond the Extended range), any other counts as 0 and is
  // kept as "0".
  const SystemAnswer program = AnswerSystem(n, separator, VectorRows(rows));
  Matrix ruled(n), raw(n);
  bool beyondDouble = false;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c) {
      const std::string& text = rows[static_cast<size_t>(r)][static_cast<size_t>(c)].text;
      Q value;
      const bool grammatical = ReadExactly(text, separator, value);
      const bool number = grammatical && !BeyondExtendedRange(value);
      const CellKind kind = program.cells[static_cast<size_t>(r) * static_cast<size_t>(n + 1) + static_cast<size_t>(c)];
      if (number != (kind != CellKind::kNotNumber))
        Fail("[%s] (separator %c) is %s by the rule, %s here", text.c_str(), separator,
             kind == CellKind::kNotNumber ? "no number" : "a number", number ? "a number" : "no number");
      beyondDouble |= kind == CellKind::kBeyondDouble;
      if (kind == CellKind::kNumber) ruled.at(r, c) = value;
      // ExactSystem reads any text of the grammar, whatever its size.
      if (grammatical) raw.at(r, c) = value;
      const std::string_view kept = program.texts.Text(r, c);
      if (kept != (kind == CellKind::kNumber ? std::string_view(text) : kNotNumberText))
        Fail("[%s] is kept as [%.*s]", text.c_str(), static_cast<int>(kept.size()), kept.data());
    }
  if (beyondDouble != (program.answer.outcome == ProgramAnswer::Outcome::kBeyondDouble))
    Fail("outcome %d, with a number beyond the double range: %d", static_cast<int>(program.answer.outcome), beyondDouble);

  // Step 2: the system read exactly, from the texts after the rule and from
  // the raw ones.
  const ExactSystem system(program.texts);
  ExpectScaledRows(system, ruled, "the texts after the rule");
  {
    SystemTexts rawTexts(n, separator);
    for (const auto& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) rawTexts.Put(static_cast<int>(c), row[c].text);
      rawTexts.EndRow();
    }
    ExpectScaledRows(ExactSystem(rawTexts), raw, "the raw texts");
  }

  // Step 3: the exact solution against the echelon form.
  const Reduced want = Solve(ruled);
  ++tally.verdicts[static_cast<int>(want.kind)];
  tally.solved += program.answer.outcome == ProgramAnswer::Outcome::kSolved;
  tally.beyondDouble += beyondDouble;
  const ExactSolution solution = SolveExactly(system);
  ExpectSolution(solution, want, ruled, in);

  // Step 4: the accuracy of the program's answer, and CorrectDigits at its
  // turning points around the exact values (and around the shown ones).
  ExpectAccuracy(CheckAccuracy(system, solution, program.answer, separator), program.answer, want, ruled, separator);
  std::vector<Q> around = want.constant;
  for (const std::string& text : program.answer.shown) {
    Q value;
    if (ReadExactly(text, separator, value)) around.push_back(std::move(value));
  }
  ExpectDigitsAtBounds(around, in);

  // Step 5, one input in eight: the whole report, which must simply come
  // out. Not every time: it releases FLINT's caches, which costs more than
  // all the rest of the run once they fill again.
  if (relation >> 2 & 7) return 0;
  (void)BuildExactReport(program.texts, program.answer);
  return 0;
}
