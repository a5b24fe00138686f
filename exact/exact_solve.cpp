#include "exact/exact_solve.h"

#include <flint/nmod_mat.h>
#include <flint/ulong_extras.h>

#include <algorithm>
#include <utility>

#include "exact/decimal_text.h"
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

// Both ranks and the general solution from the reduced row echelon form R/den
// of the augmented matrix: a pivot in the right-hand side's column makes the
// system inconsistent; the columns without a pivot are the free unknowns.
ExactSolution FromEchelonForm(const ExactSystem& system) {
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

}  // namespace

ExactSolution SolveExactly(const ExactSystem& system, const ExactControl& control) {
  control.Enter(ExactControl::Stage::Solving);
  const int n = system.Unknowns();
  IntegerMatrix a(n, n), b(n, 1);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system.Rows().at(r, c));
    fmpz_set(b.at(r, 0), system.Rows().at(r, n));
  }

  // Step 1: full rank modulo a prime proves the matrix regular.
  nmod_mat_t modular;
  nmod_mat_init(modular, n, n, n_nextprime(UWORD(1) << 62, 1));
  fmpz_mat_get_nmod_mat(modular, a.get());
  const long modularRank = nmod_mat_rank(modular);
  nmod_mat_clear(modular);
  if (modularRank < n) return FromEchelonForm(system);

  // Step 2: the one solution, by p-adic lifting.
  RationalMatrix x(n, 1);
  if (!fmpq_mat_solve_fmpz_mat_dixon(x.get(), a.get(), b.get())) return FromEchelonForm(system);
  return ExactSolution(n, Solvability::Unique, n, n, {}, std::move(x));
}
