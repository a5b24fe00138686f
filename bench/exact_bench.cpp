// velmora-exact-bench: the exact answer with its accuracy report, as the
// step-by-step window and velmora-solve --exact --check compute it, on random
// systems of n = 100, 300 and 1000 unknowns: integers -9..9, and decimals of
// 6 significant digits with 3 after the point ("-123.456").
//
// For each: the whole exact part (BuildExactReport: the texts read exactly,
// the rational solve, the accuracy report and every text) with the time of
// each stage, the size of the largest numerator and denominator, and the
// program's own solve (AnswerSystem) and FLINT's Dixon solver alone on
// the same integer matrix as yardsticks: the ratio whole / Dixon is what this
// code adds to the one call it cannot do without. Inside the run
// the exact solution is checked to satisfy every equation exactly (A x = b in
// FLINT's rational arithmetic) and the report to count the correct digits of
// every unknown. The target, for each kind of system at n = 1000: the whole
// exact answer with its report within 1.3 times FLINT's Dixon solve alone, a
// ratio taken in one run, so a busy machine moves both sides (targets.h). Exit
// status 1 on a failed check or a missed target.
#include <flint/fmpq_mat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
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

SystemTexts RandomSystem(int n, Kind kind, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> small(-9, 9), six(-999999, 999999);
  SystemTexts texts(n, '.');
  char buf[32];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c <= n; ++c) {
      if (kind == Kind::Integers) {
        texts.Put(c, std::to_string(small(gen)));
      } else {
        const int v = six(gen);
        std::snprintf(buf, sizeof buf, "%s%d.%03d", v < 0 ? "-" : "", std::abs(v) / 1000, std::abs(v) % 1000);
        texts.Put(c, buf);
      }
    }
    texts.EndRow();
  }
  return texts;
}

// Digits of the largest numerator and denominator of the solution.
std::pair<size_t, size_t> LargestNumbers(const ExactSolution& s) {
  size_t num = 0, den = 0;
  for (int u = 1; u <= s.Unknowns(); ++u) {
    num = std::max(num, fmpz_sizeinbase(fmpq_numref(s.Value(u)), 10));
    den = std::max(den, fmpz_sizeinbase(fmpq_denref(s.Value(u)), 10));
  }
  return {num, den};
}

// A x = b exactly, for every equation.
bool SatisfiesEverySystemRow(const ExactSystem& system, const ExactSolution& s) {
  const int n = system.Unknowns();
  RationalMatrix a(n, n), x(n, 1), ax(n, 1);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) fmpq_set_fmpz_frac(a.at(r, c), system.Rows().at(r, c), Integer(1).get());
  for (int u = 1; u <= n; ++u) fmpq_set(x.at(u - 1, 0), s.Value(u));
  fmpq_mat_mul(ax.get(), a.get(), x.get());
  for (int r = 0; r < n; ++r)
    if (!fmpq_equal_fmpz(ax.at(r, 0), system.Rows().at(r, n))) return false;
  return true;
}

}  // namespace

int main() {
  UseExtendedPrecision();
  std::printf("Exact answer with its accuracy report (BuildExactReport), best of the runs\n");
  std::printf("%-8s %5s %15s %15s %15s %15s %15s %15s %7s   %-20s %s\n", "system", "n", "whole", "read", "solve",
              "check+texts", "program", "Dixon alone", "whole/D", "largest num / den", "text");
  bool ok = true;
  std::vector<std::pair<const char*, double>> wholeAtLargest;  // whole / Dixon alone, for the targets
  for (const Kind kind : {Kind::Integers, Kind::Decimals}) {
    for (const int n : {100, 300, 1000}) {
      const SystemTexts texts = RandomSystem(n, kind, 15u + static_cast<unsigned>(n));
      const int runs = n <= 100 ? 7 : n <= 300 ? 3 : 2;
      Timings program, whole, read, solve, rest, dixon;
      ProgramAnswer answer;
      size_t textBytes = 0;
      std::pair<size_t, size_t> largest;
      for (int run = 0; run < runs; ++run) {
        program.Add(Seconds([&] { answer = AnswerSystem(n, texts.Separator(), TextRows(texts)).answer; }));
        ExactReportTexts report;
        whole.Add(Seconds([&] { report = BuildExactReport(texts, answer); }));
        textBytes = report.exact.size() + report.accuracy.size();
        // The stages one by one, and the checks.
        std::optional<ExactSystem> system;
        read.Add(Seconds([&] { system.emplace(texts); }));
        std::optional<ExactSolution> solution;
        solve.Add(Seconds([&] { solution.emplace(SolveExactly(*system)); }));
        AccuracyReport accuracy;
        size_t restBytes = 0;
        rest.Add(Seconds([&] {
          accuracy = CheckAccuracy(*system, *solution, answer, '.');
          restBytes = ExactText(*solution, '.', Length::Whole).size() +
                      ExactText(*solution, '.', Length::Shortened).size() + AccuracyText(accuracy).size();
        }));
        if (restBytes < textBytes) {
          std::printf("CHECK FAILED: n = %d, the stages wrote less than the whole\n", n);
          ok = false;
        }
        largest = LargestNumbers(*solution);
        {
          IntegerMatrix a(n, n), b(n, 1);
          for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) fmpz_set(a.at(r, c), system->Rows().at(r, c));
            fmpz_set(b.at(r, 0), system->Rows().at(r, n));
          }
          RationalMatrix x(n, 1);
          dixon.Add(Seconds([&] { fmpq_mat_solve_fmpz_mat_dixon(x.get(), a.get(), b.get()); }));
        }
        if (run == 0) {
          const bool exact = solution->Kind() == Solvability::Unique && SatisfiesEverySystemRow(*system, *solution);
          bool counted = accuracy.unknowns.size() == static_cast<size_t>(n);
          for (const UnknownCheck& u : accuracy.unknowns) counted &= u.correctDigits >= 0 && u.correctDigits <= 15;
          if (!exact || !counted) {
            std::printf("CHECK FAILED: n = %d, %s\n", n, exact ? "digits not counted" : "A x != b");
            ok = false;
          }
        }
      }
      char sizes[48];
      std::snprintf(sizes, sizeof sizes, "%zu / %zu digits", largest.first, largest.second);
      const char* name = kind == Kind::Integers ? "-9..9" : "6-digit";
      if (n == 1000) wholeAtLargest.emplace_back(name, whole.Best() / dixon.Best());
      std::printf("%-8s %5d %15s %15s %15s %15s %15s %15s %6.2fx   %-20s %.1f MB\n", name, n,
                  whole.Text().c_str(), read.Text().c_str(), solve.Text().c_str(), rest.Text().c_str(),
                  program.Text().c_str(), dixon.Text().c_str(), whole.Best() / dixon.Best(), sizes,
                  static_cast<double>(textBytes) / 1e6);
    }
  }
  std::printf("(whole: read + solve + check + the texts; program: the program's own solve, for comparison)\n");
  Targets targets(44);
  for (const auto& [name, ratio] : wholeAtLargest)
    targets.AtMost(std::string("whole over Dixon alone at n = 1000, ") + name, ratio, 1.3);
  return targets.ExitStatus(ok);
}
