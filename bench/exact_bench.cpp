// velmora-exact-bench: the exact answer with its accuracy report, as the
// step-by-step window and velmora-solve --exact --check compute it, on random
// systems of n = 100, 300 and 1000 unknowns: integers -9..9, and decimals of
// 6 significant digits with 3 after the point ("-123.456").
//
// For each: the whole exact part (BuildExactReport: the texts read exactly,
// the rational solve, the accuracy report and every text) with the time of
// each stage, the size of the largest numerator and denominator, and the
// program's own solve (AnswerSystem) and FLINT's fastest solve of a regular
// system alone on the same integer matrix as yardsticks ("Dixon alone":
// fmpz_mat_solve_dixon, p-adic lifting to X mod M, then
// fmpq_mat_set_fmpz_mat_mod_fmpz, the rational reconstruction): the ratio
// whole / Dixon is what this code adds to the FLINT work it cannot do without.
//
// Then the same systems at n = 300 and 1000 with one row duplicated (the last
// equation a copy of the first), so infinitely many solutions with one free
// unknown, timed against the regular system of the same size and kind.
//
// Inside the run every exact answer is checked: a solution satisfies every
// equation exactly (A x = b in FLINT's rational arithmetic), and so does the
// constant part of a general solution, while each of its directions solves
// A d = 0; the report counts the correct digits of every unknown, and the
// regular answer is the yardstick's. The targets, for each kind of system at
// n = 1000: the whole exact answer with its report within 1.3 times Dixon
// alone, and the whole answer for the system with a row duplicated within 2
// times the regular one's; ratios taken in one run, so a busy machine moves
// both sides (targets.h). Exit status 1 on a failed check or a missed target.
#include <flint/fmpq_mat.h>
#include <flint/fmpz_mat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "exact/accuracy.h"
#include "exact/exact_solve.h"
#include "exact/report_text.h"
#include "solver/system_answer.h"
#include "solver/system_texts.h"
#include "solver/float_env.h"
#include "targets.h"
#include "timing.h"

namespace {

enum class Kind { Integers, Decimals };

const char* Name(Kind kind) { return kind == Kind::Integers ? "-9..9" : "6-digit"; }

// A random system; with `duplicateRow` its last equation is a copy of the
// first (the rows before it are those of the regular system of the seed).
SystemTexts RandomSystem(int n, Kind kind, unsigned seed, bool duplicateRow = false) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> small(-9, 9), six(-999999, 999999);
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
  char buf[32];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c <= n; ++c) {
      if (kind == Kind::Integers) {
        rows[static_cast<size_t>(r)].push_back(std::to_string(small(gen)));
      } else {
        const int v = six(gen);
        std::snprintf(buf, sizeof buf, "%s%d.%03d", v < 0 ? "-" : "", std::abs(v) / 1000, std::abs(v) % 1000);
        rows[static_cast<size_t>(r)].push_back(buf);
      }
    }
  }
  if (duplicateRow) rows.back() = rows.front();
  SystemTexts texts(n, '.');
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) texts.Put(static_cast<int>(c), row[c]);
    texts.EndRow();
  }
  return texts;
}

// Digits of the largest numerator and denominator of the solution, or of the
// constant part and the directions of the general solution.
std::pair<size_t, size_t> LargestNumbers(const ExactSolution& s) {
  size_t num = 0, den = 0;
  auto take = [&](const fmpq* q) {
    num = std::max(num, fmpz_sizeinbase(fmpq_numref(q), 10));
    den = std::max(den, fmpz_sizeinbase(fmpq_denref(q), 10));
  };
  if (s.Kind() == Solvability::NoSolution) return {num, den};
  for (int u = 1; u <= s.Unknowns(); ++u) {
    take(s.Constant(u));
    for (size_t f = 0; f < s.FreeUnknowns().size(); ++f) take(s.Coefficient(u, f));
  }
  return {num, den};
}

// A x = b exactly for every equation: x the solution, or the constant part of
// the general solution, whose directions d (each free unknown's column, 1 in
// its own place) must give A d = 0.
bool SolvesEverySystemRow(const ExactSystem& system, const ExactSolution& s) {
  const int n = system.Unknowns();
  if (s.Kind() == Solvability::NoSolution) return false;
  const auto columns = 1 + static_cast<long>(s.FreeUnknowns().size());
  RationalMatrix a(n, n), x(n, columns), ax(n, columns);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) fmpq_set_fmpz_frac(a.at(r, c), system.Rows().at(r, c), Integer(1).get());
  for (int u = 1; u <= n; ++u) {
    fmpq_set(x.at(u - 1, 0), s.Constant(u));
    for (long f = 1; f < columns; ++f) fmpq_set(x.at(u - 1, f), s.Coefficient(u, static_cast<size_t>(f - 1)));
  }
  for (size_t f = 0; f < s.FreeUnknowns().size(); ++f)
    if (!fmpq_is_one(s.Coefficient(s.FreeUnknowns()[f], f))) return false;
  fmpq_mat_mul(ax.get(), a.get(), x.get());
  for (int r = 0; r < n; ++r) {
    if (!fmpq_equal_fmpz(ax.at(r, 0), system.Rows().at(r, n))) return false;
    for (long f = 1; f < columns; ++f)
      if (!fmpq_is_zero(ax.at(r, f))) return false;
  }
  return true;
}

// FLINT's fastest exact solve of a regular system: lifting, then the
// rational reconstruction. False when it finds no solution.
bool DixonAlone(RationalMatrix& x, const IntegerMatrix& a, const IntegerMatrix& b) {
  IntegerMatrix lifted(fmpz_mat_nrows(b.get()), fmpz_mat_ncols(b.get()));
  Integer modulus;
  return fmpz_mat_solve_dixon(lifted.get(), modulus.get(), a.get(), b.get()) &&
         fmpq_mat_set_fmpz_mat_mod_fmpz(x.get(), lifted.get(), modulus.get());
}

struct Figures {
  Timings program, whole, read, solve, rest, dixon;
  size_t textBytes = 0;
  std::pair<size_t, size_t> largest;
};

// One system: the whole report, its stages one by one and the yardsticks,
// `runs` times interleaved; the checks on the first run. Regular systems are
// solved by Dixon alone too; a system with a row duplicated must come out
// with infinitely many solutions and one free unknown.
Figures Run(const SystemTexts& texts, int runs, bool regular, bool& ok) {
  const int n = texts.Unknowns();
  Figures figures;
  ProgramAnswer answer;
  for (int run = 0; run < runs; ++run) {
    figures.program.Add(Seconds([&] { answer = AnswerSystem(n, texts.Separator(), TextRows(texts)).answer; }));
    ExactReportTexts report;
    figures.whole.Add(Seconds([&] { report = BuildExactReport(texts, answer); }));
    figures.textBytes = report.exact.Plain().size() + report.accuracy.Plain().size();
    // The stages one by one, and the checks.
    std::optional<ExactSystem> system;
    figures.read.Add(Seconds([&] { system.emplace(texts); }));
    std::optional<ExactSolution> solution;
    figures.solve.Add(Seconds([&] { solution.emplace(SolveExactly(*system)); }));
    AccuracyReport accuracy;
    size_t restBytes = 0;
    figures.rest.Add(Seconds([&] {
      accuracy = CheckAccuracy(*system, *solution, answer, '.');
      restBytes = ExactText(*solution, '.', Length::Whole).Plain().size() +
                  ExactText(*solution, '.', Length::Shortened).Plain().size() + AccuracyText(accuracy).Plain().size();
    }));
    if (restBytes < figures.textBytes) {
      std::printf("CHECK FAILED: n = %d, the stages wrote less than the whole\n", n);
      ok = false;
    }
    figures.largest = LargestNumbers(*solution);
    if (!regular) {
      if (run == 0) {
        const bool shape = solution->Kind() == Solvability::Infinite && solution->Rank() == n - 1 &&
                           solution->FreeUnknowns().size() == 1;
        if (!shape || !SolvesEverySystemRow(*system, *solution)) {
          std::printf("CHECK FAILED: n = %d, %s\n", n,
                      shape ? "a general solution that does not solve the system" : "not one free unknown");
          ok = false;
        }
      }
      continue;
    }
    IntegerMatrix a(n, n), b(n, 1);
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system->Rows().at(r, c));
      fmpz_set(b.at(r, 0), system->Rows().at(r, n));
    }
    RationalMatrix x(n, 1);
    bool solved = false;
    figures.dixon.Add(Seconds([&] { solved = DixonAlone(x, a, b); }));
    if (run == 0) {
      const bool exact = solution->Kind() == Solvability::Unique && SolvesEverySystemRow(*system, *solution);
      bool same = solved;
      for (int u = 1; same && exact && u <= n; ++u) same = fmpq_equal(x.at(u - 1, 0), solution->Value(u));
      bool counted = accuracy.unknowns.size() == static_cast<size_t>(n);
      for (const UnknownCheck& u : accuracy.unknowns) counted &= u.correctDigits >= 0 && u.correctDigits <= 15;
      if (!exact || !same || !counted) {
        std::printf("CHECK FAILED: n = %d, %s\n", n,
                    !exact ? "A x != b" : !same ? "not Dixon's fractions" : "digits not counted");
        ok = false;
      }
    }
  }
  return figures;
}

std::string Sizes(const Figures& f) {
  char sizes[48];
  std::snprintf(sizes, sizeof sizes, "%zu / %zu digits", f.largest.first, f.largest.second);
  return sizes;
}

int Runs(int n) { return n <= 100 ? 7 : n <= 300 ? 3 : 2; }

// A best time alone, in the columns' format.
std::string Duration(double seconds) {
  char buf[32];
  if (seconds >= 1)
    std::snprintf(buf, sizeof buf, "%7.3f s      ", seconds);
  else
    std::snprintf(buf, sizeof buf, "%7.1f ms     ", seconds * 1e3);
  return buf;
}

}  // namespace

int main() {
  UseExtendedPrecision();
  std::printf("Exact answer with its accuracy report (BuildExactReport), best of the runs\n");
  std::printf("%-8s %5s %15s %15s %15s %15s %15s %15s %7s   %-20s %s\n", "system", "n", "whole", "read", "solve",
              "check+texts", "program", "Dixon alone", "whole/D", "largest num / den", "text");
  bool ok = true;
  std::vector<std::pair<const char*, double>> wholeAtLargest;  // whole / Dixon alone, for the targets
  std::map<std::pair<Kind, int>, double> regularWhole;          // the best whole time, seconds
  for (const Kind kind : {Kind::Integers, Kind::Decimals}) {
    for (const int n : {100, 300, 1000}) {
      const Figures f = Run(RandomSystem(n, kind, 15u + static_cast<unsigned>(n)), Runs(n), true, ok);
      if (n == 1000) wholeAtLargest.emplace_back(Name(kind), f.whole.Best() / f.dixon.Best());
      regularWhole[{kind, n}] = f.whole.Best();
      std::printf("%-8s %5d %15s %15s %15s %15s %15s %15s %6.2fx   %-20s %.1f MB\n", Name(kind), n,
                  f.whole.Text().c_str(), f.read.Text().c_str(), f.solve.Text().c_str(), f.rest.Text().c_str(),
                  f.program.Text().c_str(), f.dixon.Text().c_str(), f.whole.Best() / f.dixon.Best(),
                  Sizes(f).c_str(), static_cast<double>(f.textBytes) / 1e6);
      std::fflush(stdout);
    }
  }
  std::printf("(whole: read + solve + check + the texts; program: the program's own solve, for comparison)\n\n");

  std::printf("The same systems with the last equation a copy of the first: one free unknown\n");
  std::printf("%-8s %5s %15s %15s %15s %15s %15s %15s %7s   %-20s %s\n", "system", "n", "whole", "read", "solve",
              "check+texts", "program", "regular whole", "sing/reg", "largest num / den", "text");
  std::vector<std::pair<const char*, double>> singularAtLargest;  // singular whole / regular whole
  for (const Kind kind : {Kind::Integers, Kind::Decimals}) {
    for (const int n : {300, 1000}) {
      const Figures f = Run(RandomSystem(n, kind, 15u + static_cast<unsigned>(n), true), Runs(n), false, ok);
      const double regular = regularWhole[{kind, n}];
      if (n == 1000) singularAtLargest.emplace_back(Name(kind), f.whole.Best() / regular);
      std::printf("%-8s %5d %15s %15s %15s %15s %15s %15s %6.2fx   %-20s %.1f MB\n", Name(kind), n,
                  f.whole.Text().c_str(), f.read.Text().c_str(), f.solve.Text().c_str(), f.rest.Text().c_str(),
                  f.program.Text().c_str(), Duration(regular).c_str(), f.whole.Best() / regular, Sizes(f).c_str(),
                  static_cast<double>(f.textBytes) / 1e6);
      std::fflush(stdout);
    }
  }
  std::printf("(regular whole: the best whole time of the regular system above)\n");

  Targets targets(56);
  for (const auto& [name, ratio] : wholeAtLargest)
    targets.AtMost(std::string("whole over Dixon alone at n = 1000, ") + name, ratio, 1.3);
  for (const auto& [name, ratio] : singularAtLargest)
    targets.AtMost(std::string("row duplicated over regular at n = 1000, ") + name, ratio, 2);
  return targets.ExitStatus(ok);
}
