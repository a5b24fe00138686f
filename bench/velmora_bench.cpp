// velmora-bench: how fast the numeric core is, measured against the
// straightforward code in the same process, on the same inputs.
//
//   1. Elimination: the plain loops (tests/support/reference_solver.h) against
//      SolveSystem at n = 250, 500, 1000 on a dense matrix with integer entries
//      -9..9 and on a diagonally dominant one. Every entry of the reduced
//      matrix and every unknown must agree in all 10 significant bytes.
//   2. Number texts: ParseNumber and IsNumber against plain strtold_l on short
//      number texts, values compared bit for bit.
//   3. velmora-solve on a 1000-unknown data file against the solve alone, its
//      output compared with the lines of the solve.
//
// Each figure is the best of several runs (SolveSystem three times as many as
// the plain loops); the spread is (worst - best) / best.
// The machine may be shared, so the ratios (taken in one run, back to back)
// say more than the absolute times. The summary gives each ratio with its
// target (targets.h). Exit status 1 when any result differs or any target is
// missed.
#include <fcntl.h>
#include <locale.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elimination.h"
#include "matrix.h"
#include "reference_solver.h"
#include "targets.h"
#include "timing.h"
#include "solver/errors.h"
#include "solver/number_text.h"
#include "solver/solve_system.h"
#include "x87.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool g_failed = false;

void Fail(const std::string& what) {
  std::printf("MISMATCH: %s\n", what.c_str());
  g_failed = true;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

int Cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// ---------------------------------------------------------------------------
// 1. Elimination

// Off-diagonal entries -9..9, each diagonal entry above the sum of its row's
// other magnitudes.
Augmented DominantMatrix(int n, unsigned seed) {
  Augmented m = Augmented::Random(n, seed);
  for (int r = 0; r < n; ++r) {
    Extended sum = 0;
    for (int c = 0; c < n; ++c)
      if (c != r) sum += fabsl(m[r][c]);
    m[r][r] = (r % 2 ? -1 : 1) * (sum + 1 + static_cast<Extended>(r % 7));
  }
  return m;
}

struct SolveResult {
  SolveOutcome outcome = SolveOutcome::Singular;
  std::vector<Extended> unknowns;
};

SolveResult FastSolve(Augmented& m) {
  SolveResult result;
  std::vector<Extended> solution(static_cast<size_t>(m.n() + 1));
  Extended product = 1.0L;
  result.unknowns.reserve(static_cast<size_t>(m.n()));
  result.outcome = SolveSystem(m.n(), m.rows(), solution.data(), product,
                               [&](int, Extended v) { result.unknowns.push_back(v); });
  return result;
}

// The plain loops, followed by back substitution when the diagonal allows it.
SolveResult PlainSolve(Augmented& m) {
  x87::Scope environment;
  SolveResult result;
  if (!reference::Eliminate(m.n(), m.rows())) throw EOverflow();
  for (int i = 0; i < m.n(); ++i)
    if (m[i][i] == 0.0L) return result;
  result.outcome = SolveOutcome::Solved;
  result.unknowns = reference::BackSubstitute(m.n(), m.rows());
  return result;
}

void CompareBytes(const char* name, int n, const Augmented& plain, const SolveResult& plainResult,
                  const Augmented& fast, const SolveResult& fastResult) {
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c)
      if (!SameBits(plain[r][c], fast[r][c])) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s n=%d: a[%d][%d] %La vs %La", name, n, r, c, plain[r][c], fast[r][c]);
        return Fail(buf);
      }
  if (plainResult.outcome != fastResult.outcome || plainResult.unknowns.size() != fastResult.unknowns.size())
    return Fail(std::string(name) + ": outcomes differ");
  for (size_t i = 0; i < plainResult.unknowns.size(); ++i)
    if (!SameBits(plainResult.unknowns[i], fastResult.unknowns[i]))
      return Fail(std::string(name) + ": unknown " + std::to_string(n - static_cast<int>(i)) + " differs");
}

// Returns the speed-up at the largest size, the smallest over both matrices.
double BenchElimination() {
  std::printf("\n1. Elimination with back substitution: plain loops (one thread) vs SolveSystem (%d threads)\n",
              elimination::AutomaticThreads(1000));
  std::printf("   %-9s %5s  %-20s %-20s %8s  %s\n", "matrix", "n", "plain loops", "SolveSystem", "speed-up", "bytes");
  double worstAtLargest = 1e9;
  const int sizes[] = {250, 500, 1000};
  for (int n : sizes) {
    // Enough runs for a quiet moment on a shared machine to show in the best.
    // SolveSystem needs both cores at once and takes a fraction of the plain
    // loops' time, so it gets three runs for each of theirs.
    const int plainRuns = n >= 1000 ? 3 : n >= 500 ? 4 : 6;
    for (int kind = 0; kind < 2; ++kind) {
      const char* name = kind == 0 ? "dense" : "dominant";
      const Augmented original = kind == 0 ? Augmented::Random(n, 1000u + static_cast<unsigned>(n))
                                           : DominantMatrix(n, 2000u + static_cast<unsigned>(n));
      Timings plainTime, fastTime;
      bool equal = true;
      try {
        for (int run = 0; run < plainRuns; ++run) {
          Augmented plain(original);
          SolveResult plainResult;
          plainTime.Add(Seconds([&] { plainResult = PlainSolve(plain); }));
          for (int fastRun = 0; fastRun < 3; ++fastRun) {
            Augmented fast(original);
            SolveResult fastResult;
            fastTime.Add(Seconds([&] { fastResult = FastSolve(fast); }));
            const bool before = g_failed;
            CompareBytes(name, n, plain, plainResult, fast, fastResult);
            if (g_failed != before) equal = false;
          }
        }
      } catch (const EOverflow&) {
        std::printf("   %-9s %5d  overflow: choose another matrix\n", name, n);
        g_failed = true;
        continue;
      }
      const double ratio = plainTime.Best() / fastTime.Best();
      if (n == 1000) worstAtLargest = std::min(worstAtLargest, ratio);
      std::printf("   %-9s %5d  %-20s %-20s %7.2fx  %s\n", name, n, plainTime.Text().c_str(),
                  fastTime.Text().c_str(), ratio, equal ? "all equal" : "DIFFER");
      std::fflush(stdout);
    }
  }
  return worstAtLargest;
}

// ---------------------------------------------------------------------------
// 2. Number texts

// Cell texts as people type them: integers, short decimals, a few exponents.
std::vector<std::string> ShortTexts(size_t count) {
  std::mt19937_64 gen(11);
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<uint64_t>(n)); };
  std::vector<std::string> texts;
  texts.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    std::string s;
    if (pick(3) == 0) s += '-';
    const int intDigits = 1 + pick(4);
    for (int i = 0; i < intDigits; ++i) s += static_cast<char>('0' + pick(10));
    const int kind = pick(4);
    if (kind >= 1) {
      s += '.';
      const int frac = 1 + pick(6);
      for (int i = 0; i < frac; ++i) s += static_cast<char>('0' + pick(10));
    }
    if (kind == 3) s += "e" + std::to_string(pick(21) - 10);
    texts.push_back(std::move(s));
  }
  return texts;
}

struct NumberTextRatios {
  double parse = 0;     // strtold_l's time over ParseNumber's
  double isNumber = 0;  // strtold_l's time over IsNumber's
};

NumberTextRatios BenchNumberTexts() {
  std::printf("\n2. Number texts: %s\n", "short numbers (1-4 integer digits, up to 6 decimals, some exponents)");
  const std::vector<std::string> texts = ShortTexts(200000);
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  for (const std::string& t : texts) {
    const Extended mine = ParseNumber(t);
    const Extended glibc = strtold_l(t.c_str(), nullptr, c);
    if (!SameBits(mine, glibc)) Fail("ParseNumber(\"" + t + "\")");
  }
  volatile uint64_t sink = 0;
  volatile int count = 0;
  Timings strtoldTime, parseTime, isNumberTime;
  // Every value is used, through the low half of its significand in an
  // integer checksum: summing them instead would put an 80-bit store and
  // reload around every call (the x87 stack is empty across calls) and make
  // the additions' chain part of what is measured.
  auto checksum = [&](auto convert) {
    uint64_t bits = 0;
    for (const std::string& t : texts) {
      const Extended v = convert(t);
      uint64_t low;
      std::memcpy(&low, &v, sizeof low);
      bits ^= low;
    }
    sink = bits;
  };
  for (int run = 0; run < 9; ++run) {
    strtoldTime.Add(Seconds([&] { checksum([&](const std::string& t) { return strtold_l(t.c_str(), nullptr, c); }); }));
    parseTime.Add(Seconds([&] { checksum([](const std::string& t) { return ParseNumber(t); }); }));
    isNumberTime.Add(Seconds([&] {
      int numbers = 0;
      for (const std::string& t : texts) numbers += IsNumber(t);
      count = numbers;
    }));
  }
  x87::ClearFlags();
  const double perText = 1e9 / static_cast<double>(texts.size());
  std::printf("   %-12s %6.1f ns per text  (%s for %zu texts)\n", "strtold_l", strtoldTime.Best() * perText,
              strtoldTime.Text().c_str(), texts.size());
  const double parseRatio = strtoldTime.Best() / parseTime.Best();
  const double isNumberRatio = strtoldTime.Best() / isNumberTime.Best();
  std::printf("   %-12s %6.1f ns per text  (%s)  %5.1fx faster\n", "ParseNumber", parseTime.Best() * perText,
              parseTime.Text().c_str(), parseRatio);
  std::printf("   %-12s %6.1f ns per text  (%s)  %5.1fx faster\n", "IsNumber", isNumberTime.Best() * perText,
              isNumberTime.Text().c_str(), isNumberRatio);
  freelocale(c);
  return {parseRatio, isNumberRatio};
}

// ---------------------------------------------------------------------------
// 3. velmora-solve

// Runs the command with stdout to `out`; returns its exit status.
int RunSolveCommand(const fs::path& file, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> envStrings = {"LC_ALL=C"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) envStrings.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string program = VELMORA_SOLVE, argument = file.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double BenchSolveCommand() {
  const int n = 1000;
  std::printf("\n3. velmora-solve on a %d-unknown data file vs the solve alone\n", n);
  const fs::path dir = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "system.txt", out = dir / "out.txt";

  const Augmented original = Augmented::Random(n, 4242);
  {
    std::string bytes;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) bytes += std::to_string(static_cast<int>(original[r][c])) + "\r\n";
    std::ofstream(file, std::ios::binary) << bytes;
  }

  Timings commandTime, solveTime;
  SolveResult result;
  for (int run = 0; run < 5; ++run) {
    int status = 0;
    commandTime.Add(Seconds([&] { status = RunSolveCommand(file, out); }));
    if (status != 0) Fail("velmora-solve exit status " + std::to_string(status));
    Augmented m(original);
    solveTime.Add(Seconds([&] { result = FastSolve(m); }));
  }

  std::string expected;
  for (size_t i = 0; i < result.unknowns.size(); ++i)
    expected += FormatResultLine(n - static_cast<int>(i), result.unknowns[i]) + "\n";
  std::stringstream got;
  got << std::ifstream(out, std::ios::binary).rdbuf();
  if (got.str() != expected) Fail("velmora-solve output differs from the solve's own lines");
  fs::remove_all(dir);

  const double ratio = commandTime.Best() / solveTime.Best();
  std::printf("   %-28s %s\n", "velmora-solve (whole run)", commandTime.Text().c_str());
  std::printf("   %-28s %s\n", "SolveSystem alone", solveTime.Text().c_str());
  std::printf("   %-28s %.2fx the solve alone\n", "overhead", ratio);
  return ratio;
}

}  // namespace

int main() {
  x87::SetControlWord(x87::kExtendedNearest);
  std::printf("velmora-bench on %s, %d cores available\n", CpuModel().c_str(), Cores());
  std::printf("best of several runs; +x%% is the spread (worst - best) / best\n");
  std::fflush(stdout);

  const NumberTextRatios texts = BenchNumberTexts();
  const double command = BenchSolveCommand();
  const double elimination = BenchElimination();

  std::printf("\nSummary\n");
  Targets targets(61);
  targets.AtLeast("   elimination speed-up at n = 1000 (lower of both matrices):", elimination, 6);
  targets.AtLeast("   ParseNumber speed-up over strtold_l:", texts.parse, 3.5);
  targets.AtLeast("   IsNumber speed-up over strtold_l:", texts.isNumber, 3.5);
  targets.AtMost("   velmora-solve, whole run over the solve alone:", command, 1.15);
  std::printf("   results: %s\n", g_failed ? "SOME DIFFER" : "every byte equal");
  return targets.ExitStatus(!g_failed);
}
