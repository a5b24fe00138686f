// The exact answer: number texts read exactly, systems solved in rational
// arithmetic, the accuracy of the program's answer, and the report's texts.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact/accuracy.h"
#include "exact/decimal_text.h"
#include "exact/exact_format.h"
#include "exact/exact_solve.h"
#include "exact/report_text.h"
#include "solver/errors.h"
#include "solver/float_env.h"
#include "solver/number_text.h"
#include "solver/solve_steps.h"
#include "solver/system_answer.h"
#include "solver/system_texts.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

SystemTexts Texts(const Rows& rows, char separator = '.') {
  SystemTexts texts(static_cast<int>(rows.size()), separator);
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) texts.Put(static_cast<int>(c), row[c]);
    texts.EndRow();
  }
  return texts;
}

std::string Fraction(const fmpq* q) { return FractionText(q); }

// The program's answer to the texts, as Compute gives it.
ProgramAnswer AnswerOf(const SystemTexts& texts) {
  return AnswerSystem(texts.Unknowns(), texts.Separator(), TextRows(texts)).answer;
}

class Environment : public testing::Environment {
  void SetUp() override { UseExtendedPrecision(); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new Environment);

// --- SystemTexts ----------------------------------------------------------

TEST(SystemTexts, MissingCellsAndNonNumbersAreZero) {
  SystemTexts t(2, '.');
  t.Put(1, " 2.5 ");
  t.EndRow();
  t.Put(0, "1");
  t.Put(1, "-1");
  t.Put(2, "1");
  t.EndRow();
  EXPECT_EQ(t.Rows(), 2);
  EXPECT_EQ(t.Text(0, 0), "0");
  EXPECT_EQ(t.Text(0, 1), " 2.5 ");  // kept as typed
  EXPECT_EQ(t.Text(0, 2), "0");
  EXPECT_EQ(t.Text(1, 2), "1");

  const SystemTexts lines = SystemTexts::FromLines({"abc", "2", "", "1", "1,5", "7"}, 2, '.');
  EXPECT_EQ(lines.Text(0, 0), "0");
  EXPECT_EQ(lines.Text(0, 2), "0");
  EXPECT_EQ(lines.Text(1, 1), "0");  // "1,5" is no number with "." as separator
  EXPECT_EQ(lines.Text(1, 2), "7");
  EXPECT_THROW(SystemTexts::FromLines({"1e309", "2", "3", "4", "5", "6"}, 2, '.'), EOverflow);
}

// --- ReadDecimal ------------------------------------------------------------

TEST(ReadDecimal, FollowsTheNumberGrammar) {
  struct Case {
    const char* text;
    char separator;
    std::optional<Decimal> expected;
  };
  const Case cases[] = {
      {"0.1", '.', Decimal{false, "1", -1}},
      {" -12.50e-3 ", '.', Decimal{true, "125", -4}},
      {"1,5", ',', Decimal{false, "15", -1}},
      {"-.5", '.', Decimal{true, "5", -1}},
      {"5.", '.', Decimal{false, "5", 0}},
      {".", '.', Decimal{false, "", 0}},
      {"-0", '.', Decimal{true, "", 0}},
      {"+7", '.', Decimal{false, "7", 0}},
      {"12e3", '.', Decimal{false, "12", 3}},
      {"1.e2", '.', Decimal{false, "1", 2}},
      {"1e", '.', Decimal{false, "1", 0}},
      {"1E+", '.', Decimal{false, "1", 0}},
      {"1e0500", '.', Decimal{false, "1", 500}},
      {"1200", '.', Decimal{false, "12", 2}},
      {"000.00100", '.', Decimal{false, "1", -3}},
      // No range: ParseNumber refuses 10^4933, the exact value is still there.
      {"1e4933", '.', Decimal{false, "1", 4933}},
      {"1e-4999", '.', Decimal{false, "1", -4999}},
      {"1e5000", '.', std::nullopt},  // reading stops at 500, a digit remains
      {"1,5", '.', std::nullopt},
      {"", '.', std::nullopt},
      {"  ", '.', std::nullopt},
      {"+", '.', std::nullopt},
      {"- 5", '.', std::nullopt},
      {"1 e5", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
      {"0x1A", '.', std::nullopt},
      {"\t1", '.', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Decimal> d = ReadDecimal(c.text, c.separator);
    ASSERT_EQ(d.has_value(), c.expected.has_value());
    if (!d) continue;
    EXPECT_EQ(d->negative, c.expected->negative);
    EXPECT_EQ(d->digits, c.expected->digits);
    EXPECT_EQ(d->exponent, c.expected->exponent);
  }
}

// The exact value rounded to 64 bits by MPFR (correctly rounded) must be
// ParseNumber's value, and every text ParseNumber takes must read here: two
// independent readings of the grammar agree on random texts.
TEST(ReadDecimal, RoundsToParseNumbersValue) {
  std::mt19937 gen(15);
  auto pick = [&](const std::string& set) { return set[gen() % set.size()]; };
  auto digits = [&](size_t most) {
    std::string s;
    for (size_t k = gen() % (most + 1); k > 0; --k) s += pick("0123456789");
    return s;
  };
  mpfr_t x;
  mpfr_init2(x, 64);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text(gen() % 3, ' ');
    if (gen() % 2) text += pick("+-");
    text += digits(gen() % 2 ? 25 : 4);
    if (gen() % 2) text += pick(".,");
    text += digits(gen() % 2 ? 25 : 4);
    if (gen() % 2) text += pick("eE") + std::string(gen() % 2, pick("+-")) + digits(4);
    text += std::string(gen() % 2, ' ');
    if (gen() % 20 == 0) text.insert(gen() % (text.size() + 1), 1, pick("x. +"));
    SCOPED_TRACE(text);
    Extended parsed = 0;
    const bool accepted = TryParseNumber(text, parsed);
    const std::optional<Decimal> d = ReadDecimal(text, '.');
    if (!d) {
      ASSERT_FALSE(accepted);
      continue;
    }
    if (!accepted || d->digits.empty()) continue;
    // Compare within the normal range, where MPFR's 64 bits are the format's.
    const long magnitude = d->exponent + static_cast<long>(d->digits.size());
    if (magnitude > 4900 || magnitude < -4900) continue;
    const std::string shape = (d->negative ? "-" : "") + d->digits + "e" + std::to_string(d->exponent);
    mpfr_set_str(x, shape.c_str(), 10, MPFR_RNDN);
    const Extended expected = mpfr_get_ld(x, MPFR_RNDN);
    ASSERT_TRUE(SameBits(parsed, expected)) << shape;
    ++checked;
  }
  mpfr_clear(x);
  mpfr_free_cache();
  EXPECT_GT(checked, 2000);
}

// --- Formatting -----------------------------------------------------------

TEST(ExactFormat, DecimalsAndFractions) {
  struct Case {
    long num;
    unsigned long den;
    int digits;
    const char* decimal;
    bool exact;
    const char* fraction;
  };
  const Case cases[] = {
      {45, 4, 20, "11.25", true, "45/4"},
      {-55, 8, 20, "-6.875", true, "-55/8"},
      {1, 3, 20, "0.33333333333333333333", false, "1/3"},
      {2, 3, 20, "0.66666666666666666667", false, "2/3"},
      {-2, 3, 6, "-0.666667", false, "-2/3"},
      {1, 10000, 20, "0.0001", true, "1/10000"},
      {1, 100000, 20, "1E-5", true, "1/100000"},
      {7, 1, 20, "7", true, "7"},
      {0, 1, 20, "0", true, "0"},
      {999999, 1, 3, "1E6", false, "999999"},        // rounds up into a new digit
      {125, 100, 2, "1.2", false, "5/4"},            // a tie goes to the even digit
      {135, 100, 2, "1.4", false, "27/20"},
      {1000000, 1, 6, "1E6", true, "1000000"},       // 7 digits before the point > 6: scientific
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    Rational q(c.num, c.den);
    bool exact = !c.exact;
    const std::string text = DecimalText(q.get(), c.digits, '.', &exact);
    EXPECT_EQ(text, c.decimal);
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(FractionText(q.get()), c.fraction);
  }
  Rational q(-25, 4);
  EXPECT_EQ(DecimalText(q.get(), 20, ',', nullptr), "-6,25");
  EXPECT_EQ(DecimalExponent(Rational(45, 4).get()), 2);
  EXPECT_EQ(DecimalExponent(Rational(1, 1000).get()), -2);
  EXPECT_EQ(DecimalExponent(Rational(-1, 1).get()), 1);
  EXPECT_EQ(Shortened(std::string(40, '7')), std::string(40, '7'));
  EXPECT_EQ(Shortened("-" + std::string(20, '1') + "5" + std::string(20, '9')),
            "-" + std::string(20, '1') + "…" + std::string(20, '9'));
  EXPECT_EQ(CountText(1, "cyfra", "cyfry", "cyfr"), "1 cyfra");
  EXPECT_EQ(CountText(22, "cyfra", "cyfry", "cyfr"), "22 cyfry");
  EXPECT_EQ(CountText(12, "cyfra", "cyfry", "cyfr"), "12 cyfr");
  EXPECT_EQ(CountText(2451, "cyfra", "cyfry", "cyfr"), "2451 cyfr");
}

// --- SolveExactly -----------------------------------------------------------

// Hilbert's matrix of order 8 times lcm(1..15) = 360360, so every entry is an
// integer text, with b = H (1, ..., 1): the exact solution is all ones.
Rows Hilbert8() {
  Rows rows(8);
  for (int i = 0; i < 8; ++i) {
    long sum = 0;
    for (int j = 0; j < 8; ++j) {
      const long h = 360360 / (i + j + 1);
      rows[static_cast<size_t>(i)].push_back(std::to_string(h));
      sum += h;
    }
    rows[static_cast<size_t>(i)].push_back(std::to_string(sum));
  }
  return rows;
}

const Rows kAboutExample = {{"3", "4", "5", "10"}, {"4", "-2", "1", "0"}, {"1", "0", "1", "5"}};

TEST(SolveExactly, SystemsWithOneSolution) {
  const std::string prime = std::to_string(ModularPrime());
  struct Case {
    const char* name;
    Rows rows;
    std::vector<std::string> expected;  // unknown 1 first
  };
  const Case cases[] = {
      {"AboutWindowExample", kAboutExample, {"-25/4", "-55/8", "45/4"}},
      // 0.1 x = 0.3 gives 3 exactly (in binary, 0.3 / 0.1 is not 3).
      {"DecimalsAreExact", {{"0.1", "0", "0.3"}, {"0", "1.5e1", "-.5"}}, {"3", "-1/30"}},
      {"DecimalCommas", {{"0,1", "0", "0,3"}, {"0", "2", "1"}}, {"3", "1/2"}},
      {"Hilbert8", Hilbert8(), {"1", "1", "1", "1", "1", "1", "1", "1"}},
      // Powers of ten far apart in one row: x1 = -x2 and x2 (10^20 - 10^-20) = 1.
      {"MixedScales", {{"1e-20", "1e20", "1"}, {"1", "1", "0"}},
       {"-100000000000000000000/9999999999999999999999999999999999999999",
        "100000000000000000000/9999999999999999999999999999999999999999"}},
      // The modular step's prime divides this determinant: the matrix looks
      // singular modulo it, the exact check refuses the guess and the
      // echelon form answers.
      {"DeterminantIsTheModularPrime", {{prime, "0", "1"}, {"0", "1", "2"}}, {"1/" + prime, "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemTexts texts = Texts(c.rows, std::string(c.name) == "DecimalCommas" ? ',' : '.');
    const ExactSystem system(texts);
    const ExactSolution s = SolveExactly(system);
    ASSERT_EQ(s.Kind(), Solvability::Unique);
    EXPECT_EQ(s.Rank(), texts.Unknowns());
    for (size_t u = 0; u < c.expected.size(); ++u) EXPECT_EQ(Fraction(s.Value(static_cast<int>(u) + 1)), c.expected[u]);
  }
}

TEST(SolveExactly, SingularSystems) {
  // (1, 1, 1 | 6), (2, 2, 3 | 14), (1, 1, 2 | 8): equation 2 minus twice 1 and
  // equation 3 minus 1 both say x3 = 2; x2 is free and x1 = 4 - x2.
  {
    const ExactSolution s = SolveExactly(ExactSystem(Texts({{"1", "1", "1", "6"}, {"2", "2", "3", "14"}, {"1", "1", "2", "8"}})));
    ASSERT_EQ(s.Kind(), Solvability::Infinite);
    EXPECT_EQ(s.Rank(), 2);
    EXPECT_EQ(s.AugmentedRank(), 2);
    EXPECT_EQ(s.FreeUnknowns(), std::vector<int>{2});
    EXPECT_EQ(Fraction(s.Constant(1)), "4");
    EXPECT_EQ(Fraction(s.Coefficient(1, 0)), "-1");
    EXPECT_EQ(Fraction(s.Constant(3)), "2");
    EXPECT_EQ(Fraction(s.Coefficient(3, 0)), "0");
    EXPECT_EQ(Fraction(s.Constant(2)), "0");
    EXPECT_EQ(Fraction(s.Coefficient(2, 0)), "1");
  }
  {
    const ExactSolution s = SolveExactly(ExactSystem(Texts({{"1", "2", "3"}, {"2", "4", "7"}})));
    EXPECT_EQ(s.Kind(), Solvability::NoSolution);
    EXPECT_EQ(s.Rank(), 1);
    EXPECT_EQ(s.AugmentedRank(), 2);
  }
  {
    // Every cell empty: all zero, every unknown free.
    const ExactSolution s = SolveExactly(ExactSystem(Texts({{}, {}})));
    ASSERT_EQ(s.Kind(), Solvability::Infinite);
    EXPECT_EQ(s.Rank(), 0);
    EXPECT_EQ(s.FreeUnknowns(), (std::vector<int>{1, 2}));
  }
}

// Systems that mislead the modular step: modulo its prime P the LU sees a
// lower rank, or other pivot columns, than the rationals have, so the exact
// check must refuse the guess. Every answer worked by hand.
TEST(SolveExactly, WhenThePrimeMisleads) {
  const std::string p = std::to_string(ModularPrime()), pPlus1 = std::to_string(ModularPrime() + 1);
  const std::string over = "1/" + p, minusOver = "-1/" + p;
  struct Case {
    const char* name;
    Rows rows;
    Solvability kind;
    long rank, augmentedRank;
    std::vector<int> freeUnknowns;
    std::vector<std::vector<std::string>> general;  // per unknown: constant, coefficients
  };
  const Case cases[] = {
      // det = -P: P x1 = 0, so x1 = 0 and x2 = 2.
      {"RegularButSingularModuloP", {{"1", "1", "2"}, {pPlus1, "1", "2"}}, Solvability::Unique, 2, 2, {},
       {{"0"}, {"2"}}},
      // x2 is free and x1 = 1/P - x2 / P; modulo P column 1 vanishes and x1
      // would be the free one.
      {"OtherPivotColumnModuloP", {{p, "1", "1"}, {"0", "0", "0"}}, Solvability::Infinite, 1, 1, {2},
       {{over, minusOver}, {"0", "1"}}},
      // Rank 1, not 0; equation 2 says 0 = 1.
      {"ZeroModuloPAndInconsistent", {{p, "0", "1"}, {"0", "0", "1"}}, Solvability::NoSolution, 1, 2, {}, {}},
      // Modulo P the matrix is 0 and the right-hand side P is not: it looks
      // inconsistent, yet x1 = 1 with x2 free.
      {"LooksInconsistentModuloP", {{p, "0", p}, {"0", "0", "0"}}, Solvability::Infinite, 1, 1, {2},
       {{"1", "0"}, {"0", "1"}}},
      // Rows 1 and 2 agree modulo P; over the rationals their difference says
      // x3 = 0, so the rank is 2 with x2 free and x1 = 6 - 2 x2.
      {"RowsDependentOnlyModuloP",
       {{"1", "2", "3", "6"}, {"2", "4", std::to_string(ModularPrime() + 6), "12"}, {"1", "2", "3", "6"}},
       Solvability::Infinite, 2, 2, {2}, {{"6", "-2"}, {"0", "1"}, {"0", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactSolution s = SolveExactly(ExactSystem(Texts(c.rows)));
    ASSERT_EQ(s.Kind(), c.kind);
    EXPECT_EQ(s.Rank(), c.rank);
    EXPECT_EQ(s.AugmentedRank(), c.augmentedRank);
    ASSERT_EQ(s.FreeUnknowns(), c.freeUnknowns);
    for (size_t u = 0; u < c.general.size(); ++u) {
      const int unknown = static_cast<int>(u) + 1;
      EXPECT_EQ(Fraction(s.Constant(unknown)), c.general[u][0]) << "x[" << unknown << "]";
      for (size_t f = 0; f < c.freeUnknowns.size(); ++f)
        EXPECT_EQ(Fraction(s.Coefficient(unknown, f)), c.general[u][f + 1]) << "x[" << unknown << "], free " << f;
    }
  }
}

// Random systems of 2 to 8 unknowns, built with a known structure, solved by
// SolveExactly and by SolveByEchelonForm alone: the same verdict, ranks, free
// unknowns and every fraction of the general solution.
class RandomSystems {
 public:
  explicit RandomSystems(unsigned seed) : gen_(seed) {}

  int Below(int k) { return static_cast<int>(gen_() % static_cast<unsigned>(k)); }
  long Between(long low, long high) {
    return low + static_cast<long>(gen_() % static_cast<unsigned long>(high - low + 1));
  }

  // Entries of A and b from low..high.
  IntegerMatrix Dense(int n, long low, long high) {
    IntegerMatrix m(n, n + 1);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) fmpz_set_si(m.at(r, c), Between(low, high));
    return m;
  }
  // Row `to` plus k times row `from`, the right-hand side included.
  static void AddRow(IntegerMatrix& m, int to, int from, const fmpz* k) {
    for (long c = 0; c < fmpz_mat_ncols(m.get()); ++c) fmpz_addmul(m.at(to, c), k, m.at(from, c));
  }
  // Column `to` of A plus k times column `from`.
  static void AddColumn(IntegerMatrix& m, int to, int from, const fmpz* k) {
    for (long r = 0; r < fmpz_mat_nrows(m.get()); ++r) fmpz_addmul(m.at(r, to), k, m.at(r, from));
  }
  // b = A x for a random integer x: the system is consistent.
  void Consistent(IntegerMatrix& m) {
    const long n = fmpz_mat_nrows(m.get());
    std::vector<long> x;
    for (long c = 0; c < n; ++c) x.push_back(Between(-5, 5));
    for (long r = 0; r < n; ++r) {
      fmpz_zero(m.at(r, n));
      for (long c = 0; c < n; ++c) fmpz_addmul_si(m.at(r, n), m.at(r, c), x[static_cast<size_t>(c)]);
    }
  }
  // Half the time consistent; else one right-hand side moved by 1.
  void MaybeConsistent(IntegerMatrix& m) {
    Consistent(m);
    const int n = static_cast<int>(fmpz_mat_nrows(m.get()));
    if (Below(2)) {
      fmpz* moved = m.at(Below(n), n);
      fmpz_add_ui(moved, moved, 1);
    }
  }
  // The rows in a random order, and A's columns in another when `columns`.
  void Shuffle(IntegerMatrix& m, bool columns) {
    const int n = static_cast<int>(fmpz_mat_nrows(m.get()));
    for (int r = n - 1; r > 0; --r) fmpz_mat_swap_rows(m.get(), nullptr, r, Below(r + 1));
    if (!columns) return;
    for (int c = n - 1; c > 0; --c) {
      const int d = Below(c + 1);
      for (int r = 0; r < n; ++r) fmpz_swap(m.at(r, c), m.at(r, d));
    }
  }
  // "-1234" shifted by 3 is "-1.234", "5" by 2 "0.05".
  static std::string Shifted(const std::string& integer, size_t shift) {
    const bool negative = integer[0] == '-';
    std::string digits = negative ? integer.substr(1) : integer;
    if (digits.size() <= shift) digits = std::string(shift + 1 - digits.size(), '0') + digits;
    const size_t point = digits.size() - shift;
    std::string text(negative ? "-" : "");
    text.append(digits, 0, point).append(".").append(digits, point);
    return text;
  }
  // The texts, each row written at a random scale: v as v x 10^-s, s = 0..2,
  // which multiplies the equation and changes nothing else.
  SystemTexts Texts(const IntegerMatrix& m) {
    const int n = static_cast<int>(fmpz_mat_nrows(m.get()));
    SystemTexts texts(n, '.');
    for (int r = 0; r < n; ++r) {
      const int shift = Below(4) == 0 ? 1 + Below(2) : 0;
      for (int c = 0; c <= n; ++c) {
        char* digits = fmpz_get_str(nullptr, 10, m.at(r, c));
        std::string text = digits;
        flint_free(digits);
        texts.Put(c, shift > 0 ? Shifted(text, static_cast<size_t>(shift)) : text);
      }
      texts.EndRow();
    }
    return texts;
  }

 private:
  std::mt19937 gen_;
};

void ExpectSameAnswer(const ExactSolution& got, const ExactSolution& want) {
  ASSERT_EQ(got.Kind(), want.Kind());
  EXPECT_EQ(got.Rank(), want.Rank());
  EXPECT_EQ(got.AugmentedRank(), want.AugmentedRank());
  ASSERT_EQ(got.FreeUnknowns(), want.FreeUnknowns());
  if (want.Kind() == Solvability::NoSolution) return;
  for (int u = 1; u <= want.Unknowns(); ++u) {
    EXPECT_EQ(Fraction(got.Constant(u)), Fraction(want.Constant(u))) << "x[" << u << "]";
    for (size_t f = 0; f < want.FreeUnknowns().size(); ++f)
      EXPECT_EQ(Fraction(got.Coefficient(u, f)), Fraction(want.Coefficient(u, f))) << "x[" << u << "], free " << f;
  }
}

TEST(SolveExactly, AgreesWithTheEchelonFormOnRandomSystems) {
  using Make = std::function<IntegerMatrix(RandomSystems&, int n)>;
  const Integer prime(static_cast<long>(ModularPrime()));
  auto deficiency = [](RandomSystems& g, int n) { return 1 + g.Below(std::min(3, n - 1)); };
  struct Family {
    const char* name;
    Make make;
  };
  const Family families[] = {
      {"Regular", [](RandomSystems& g, int n) { return g.Dense(n, -9, 9); }},
      // The last d rows combinations of the others, then the rows shuffled.
      {"RowsCombined",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -9, 9);
         const int d = deficiency(g, n);
         for (int r = n - d; r < n; ++r) {
           for (int c = 0; c <= n; ++c) fmpz_zero(m.at(r, c));
           for (int k = 0; k < n - d; ++k) RandomSystems::AddRow(m, r, k, Integer(g.Between(-3, 3)).get());
         }
         g.MaybeConsistent(m);
         g.Shuffle(m, false);
         return m;
       }},
      // Rows repeated as they are, right-hand sides too unless moved.
      {"RowsDuplicated",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -9, 9);
         const int d = deficiency(g, n);
         for (int r = n - d; r < n; ++r) {
           for (int c = 0; c <= n; ++c) fmpz_zero(m.at(r, c));
           RandomSystems::AddRow(m, r, g.Below(n - d), Integer(1).get());
         }
         if (g.Below(2)) fmpz_add_ui(m.at(n - 1, n), m.at(n - 1, n), 1);
         g.Shuffle(m, false);
         return m;
       }},
      // Whole columns of zeros: their unknowns free.
      {"ZeroColumns",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -9, 9);
         for (int k = deficiency(g, n); k > 0; --k) {
           const int c = g.Below(n);
           for (int r = 0; r < n; ++r) fmpz_zero(m.at(r, c));
         }
         g.MaybeConsistent(m);
         return m;
       }},
      // Equations 0 = 0, or 0 = 1 for an inconsistent system.
      {"ZeroRows",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -9, 9);
         for (int k = g.Below(2) ? n : deficiency(g, n); k > 0; --k) {
           const int r = g.Below(n);
           for (int c = 0; c < n; ++c) fmpz_zero(m.at(r, c));
           fmpz_set_si(m.at(r, n), g.Below(3) == 0 ? 1 : 0);
         }
         return m;
       }},
      // Columns combinations of others, before or after them, so the pivots
      // are not simply the first columns.
      {"ColumnsCombined",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -4, 4);
         for (int k = deficiency(g, n); k > 0; --k) {
           const int to = g.Below(n);
           for (int r = 0; r < n; ++r) fmpz_zero(m.at(r, to));
           for (int from = 0; from < n; ++from)
             if (from != to && g.Below(2)) RandomSystems::AddColumn(m, to, from, Integer(g.Between(-2, 2)).get());
         }
         g.MaybeConsistent(m);
         return m;
       }},
      // Rows and columns plus P times others: modulo P they depend on one
      // another where the rationals do not, or take other pivots.
      {"HiddenByThePrime",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m = g.Dense(n, -3, 3);
         for (int k = deficiency(g, n); k > 0; --k) {
           const int to = g.Below(n), from = (to + 1 + g.Below(n - 1)) % n;
           if (g.Below(2)) {
             for (int c = 0; c <= n; ++c) fmpz_set(m.at(to, c), m.at(from, c));
             fmpz* moved = m.at(to, g.Below(n));
             fmpz_add(moved, moved, prime.get());
           } else {
             for (int r = 0; r < n; ++r) fmpz_mul(m.at(r, to), m.at(r, to), prime.get());
           }
         }
         if (g.Below(2)) g.Consistent(m);
         return m;
       }},
      // Numbers of 25 digits, so the lifting takes many steps; up to two rows
      // combinations of the others, the rows and columns shuffled.
      {"LargeEntries",
       [&](RandomSystems& g, int n) {
         IntegerMatrix m(n, n + 1);
         Integer scale;
         fmpz_set_ui(scale.get(), 10);
         fmpz_pow_ui(scale.get(), scale.get(), 20);
         for (int r = 0; r < n; ++r)
           for (int c = 0; c <= n; ++c) {
             fmpz_mul_si(m.at(r, c), scale.get(), g.Between(-99999, 99999));
             fmpz_add_si(m.at(r, c), m.at(r, c), g.Between(-99999, 99999));
           }
         const int d = deficiency(g, n) - 1;
         for (int r = n - d; r < n; ++r) {
           for (int c = 0; c <= n; ++c) fmpz_zero(m.at(r, c));
           for (int k = 0; k < n - d; ++k) RandomSystems::AddRow(m, r, k, Integer(g.Between(-1, 1)).get());
         }
         g.Shuffle(m, true);
         return m;
       }},
  };
  RandomSystems g(2024);
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    for (int i = 0; i < 150; ++i) {
      const int n = 2 + i % 7;
      const IntegerMatrix m = family.make(g, n);
      const ExactSystem system(g.Texts(m));
      SCOPED_TRACE(testing::Message() << "system " << i << ", n = " << n);
      ASSERT_NO_FATAL_FAILURE(ExpectSameAnswer(SolveExactly(system), SolveByEchelonForm(system)));
    }
  }
}

TEST(SolveExactly, CancelledBetweenStages) {
  ExactControl control;
  std::vector<ExactControl::Stage> stages;
  control.stage = [&](ExactControl::Stage s) { stages.push_back(s); };
  control.cancelled = [&] { return stages.size() == 1; };
  const ExactSystem system(Texts(kAboutExample), control);
  EXPECT_THROW(SolveExactly(system, control), EAbort);
  EXPECT_EQ(stages, std::vector<ExactControl::Stage>{ExactControl::Stage::Reading});
}

// --- Accuracy -------------------------------------------------------------

TEST(CorrectDigits, AgainstTheExactValue) {
  struct Case {
    const char* name;
    Rational shown, exact;
    int expected;
  };
  Case cases[] = {
      {"ExactlyRight", Rational(45, 4), Rational(45, 4), 15},
      // The 15-digit rounding of 1/3 is within half a unit of its 15th digit.
      {"RoundedThird", Rational(333333333333333, 1000000000000000), Rational(1, 3), 15},
      {"TwoDigitsOfAThird", Rational(33, 100), Rational(1, 3), 2},
      // 1.0000000001: off by 10^-10, half a unit of the 10th digit is 5 x 10^-10.
      {"TenDigits", Rational(10000000001, 10000000000), Rational(1, 1), 10},
      // 0.5 against 0.54 has its one digit right; against 0.56, which rounds
      // to 0.6, none.
      {"OneDigit", Rational(1, 2), Rational(54, 100), 1},
      {"NoDigit", Rational(1, 2), Rational(56, 100), 0},
      {"WrongSign", Rational(-1, 1), Rational(1, 1), 0},
      {"BothZero", Rational(0, 1), Rational(0, 1), 15},
      {"ZeroMissed", Rational(1, 100000), Rational(0, 1), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CorrectDigits(c.shown.get(), c.exact.get()), c.expected);
  }
}

struct Checked {
  ProgramAnswer answer;
  AccuracyReport report;
};

Checked Check(const Rows& rows) {
  const SystemTexts texts = Texts(rows);
  Checked c{AnswerOf(texts), {}};
  const ExactSystem system(texts);
  c.report = CheckAccuracy(system, SolveExactly(system), c.answer, '.');
  return c;
}

TEST(CheckAccuracy, AboutExampleHasEveryDigitRight) {
  const Checked c = Check(kAboutExample);
  ASSERT_EQ(c.report.unknowns.size(), 3u);
  for (const UnknownCheck& u : c.report.unknowns) EXPECT_EQ(u.correctDigits, 15) << u.unknown;
  EXPECT_EQ(c.report.fewestDigits, 15);
  EXPECT_TRUE(c.report.hasResidual);
  EXPECT_EQ(c.report.largestResidual, "0");
}

TEST(CheckAccuracy, Hilbert8HasFewDigitsRightAndSaysSo) {
  const Checked c = Check(Hilbert8());
  ASSERT_EQ(c.answer.outcome, ProgramAnswer::Outcome::kSolved);
  ASSERT_EQ(c.report.unknowns.size(), 8u);
  int fewest = 15;
  for (const UnknownCheck& u : c.report.unknowns) {
    // Independently: the shown text against the exact 1, in long double
    // (v - 1 is exact near 1): right to k digits when |v - 1| <= 5 x 10^-k.
    const long double v = std::strtold(u.shown.c_str(), nullptr);
    const long double error = fabsl(v - 1.0L);
    int k = 15;
    while (k > 0 && error > 5 * powl(10.0L, static_cast<long double>(-k))) --k;
    EXPECT_EQ(u.correctDigits, k) << u.unknown << ": " << u.shown;
    EXPECT_EQ(u.exact, "1");
    fewest = std::min(fewest, u.correctDigits);
  }
  // Condition number about 1.5e10 against the 19 digits of the extended
  // format: far fewer than 15 digits survive.
  EXPECT_LT(fewest, 12);
  EXPECT_GT(fewest, 3);
  EXPECT_EQ(c.report.fewestDigits, fewest);
  EXPECT_NE(c.report.largestResidual, "0");
  const std::string text = AccuracyText(c.report).Plain();
  EXPECT_NE(text.find("Układ jest źle uwarunkowany: poprawnych jest tylko " + std::to_string(fewest) + " z 15"),
            std::string::npos)
      << text;
}

TEST(CheckAccuracy, ProgramWithoutAnAnswer) {
  // Singular for both: nothing delivered, nothing to compare.
  const Checked singular = Check({{"1", "2", "3"}, {"2", "4", "6"}});
  EXPECT_EQ(singular.answer.outcome, ProgramAnswer::Outcome::kSingular);
  EXPECT_TRUE(singular.report.unknowns.empty());
  EXPECT_NE(AccuracyText(singular.report).Plain().find("słusznie nie podał wyniku"), std::string::npos);
  // The first unknown is delivered (1e308 / 1e-2400), the second overflows in
  // the back substitution (1e308 x 1e2708 / 1e-2400): one unknown checked.
  // Every text lies within the double range, as Compute would take it.
  const Checked overflow = Check({{"1e-2400", "1e308", "0"}, {"0", "1e-2400", "1e308"}});
  EXPECT_EQ(overflow.answer.outcome, ProgramAnswer::Outcome::kOverflow);
  ASSERT_EQ(overflow.report.unknowns.size(), 1u);
  EXPECT_EQ(overflow.report.unknowns[0].unknown, 2);
  EXPECT_EQ(overflow.report.unknowns[0].correctDigits, 15);
  EXPECT_FALSE(overflow.report.hasResidual);
  EXPECT_NE(AccuracyText(overflow.report).Plain().find("Podał 1 z 2 niewiadomych."), std::string::npos);
}

// The residual is that of the answer as shown: here the shown 5 and -5 solve
// both equations exactly, while the 80-bit values behind them do not quite.
// (The report gave only the 80-bit values' residual, under the shown answer's
// name.)
TEST(CheckAccuracy, ResidualIsTheShownAnswersAndThe80BitOnesApart) {
  const Checked c = Check({{"0.1", "0.3", "1"}, {"0.7", "1.1", "2"}});
  ASSERT_EQ(c.report.unknowns.size(), 2u);
  EXPECT_EQ(c.report.unknowns[0].shown, "5");  // x[2]
  EXPECT_EQ(c.report.unknowns[1].shown, "-5");
  EXPECT_EQ(c.report.largestResidual, "0");
  EXPECT_NE(c.report.internalResidual, "0");
  // 3e20 x = 1e20: the shown 0.333333333333333 leaves 3e20 x 3.33...e-16 / 3 = 100000.
  const Checked third = Check({{"3e20", "0", "1e20"}, {"0", "1", "1"}});
  EXPECT_EQ(third.report.largestResidual, "100000");
  EXPECT_EQ(third.report.residualEquation, 1);
}

// An unknown that is 0 exactly, computed as 5.58E-19 beside unknowns of size 1
// and 2, has no digit of its own right, yet the answer is right to 15 digits
// at its own scale and the system is well conditioned (condition number about
// 21): the report says so, and does not blame the system. (It said that the
// system was so ill-conditioned that no digit of the answer was right.)
TEST(CheckAccuracy, AnUnknownNearZeroIsNoIllConditioning) {
  const Checked c = Check({{"-3.6", "-0.2", "4", "4.4"}, {"-7.3", "4.7", "-3.6", "-14.5"},
                           {"-9.6", "8.8", "-4.4", "-18.4"}});
  ASSERT_EQ(c.answer.outcome, ProgramAnswer::Outcome::kSolved);
  EXPECT_LT(c.report.fewestDigits, 12);
  EXPECT_GE(c.report.wholeDigits, 15);
  const std::string text = AccuracyText(c.report).Plain();
  EXPECT_EQ(text.find("uwarunkowany,"), std::string::npos) << text;
  EXPECT_EQ(text.find("Układ jest źle"), std::string::npos) << text;
  EXPECT_NE(text.find("Wynik jest dokładny w skali największej niewiadomej"), std::string::npos) << text;
}

// k1(A) = |A|1 |A^-1|1 exactly, from A's exact inverse: small systems only.
double ConditionNumber(const ExactSystem& system) {
  const int n = system.Unknowns();
  RationalMatrix a(n, n), inverse(n, n);
  Rational scale;
  for (int r = 0; r < n; ++r) {
    PowerOfTen(scale.get(), -system.Scale(r));
    for (int c = 0; c < n; ++c) {
      fmpq_set_fmpz_frac(a.at(r, c), system.Rows().at(r, c), Integer(1).get());
      fmpq_mul(a.at(r, c), a.at(r, c), scale.get());
    }
  }
  EXPECT_TRUE(fmpq_mat_inv(inverse.get(), a.get()));
  auto norm = [n](const RationalMatrix& m) {
    Rational largest, sum, entry;
    for (int c = 0; c < n; ++c) {
      fmpq_zero(sum.get());
      for (int r = 0; r < n; ++r) {
        fmpq_abs(entry.get(), m.at(r, c));
        fmpq_add(sum.get(), sum.get(), entry.get());
      }
      if (fmpq_cmp(sum.get(), largest.get()) > 0) fmpq_set(largest.get(), sum.get());
    }
    return std::strtod(DecimalText(largest.get(), 17, '.').c_str(), nullptr);
  };
  return norm(a) * norm(inverse);
}

// The bound never exceeds the condition number and comes within a small
// factor of it; only a large one makes the report blame the system.
TEST(CheckAccuracy, ConditionNumberBound) {
  struct Case {
    const char* name;
    Rows rows;
    bool ill;
  };
  const Case cases[] = {
      // k1 = 21.5: the unknown near 0 of AnUnknownNearZeroIsNoIllConditioning.
      {"WellConditioned", {{"-3.6", "-0.2", "4", "4.4"}, {"-7.3", "4.7", "-3.6", "-14.5"}, {"-9.6", "8.8", "-4.4", "-18.4"}},
       false},
      {"Decimals", {{"0.1", "0.3", "1"}, {"0.7", "1.1", "2"}}, false},
      {"Hilbert8", Hilbert8(), true},  // k1 about 3.4e10
      {"NearlyParallel", {{"1", "1", "2"}, {"1", "1.000000001", "2.000000001"}}, true},  // k1 about 4e9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemTexts texts = Texts(c.rows);
    const ExactSystem system(texts);
    const AccuracyReport report = CheckAccuracy(system, SolveExactly(system), AnswerOf(texts), '.');
    ASSERT_FALSE(report.conditionAtLeast.empty());
    const double bound = std::strtod(report.conditionAtLeast.c_str(), nullptr);
    const double k1 = ConditionNumber(system);
    EXPECT_LE(bound, k1 * 1.005) << report.conditionAtLeast;  // 3 digits, rounded
    EXPECT_GT(bound, k1 / 20) << report.conditionAtLeast << " against " << k1;
    EXPECT_EQ(report.illConditioned, c.ill);
    const std::string text = AccuracyText(report).Plain();
    EXPECT_NE(text.find("co najmniej ≈ " + report.conditionAtLeast + " (oszacowanie z dołu"), std::string::npos)
        << text;
    if (!c.ill) {
      EXPECT_EQ(text.find("uwarunkowany"), std::string::npos) << text;
    }
  }
}

// The determinant: exact for small regular systems, 0 for any singular one,
// and not attempted for a large regular one.
TEST(ReportText, Determinant) {
  struct Case {
    const char* name;
    Rows rows;
    std::string line;
  };
  Rows identity101(101);
  for (int i = 0; i < 101; ++i)
    for (int c = 0; c <= 101; ++c) identity101[static_cast<size_t>(i)].emplace_back(c == i ? "1" : "0");
  Rows repeated101 = identity101;
  repeated101[100] = repeated101[0];
  const Case cases[] = {
      {"Decimals", {{"-3.6", "-0.2", "4", "4.4"}, {"-7.3", "4.7", "-3.6", "-14.5"}, {"-9.6", "8.8", "-4.4", "-18.4"}},
       "det A = -14571/125 = -116.568\n"},
      {"Third", {{"3", "0", "1"}, {"0", "1", "1"}}, "det A = 3\n"},
      {"Inexact", {{"0.3", "0.1", "1"}, {"0.2", "0.3", "1"}}, "det A = 7/100 = 0.07\n"},
      {"Singular", {{"1", "2", "3"}, {"2", "4", "6"}}, "det A = 0 (rząd mniejszy niż liczba niewiadomych).\n"},
      {"Inconsistent", {{"1", "2", "3"}, {"2", "4", "7"}}, "det A = 0 (rząd mniejszy niż liczba niewiadomych).\n"},
      {"SingularAndLarge", repeated101, "det A = 0 (rząd mniejszy niż liczba niewiadomych).\n"},
      {"RegularAndLarge", identity101,
       "Wyznacznik macierzy współczynników: nie obliczono go (dokładnie liczy się go dla układów do 100 "
       "niewiadomych;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemTexts texts = Texts(c.rows);
    const ExactReportTexts r = BuildExactReport(texts, AnswerOf(texts));
    EXPECT_NE(r.exact.Plain().find(c.line), std::string::npos) << r.exact.Plain();
  }
}

// --- Texts ------------------------------------------------------------------

TEST(ReportText, AboutExample) {
  const SystemTexts texts = Texts(kAboutExample);
  const ExactReportTexts r = BuildExactReport(texts, AnswerOf(texts));
  EXPECT_EQ(r.exact.Plain(),
            "Rozwiązanie dokładne\n"
            "====================\n"
            "Obliczone w arytmetyce wymiernej z liczb takich, jak je wpisano (0.1 to dokładnie 1/10).\n"
            "Układ ma dokładnie jedno rozwiązanie (rząd macierzy: 3).\n"
            "x[3] = 45/4 = 11.25\n"
            "x[2] = -55/8 = -6.875\n"
            "x[1] = -25/4 = -6.25\n"
            "Wyznacznik macierzy współczynników: det A = -8\n");
  EXPECT_EQ(r.exactShortened, r.exact);
  EXPECT_EQ(r.accuracy.Plain(),
            "Dokładność wyniku programu\n"
            "==========================\n"
            "niewiadoma   wynik programu   wartość dokładna   poprawne cyfry\n"
            "x[3]         11.25            11.25              15\n"
            "x[2]         -6.875           -6.875             15\n"
            "x[1]         -6.25            -6.25              15\n"
            "Największa reszta |Ax - b| wyniku programu, obliczona dokładnie: 0 (wynik spełnia każde równanie "
            "dokładnie).\n"
            "Ta sama reszta dla wewnętrznych, 80-bitowych wartości programu: 0 (wynik spełnia każde równanie "
            "dokładnie).\n"
            "Wskaźnika uwarunkowania nie oszacowano: 80-bitowe wartości programu są dokładne.\n"
            "Wszystkie pokazane cyfry są poprawne: każda niewiadoma zgadza się z wartością dokładną na 15 cyfrach "
            "znaczących.\n");
}

// The steps of the two-equation worked example, by hand: 2 beats 1, so no
// exchange; row 2 / 1 * 2 - row 1 = (0, -3 | -3); x2 = -3 / -3 = 1 and
// x1 = (5 - 1 * 1) / 2 = 2.
TEST(ReportText, TwoEquationStepsAsWorkedByHand) {
  const std::string text = StepsText(RecordSolveSteps(2, {2, 1, 5, 1, -1, 1})).Plain();
  const size_t from = text.find("Macierz układu:");
  ASSERT_NE(from, std::string::npos) << text;
  EXPECT_EQ(text.substr(from),
            "Macierz układu:\n"
            "  w1  2  1 | 5\n"
            "  w2  1 -1 | 1\n"
            "\n"
            "Krok 1: kolumna 1\n"
            "  Moduły w kolumnie 1 od wiersza w1 w dół: w1 2, w2 1.\n"
            "  Największy moduł ma w1: element główny 2.\n"
            "  w2 := (w2 / 1) · 2 - w1\n"
            "    w2 =  0 -3 | -3\n"
            "  Macierz po kroku 1 (> wiersz główny, * wiersze zmienione):\n"
            "  > w1  2  1 |  5\n"
            "  * w2  0 -3 | -3\n"
            "\n"
            "Krok 2: kolumna 2\n"
            "  Moduły w kolumnie 2 od wiersza w2 w dół: w2 3.\n"
            "  Element główny: -3 w wierszu w2 (nie ma wierszy poniżej).\n"
            "\n"
            "Macierz po eliminacji:\n"
            "  w1  2  1 |  5\n"
            "  w2  0 -3 | -3\n"
            "\n"
            "Podstawianie wstecz, od ostatniej niewiadomej:\n"
            "  x[2] = -3 / (-3) = 1\n"
            "  x[1] = (5 - 1 · 1) / 2 = 4 / 2 = 2\n");
}

// A tie, a skipped row, an exchange and an overflow, each said where it happens.
TEST(ReportText, StepsNameTiesSkipsExchangesAndOverflows) {
  const std::string tie = StepsText(RecordSolveSteps(3, {1, 10, 0, 11, 1, 10, 1, 12, 0, 1, 0, 1})).Plain();
  for (const char* part : {"Przy równych modułach wygrywa wcześniejszy wiersz.", "w3: w kolumnie 1 stoi zero, wiersz bez zmian.",
                           "Zamiana wierszy w2 i w3."})
    EXPECT_NE(tie.find(part), std::string::npos) << part << "\n" << tie;
  const std::string overflow = StepsText(RecordSolveSteps(2, {1, 1, 1, 1e-4000L, 1e4000L, 1})).Plain();
  EXPECT_NE(overflow.find("    w kolumnie 2: przekroczenie zakresu liczb (Floating point overflow): obliczenie "
                          "przerwane.\n"),
            std::string::npos)
      << overflow;
  EXPECT_EQ(overflow.find("Podstawianie wstecz"), std::string::npos);
  const std::string singular = StepsText(RecordSolveSteps(2, {1, 2, 3, 2, 4, 6})).Plain();
  EXPECT_NE(singular.find("Na przekątnej stoi zero (w wierszu w2)"), std::string::npos) << singular;
}

// Under a decimal comma the magnitudes of a step are kept apart by
// semicolons ("w1 2,5, w2 1" would read as three numbers).
TEST(ReportText, StepsUnderADecimalCommaKeepTheirItemsApart) {
  const char separator = DecimalSeparator();
  SetDecimalSeparator(',');
  const std::string text = StepsText(RecordSolveSteps(2, {2.5L, 1, 5, 1, -1, 1})).Plain();
  SetDecimalSeparator(separator);
  EXPECT_NE(text.find("od wiersza w1 w dół: w1 2,5; w2 1.\n"), std::string::npos) << text;
}

// A large system's fractions run to thousands of digits: each unknown's
// decimal comes first there, the fraction after it.
TEST(ReportText, LargeSystemsShowTheDecimalFirst) {
  const int n = kMaxRecordedUnknowns + 1;
  Rows rows;
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> row(static_cast<size_t>(n), std::string(1, '0'));
    row[static_cast<size_t>(r)] = std::string(1, '3');
    row.emplace_back(1, '1');
    rows.push_back(std::move(row));
  }
  const SystemTexts texts = Texts(rows);
  const ExactSystem system(texts);
  const std::string text = ExactText(SolveExactly(system), '.', Length::Shortened).Plain();
  EXPECT_NE(text.find("x[13] ≈ 0.33333333333333333333 = 1/3\n"), std::string::npos) << text;
  // A small one keeps the fraction first.
  EXPECT_NE(BuildExactReport(Texts(kAboutExample), {}).exact.Plain().find("x[2] = -55/8 = -6.875\n"), std::string::npos);
}

// The textbook steps of a singular system stop at the column without a pivot
// and say why there is no back substitution.
TEST(ReportText, ExactStepsOfASingularSystem) {
  const ExactSystem system(Texts({{"1", "2", "3"}, {"2", "4", "6"}}));
  const std::string text = ExactStepsText(system).Plain();
  for (const char* part : {"  w2 := w2 - (1/2)·w1   (ℓ = 1 / 2)\n",
                           "Od wiersza w2 w dół w kolumnie 2 stoją same zera: nie ma elementu głównego.",
                           "Na przekątnej stoi zero: układ nie ma jednego rozwiązania"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("Podstawianie wstecz"), std::string::npos);
}

TEST(ReportText, VerdictsAndGeneralSolution) {
  const std::string infinite = ExactText(
      SolveExactly(ExactSystem(Texts({{"1", "1", "1", "6"}, {"2", "2", "3", "14"}, {"1", "1", "2", "8"}}))), '.',
      Length::Whole).Plain();
  EXPECT_NE(infinite.find("Układ ma nieskończenie wiele rozwiązań.\n"), std::string::npos) << infinite;
  EXPECT_NE(infinite.find("Niewiadoma swobodna (dowolna liczba): x[2].\n"
                          "Rozwiązanie ogólne:\n"
                          "x[3] = 2\n"
                          "x[2] dowolna\n"
                          "x[1] = 4 - x[2]\n"),
            std::string::npos)
      << infinite;
  const std::string none = ExactText(SolveExactly(ExactSystem(Texts({{"1", "2", "3"}, {"2", "4", "7"}}))), '.',
                                     Length::Whole).Plain();
  EXPECT_NE(none.find("Układ jest sprzeczny: nie ma żadnego rozwiązania.\n"
                      "Rząd macierzy współczynników: 1, rząd macierzy uzupełnionej o prawą stronę: 2.\n"),
            std::string::npos)
      << none;
}

TEST(ReportText, LongNumbersAreShortenedWithTheirDigitCount) {
  // 3e-50 x = 1: x = 10^50 / 3, a numerator of 51 digits.
  const ExactSolution s = SolveExactly(ExactSystem(Texts({{"3e-50", "0", "1"}, {"0", "1", "1"}})));
  const std::string whole = ExactText(s, '.', Length::Whole).Plain();
  const std::string shortened = ExactText(s, '.', Length::Shortened).Plain();
  EXPECT_NE(whole.find("x[1] = 1" + std::string(50, '0') + "/3 ≈ 3.3333333333333333333E49\n"), std::string::npos)
      << whole;
  EXPECT_NE(shortened.find("x[1] = 1" + std::string(19, '0') + "…" + std::string(20, '0') +
                           "/3 ≈ 3.3333333333333333333E49  [licznik: 51 cyfr]\n"),
            std::string::npos)
      << shortened;
}

// --- Report blocks and the messages that carry them ------------------------

ReportBlocks SampleReport() {
  ReportBlocks r;
  r.Heading("Układ równań").Lines("Tak jak odczytało go ostatnie obliczenie:\n");
  r.Table({ReportTable::Style::kMatrix, "  ", "", {"(1)", "(10)"}, {{"2", "-1.5", "3"}, {"<b>", "1", "0"}}});
  r.Subheading("Krok 1: kolumna 1").Lines("  w2 := w2 - (1/2)·w1   (ℓ = 1 / 2)\n");
  r.Table({ReportTable::Style::kMatrix, "  ", "> *", {"w1", "w2", "w3"}, {{"4", "ż"}, {"0", "1"}, {"5", "6"}}});
  r.Paragraph("Zdanie,\nktóre się zawija.\n\nI drugie.\n");
  r.Table({ReportTable::Style::kColumns, "", "", {"niewiadoma", "x[1]"}, {{"wynik", "≈ 1"}, {"0.5", ""}}});
  return r;
}

TEST(ReportBlocks, PlainTextAlignsColumnsByCharacters) {
  EXPECT_EQ(SampleReport().Plain(),
            "Układ równań\n"
            "============\n"  // one "=" a character, not a byte
            "Tak jak odczytało go ostatnie obliczenie:\n"
            "  (1)     2 -1.5 | 3\n"
            "  (10)  <b>    1 | 0\n"
            "Krok 1: kolumna 1\n"
            "  w2 := w2 - (1/2)·w1   (ℓ = 1 / 2)\n"
            "  > w1  4 | ż\n"
            "    w2  0 | 1\n"
            "  * w3  5 | 6\n"
            "Zdanie,\nktóre się zawija.\n\nI drugie.\n"
            "niewiadoma   wynik   ≈ 1\n"  // the last column's spaces dropped
            "x[1]         0.5\n");
}

TEST(ReportBlocks, HtmlHasRealTablesEscapedTextAndShadedRows) {
  const std::string html = SampleReport().Html();
  for (const char* part : {
           "<h2>Układ równań</h2>", "<h3>Krok 1: kolumna 1</h3>",
           "<td>(10)</td><td align=\"right\">&lt;b&gt;</td>",                  // escaped
           "<tr bgcolor=\"#dbe7f7\"><td style=\"color:#666666\">&gt;</td>",  // the pivot row
           "<tr bgcolor=\"#fbf1c7\"><td style=\"color:#666666\">*</td>",    // a changed row
           "<p>Zdanie, które się zawija.</p>\n<p>I drugie.</p>",            // prose wraps
           "<th align=\"left\">niewiadoma</th>",
           "margin-left:12px; white-space:pre-wrap\">w2 := w2 - (1/2)·w1   (ℓ = 1 / 2)</p>",
       })
    EXPECT_NE(html.find(part), std::string::npos) << part << "\nin\n" << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos);

  // A row after its operation is a line, not a table of one row.
  const std::string row = ReportBlocks().Table({ReportTable::Style::kMatrix, "  ", "", {"  w2 ="}, {{"0", "1", "2"}}}).Html();
  EXPECT_EQ(row.find("<table"), std::string::npos) << row;
  EXPECT_NE(row.find(">w2 =  0 1 | 2</p>"), std::string::npos) << row;

  // A table of more than 200 rows is its plain layout in a font of one
  // width; one of 200 is still a table.
  for (const int rows : {200, 201, 1000}) {
    ReportTable big{ReportTable::Style::kColumns, "", "", {"niewiadoma"}, {{"wynik"}}};
    for (int i = 1; i < rows; ++i) {
      big.labels.push_back("x[" + std::to_string(i) + "]");
      big.rows.push_back({"1"});
    }
    ReportBlocks r;
    r.Table(big);
    if (rows > 200)
      EXPECT_EQ(r.Html(), "<pre>" + r.Plain() + "</pre>\n") << rows;
    else
      EXPECT_EQ(r.Html().rfind("<table", 0), 0u) << rows;
  }
}

TEST(ReportBlocks, LatexHasArraysAndEscapesEveryText) {
  ReportBlocks r = SampleReport();
  r.Table({ReportTable::Style::kMatrix, "", "", {"(1)"}, {{"1,5", "x$&%#_{}~^\\\x01中", "-2.5E-3"}}});
  const std::string tex = r.Latex("Raport 100%");
  for (const char* part : {
           "\\documentclass", "\\title{Raport 100\\%}", "\\section*{Układ równań}",
           "\\subsection*{Krok 1: kolumna 1}",
           "\\begin{array}{lrr|r}\n\\text{(1)} & 2 & -1.5 & 3 \\\\\n\\text{(10)} & \\text{\\textless{}b\\textgreater{}} & 1 & 0",
           "\\begin{array}{clr|r}", "\\triangleright & \\text{w1} & 4 & \\text{ż}",  // marks, a Polish letter
           "\\hspace*{1em}w2 := w2 -{} (1/2)\\ensuremath{\\cdot}w1   (\\ensuremath{\\ell} = 1 / 2)",
           "\\text{niewiadoma} & \\text{wynik} & \\text{\\ensuremath{\\approx} 1} \\\\\n\\hline",
           // a decimal comma in math, every special character escaped, a
           // control character dropped, a character pdflatex cannot read as "?"
           "& 1{,}5 & \\text{x\\$\\&\\%\\#\\_\\{\\}\\textasciitilde{}\\textasciicircum{}\\textbackslash{}?} & "
           "-2.5\\mathrm{E}-3",
           "\\end{document}\n",
       })
    EXPECT_NE(tex.find(part), std::string::npos) << part << "\nin\n" << tex;

  // A long table in pieces a page may part; a long integer may break.
  ReportTable big{ReportTable::Style::kColumns, "", "", {}, {}};
  for (int i = 0; i < 100; ++i) {
    big.labels.push_back("x");
    big.rows.push_back({std::string(25, '7')});
  }
  const std::string pieces = ReportBlocks().Table(big).Latex("");
  size_t arrays = 0;
  for (size_t at = pieces.find("\\begin{array}"); at != std::string::npos; at = pieces.find("\\begin{array}", at + 1))
    ++arrays;
  EXPECT_EQ(arrays, 3u);
  EXPECT_NE(ReportBlocks().Lines(std::string(25, '7') + "\n").Latex("").find(
                "7777777777\\allowbreak{}7777777777\\allowbreak{}77777\\par"),
            std::string::npos);
}

TEST(ReportBlocks, TravelBetweenProcessesWhole) {
  const ReportBlocks sample = SampleReport();
  ReportBlocks empty;
  const std::string message = EncodeStage(ExactControl::Stage::Solving) +
                              EncodeReport({sample, empty, sample, ReportBlocks().Lines("1:2\n")}) +
                              EncodeFailure("koniec");
  // Fed a byte at a time: each message comes out once it is whole.
  ReportReader reader;
  std::vector<ReportMessage> messages;
  for (char c : message)
    for (ReportMessage& m : reader.Feed(std::string_view(&c, 1))) messages.push_back(std::move(m));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].kind, ReportMessage::Kind::kStage);
  ASSERT_EQ(messages[1].kind, ReportMessage::Kind::kReport);
  EXPECT_EQ(messages[1].report.exact, sample);
  EXPECT_TRUE(messages[1].report.exactShortened.Empty());
  EXPECT_EQ(messages[1].report.accuracy.Plain(), sample.Plain());
  EXPECT_EQ(messages[1].report.exactSteps.Plain(), "1:2\n");
  EXPECT_EQ(messages[2].failure, "koniec");

  // A report whose first part is no blocks fails, whatever is wrong in it;
  // the other three parts are empty blocks ("1:0": no block).
  auto report = [](const std::string& first) {
    return "6:report" + std::to_string(first.size()) + ":" + first + "3:1:03:1:03:1:0";
  };
  ReportReader good;
  EXPECT_EQ(good.Feed(report("1:0")).size(), 1u);
  for (const std::string& bad : {
           std::string("1:9"),                        // 9 blocks, none there
           std::string("1:11:7"),                     // a kind beyond the last
           std::string("1:11:41:00:2:>*1:0"),         // a table of two marks and no row
           std::string("1:11:41:00:0:1:10:9:999999999"),  // a row of more cells than bytes
           std::string("1:01:x"),                     // more than the blocks
       }) {
    ReportReader r;
    EXPECT_THROW(r.Feed(report(bad)), std::runtime_error) << bad;
  }
}

}  // namespace
