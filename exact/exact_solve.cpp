#include "exact/exact_solve.h"

#include <flint/nmod_mat.h>
#include <flint/ulong_extras.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "exact/decimal_text.h"
#include "exact/exact_format.h"
#include "solver/errors.h"

void ExactControl::Enter(Stage s) const {
  if (cancelled && cancelled()) throw EAbort();
  if (stage) stage(s);
}

ExactSystem::ExactSystem(const SystemTexts& texts, const ExactControl& control)
    : n_(texts.Unknowns()), rows_(texts.Unknowns(), texts.Unknowns() + 1) {
  control.Enter(ExactControl::Stage::Reading);
  const int width = n_ + 1;
  std::vector<Decimal> row(static_cast<size_t>(width));
  Integer power;
  for (int r = 0; r < n_; ++r) {
    // Step 1: the row's values as digits x 10^exponent; a text outside the
    // grammar (none reaches here from Compute) counts as 0.
    long scale = 0;
    for (int c = 0; c < width; ++c) {
      row[static_cast<size_t>(c)] = ReadDecimal(texts.Text(r, c), texts.Separator()).value_or(Decimal{});
      if (!row[static_cast<size_t>(c)].digits.empty()) scale = std::max(scale, -row[static_cast<size_t>(c)].exponent);
    }
    scale_.push_back(scale);
    // Step 2: every value times 10^scale, an integer.
    for (int c = 0; c < width; ++c) {
      const Decimal& d = row[static_cast<size_t>(c)];
      fmpz* entry = rows_.at(r, c);
      if (d.digits.empty()) continue;  // fmpz_mat_init gave 0
      fmpz_set_str(entry, d.digits.c_str(), 10);
      fmpz_set_ui(power.get(), 10);
      fmpz_pow_ui(power.get(), power.get(), static_cast<ulong>(d.exponent + scale));
      fmpz_mul(entry, entry, power.get());
      if (d.negative) fmpz_neg(entry, entry);
    }
  }
}

ExactSolution::ExactSolution(int n, Solvability kind, long rank, long augmentedRank, std::vector<int> freeUnknowns,
                             RationalMatrix general)
    : n_(n),
      kind_(kind),
      rank_(rank),
      augmentedRank_(augmentedRank),
      free_(std::move(freeUnknowns)),
      general_(std::move(general)) {}

namespace {

// An nmod_mat that clears itself, as the handles of flint_handles.h do.
class ModularMatrix {
 public:
  ModularMatrix(long rows, long cols, mp_limb_t modulus) { nmod_mat_init(m_, rows, cols, modulus); }
  ~ModularMatrix() { nmod_mat_clear(m_); }
  ModularMatrix(const ModularMatrix&) = delete;
  ModularMatrix& operator=(const ModularMatrix&) = delete;
  nmod_mat_struct* get() { return m_; }
  const nmod_mat_struct* get() const { return m_; }
  mp_limb_t& at(long r, long c) { return nmod_mat_entry(m_, r, c); }

 private:
  nmod_mat_t m_;
};

// A's row echelon form modulo a prime, read as FLINT's own rref reads it: the
// rank r; the pivot columns in increasing order, the lexicographically first
// columns independent modulo the prime, and the others; the rows in the
// factorisation's order, the first r of them independent with the pivots.
struct ModularEchelon {
  long rank = 0;
  std::vector<long> pivots, freeColumns;
  std::vector<slong> rowOrder;
};

// Factorises `lu` (A modulo the prime) in place: P A = L U with L unit lower
// triangular, kept below the diagonal in the first r columns, and U in row
// echelon form.
ModularEchelon Factorise(ModularMatrix& lu, long n) {
  ModularEchelon e;
  e.rowOrder.resize(static_cast<size_t>(n));
  std::iota(e.rowOrder.begin(), e.rowOrder.end(), slong{0});
  e.rank = nmod_mat_lu(e.rowOrder.data(), lu.get(), 0);
  // Row i's pivot is its first non-zero entry after row i - 1's: columns
  // before i, where L is kept, are never read.
  long c = 0;
  for (long i = 0; i < e.rank; ++i, ++c) {
    while (lu.at(i, c) == 0) e.freeColumns.push_back(c++);
    e.pivots.push_back(c);
  }
  for (; c < n; ++c) e.freeColumns.push_back(c);
  return e;
}

// The inverse of M = (P A)[0..r, pivots] = L_r U_r modulo the prime, from the
// factorisation: U_r^-1 L_r^-1.
void InvertPivotBlock(ModularMatrix& inverse, ModularMatrix& lu, const ModularEchelon& e) {
  const long r = e.rank;
  const mp_limb_t prime = inverse.get()->mod.n;
  ModularMatrix packed(r, r, prime), lowerInverse(r, r, prime);
  for (long i = 0; i < r; ++i) {
    for (long t = 0; t < i; ++t) packed.at(i, t) = lu.at(i, t);
    for (long t = i; t < r; ++t) packed.at(i, t) = lu.at(i, e.pivots[static_cast<size_t>(t)]);
    inverse.at(i, i) = 1;
  }
  nmod_mat_solve_tril(lowerInverse.get(), packed.get(), inverse.get(), 1);
  nmod_mat_solve_triu(inverse.get(), packed.get(), lowerInverse.get(), 0);
}

// M Y = C for a regular M whose inverse modulo `prime` is known: X = Y mod
// p^k by p-adic lifting up to the bound on Cramer's numerators and
// denominators, then Y by rational reconstruction (fmpz_mat_solve_dixon and
// fmpq_mat_set_fmpz_mat_mod_fmpz, without the search for a prime). False if
// the reconstruction fails, which a correct inverse never lets happen.
bool LiftAndReconstruct(RationalMatrix& y, const IntegerMatrix& m, const IntegerMatrix& c,
                        const ModularMatrix& mInverse, mp_limb_t prime) {
  Integer numerators, denominators, modulus;
  fmpz_mat_solve_bound(numerators.get(), denominators.get(), m.get(), c.get());
  IntegerMatrix lifted(fmpz_mat_nrows(c.get()), fmpz_mat_ncols(c.get()));
  _fmpz_mat_solve_dixon(lifted.get(), modulus.get(), m.get(), c.get(), mInverse.get(), prime, numerators.get(),
                        denominators.get());
  return fmpq_mat_set_fmpz_mat_mod_fmpz(y.get(), lifted.get(), modulus.get()) != 0;
}

enum class Verdict { Consistent, Inconsistent, WrongGuess };

// For a rank below n: Y = M^-1 (b | A's free columns) on the first r rows,
// checked exactly against every other equation. Each free column must be
// the pivot columns times its column of Y (then the pivots span A's columns
// and the rank is r) and must take no pivot column after it (then the pivots
// are those of the reduced row echelon form); a prime that understated the
// rank or chose other pivots fails one of these: WrongGuess. The right-hand
// side then decides.
Verdict CheckOtherEquations(const ExactSystem& system, const ModularEchelon& e, const RationalMatrix& y) {
  const int n = system.Unknowns();
  const long r = e.rank, columns = 1 + static_cast<long>(e.freeColumns.size());
  // Step 1: no free column takes a pivot column after it.
  for (long t = 0; t < r; ++t)
    for (long f = 1; f < columns; ++f)
      if (e.pivots[static_cast<size_t>(t)] > e.freeColumns[static_cast<size_t>(f - 1)] && !fmpq_is_zero(y.at(t, f)))
        return Verdict::WrongGuess;

  // Step 2: each column of Y over its common denominator, Y[., j] = Z[., j] / d_j.
  IntegerMatrix z(r, columns);
  std::vector<Integer> d(static_cast<size_t>(columns));
  for (long j = 0; j < columns; ++j) {
    fmpz* dj = d[static_cast<size_t>(j)].get();
    fmpz_one(dj);
    for (long t = 0; t < r; ++t) fmpz_lcm(dj, dj, fmpq_denref(y.at(t, j)));
    for (long t = 0; t < r; ++t) {
      fmpz_divexact(z.at(t, j), dj, fmpq_denref(y.at(t, j)));
      fmpz_mul(z.at(t, j), z.at(t, j), fmpq_numref(y.at(t, j)));
    }
  }

  // Step 3: the other equations' pivot coefficients times Z, against d_j
  // times their free columns and right-hand sides.
  const long others = n - r;
  IntegerMatrix a(others, r), az(others, columns);
  for (long i = 0; i < others; ++i)
    for (long t = 0; t < r; ++t)
      fmpz_set(a.at(i, t), system.Rows().at(e.rowOrder[static_cast<size_t>(r + i)], e.pivots[static_cast<size_t>(t)]));
  if (r > 0) fmpz_mat_mul(az.get(), a.get(), z.get());
  Integer expected;
  bool consistent = true;
  for (long i = 0; i < others; ++i) {
    const long row = e.rowOrder[static_cast<size_t>(r + i)];
    for (long f = 1; f < columns; ++f) {
      fmpz_mul(expected.get(), d[static_cast<size_t>(f)].get(),
               system.Rows().at(row, e.freeColumns[static_cast<size_t>(f - 1)]));
      if (!fmpz_equal(az.at(i, f), expected.get())) return Verdict::WrongGuess;
    }
    fmpz_mul(expected.get(), d[0].get(), system.Rows().at(row, n));
    consistent = consistent && fmpz_equal(az.at(i, 0), expected.get());
  }
  return consistent ? Verdict::Consistent : Verdict::Inconsistent;
}

}  // namespace

unsigned long ModularPrime() {
  static const mp_limb_t prime = n_nextprime(UWORD(1) << NMOD_MAT_OPTIMAL_MODULUS_BITS, 0);
  return prime;
}

// Both ranks and the general solution from the reduced row echelon form R/den
// of the augmented matrix: a pivot in the right-hand side's column makes the
// system inconsistent; the columns without a pivot are the free unknowns.
ExactSolution SolveByEchelonForm(const ExactSystem& system) {
  const int n = system.Unknowns();
  IntegerMatrix r(n, n + 1);
  Integer den;
  const long augmentedRank = fmpz_mat_rref(r.get(), den.get(), system.Rows().get());
  std::vector<int> pivotColumn;  // per non-zero row
  for (long i = 0; i < augmentedRank; ++i) {
    int c = 0;
    while (fmpz_is_zero(r.at(i, c))) ++c;
    pivotColumn.push_back(c);
  }
  if (!pivotColumn.empty() && pivotColumn.back() == n)
    return ExactSolution(n, Solvability::NoSolution, augmentedRank - 1, augmentedRank, {}, RationalMatrix(n, 0));

  std::vector<int> freeUnknowns;
  for (int c = 0, i = 0; c < n; ++c) {
    if (i < augmentedRank && pivotColumn[static_cast<size_t>(i)] == c) {
      ++i;
    } else {
      freeUnknowns.push_back(c + 1);
    }
  }
  RationalMatrix general(n, 1 + static_cast<long>(freeUnknowns.size()));
  for (size_t f = 0; f < freeUnknowns.size(); ++f) fmpq_one(general.at(freeUnknowns[f] - 1, static_cast<long>(f) + 1));
  for (long i = 0; i < augmentedRank; ++i) {
    const long u = pivotColumn[static_cast<size_t>(i)];
    fmpq_set_fmpz_frac(general.at(u, 0), r.at(i, n), den.get());
    for (size_t f = 0; f < freeUnknowns.size(); ++f) {
      fmpq* coefficient = general.at(u, static_cast<long>(f) + 1);
      fmpq_set_fmpz_frac(coefficient, r.at(i, freeUnknowns[f] - 1), den.get());
      fmpq_neg(coefficient, coefficient);
    }
  }
  const Solvability kind = freeUnknowns.empty() ? Solvability::Unique : Solvability::Infinite;
  return ExactSolution(n, kind, augmentedRank, augmentedRank, std::move(freeUnknowns), std::move(general));
}

ExactSolution SolveExactly(const ExactSystem& system, const ExactControl& control) {
  control.Enter(ExactControl::Stage::Solving);
  const int n = system.Unknowns();
  const mp_limb_t prime = ModularPrime();

  // Step 1: A's row echelon form modulo the prime: the rank r, never above
  // the true one, the pivot columns and r rows that go with them.
  ModularMatrix lu(n, n, prime);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < n; ++c) lu.at(i, c) = fmpz_fdiv_ui(system.Rows().at(i, c), prime);
  const ModularEchelon e = Factorise(lu, n);
  const long r = e.rank, columns = 1 + static_cast<long>(e.freeColumns.size());

  // Step 2: M, those rows and pivot columns, is regular modulo the prime and
  // so over the rationals; C is the same rows of b and of the free columns.
  // M Y = C, all columns at once, with M's inverse from the factorisation.
  RationalMatrix y(r, columns);
  if (r > 0) {
    IntegerMatrix m(r, r), c(r, columns);
    for (long i = 0; i < r; ++i) {
      const long row = e.rowOrder[static_cast<size_t>(i)];
      for (long t = 0; t < r; ++t) fmpz_set(m.at(i, t), system.Rows().at(row, e.pivots[static_cast<size_t>(t)]));
      fmpz_set(c.at(i, 0), system.Rows().at(row, n));
      for (long f = 1; f < columns; ++f)
        fmpz_set(c.at(i, f), system.Rows().at(row, e.freeColumns[static_cast<size_t>(f - 1)]));
    }
    ModularMatrix mInverse(r, r, prime);
    InvertPivotBlock(mInverse, lu, e);
    if (!LiftAndReconstruct(y, m, c, mInverse, prime)) return SolveByEchelonForm(system);
  }
  if (r == n) return ExactSolution(n, Solvability::Unique, n, n, {}, std::move(y));

  // Step 3: the other equations decide, or send the system to the echelon form.
  const Verdict verdict = CheckOtherEquations(system, e, y);
  if (verdict == Verdict::WrongGuess) return SolveByEchelonForm(system);
  if (verdict == Verdict::Inconsistent)
    return ExactSolution(n, Solvability::NoSolution, r, r + 1, {}, RationalMatrix(n, 0));

  // Step 4: the general solution: each pivot unknown is its row of Y's first
  // column less its row of the other columns times the free unknowns.
  std::vector<int> freeUnknowns;
  for (const long f : e.freeColumns) freeUnknowns.push_back(static_cast<int>(f) + 1);
  RationalMatrix general(n, columns);
  for (long f = 1; f < columns; ++f) fmpq_one(general.at(e.freeColumns[static_cast<size_t>(f - 1)], f));
  for (long t = 0; t < r; ++t) {
    const long u = e.pivots[static_cast<size_t>(t)];
    fmpq_set(general.at(u, 0), y.at(t, 0));
    for (long f = 1; f < columns; ++f) fmpq_neg(general.at(u, f), y.at(t, f));
  }
  return ExactSolution(n, Solvability::Infinite, r, r, std::move(freeUnknowns), std::move(general));
}

bool Determinant(fmpq_t det, const ExactSystem& system, const ExactSolution& solution) {
  const int n = system.Unknowns();
  if (solution.Rank() < n) {
    fmpq_zero(det);
    return true;
  }
  if (n > kMaxDeterminantUnknowns) return false;
  // Row r was multiplied by 10^Scale(r), and so was the determinant.
  IntegerMatrix a(n, n);
  long scales = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system.Rows().at(r, c));
    scales += system.Scale(r);
  }
  Integer integerDet;
  fmpz_mat_det(integerDet.get(), a.get());
  Rational scale;
  PowerOfTen(scale.get(), -scales);
  fmpq_set_fmpz_frac(det, integerDet.get(), Integer(1).get());
  fmpq_mul(det, det, scale.get());
  return true;
}
