// velmora-solve run as a user runs it: a data file in, result lines and exit
// status out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class VelmoraSolve : public testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("velmora-cli-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // Runs the solver with `args` (shell words) under `env`, in the folder
  // `cwd` if one is given, and collects its output.
  Result Run(const std::string& args, const std::string& env = "LC_ALL=C", const fs::path& cwd = {}) {
    const std::string cmd = (cwd.empty() ? "" : "cd '" + cwd.string() + "' && ") + "env " + env +
                            " " VELMORA_SOLVE " " + args + " >" + (dir_ / "out").string() + " 2>" +
                            (dir_ / "err").string();
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ / "out"), Slurp(dir_ / "err")};
  }
};

TEST_F(VelmoraSolve, SolvesTheAboutExample) {
  const auto file = Write("about.txt", "3\n4\n5\n10\n4\n-2\n1\n0\n1\n0\n1\n5\n");
  const Result r = Run(file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "x[3] = 11.25\nx[2] = -6.875\nx[1] = -6.25\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(VelmoraSolve, ReadsStandardInputAndLineEndForms) {
  // CR line ends, no end on the last line, a letter cell counting as 0.
  Write("cr.txt", "2\r1\r5\r1\rabc\r1");
  const Result r = Run("- <" + (dir_ / "cr.txt").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "x[2] = 3\nx[1] = 1\n");
}

TEST_F(VelmoraSolve, Failures) {
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string err;
  } cases[] = {
      {"singular", "1\n2\n3\n2\n4\n6\n", 1,
       "Rząd układu nie jest równy liczbie niewiadomych.\nProszę podać inny układ równań.\n"},
      {"seven_lines", "1\n2\n3\n2\n4\n6\n\n", 2, "Nieprawidłowa ilość danych w pliku\n"},
      {"empty", "", 2, "Nieprawidłowa ilość danych w pliku\n"},
      {"only_nul", std::string(64, '\0'), 2, "Nieprawidłowa ilość danych w pliku\n"},
      {"beyond_double", "1\n2\n3\n2\n1e400\n6\n", 3, "Floating point overflow.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(Write(c.name, c.bytes).string());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(VelmoraSolve, MissingFileNamesItsFullPath) {
  const Result r = Run("no-such-file.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot open file \"" + (fs::current_path() / "no-such-file.txt").string() +
                       "\". No such file or directory.\n");
  const Result empty = Run("''");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "Cannot open file \"\". No such file or directory.\n");
  const Result folder = Run(dir_.string());
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "Cannot open file \"" + dir_.string() + "\". Is a directory.\n");
  // A named pipe is no data file (standard input, "-", may be one).
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const Result fifo = Run(pipe.string());
  EXPECT_EQ(fifo.status, 2);
  EXPECT_EQ(fifo.err, "Cannot open file \"" + pipe.string() + "\". Not a regular file.\n");
}

TEST_F(VelmoraSolve, UnreadableFileIsReportedAsSuch) {
  const auto file = Write("secret.txt", "1\n2\n3\n4\n5\n6\n");
  fs::permissions(file, fs::perms::none);
  // Root reads everything: drop to an ordinary user for the run.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string cmd = asUser + VELMORA_SOLVE " " + file.string() + " 2>" + (dir_ / "err").string();
  const int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(Slurp(dir_ / "err"), "Cannot open file \"" + file.string() + "\". Permission denied.\n");
}

TEST_F(VelmoraSolve, HugeSingleLineIsTheWrongCount) {
  const Result r = Run(Write("line.txt", std::string(100 << 20, '5')).string());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Nieprawidłowa ilość danych w pliku\n");
}

TEST_F(VelmoraSolve, OverflowKeepsTheUnknownsPrintedBefore) {
  // An upper bidiagonal system of 20 equations, x(r) = x(r+1) / 1e-300: each
  // unknown is 1e300 times the next, and x3 = 1e5100 leaves the extended range.
  const int n = 20;
  std::string bytes;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) bytes += c == r ? (r == n - 1 ? "1\n" : "1e-300\n") : c == r + 1 ? "-1\n" : "0\n";
    bytes += r == n - 1 ? "1\n" : "0\n";
  }
  const Result r = Run(Write("ovf.txt", bytes).string());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "Floating point overflow.\n");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 17);
  EXPECT_NE(r.out.find("x[20] = 1\nx[19] = 1E300\n"), std::string::npos);
  EXPECT_NE(r.out.find("x[4] = 1E4800\n"), std::string::npos);
}

TEST_F(VelmoraSolve, DecimalCommaFollowsTheLocale) {
  const auto file = Write("comma.txt", "2\n0\n1,5\n0\n4\n2,5\n");
  const Result comma = Run(file.string(), "LC_ALL=pl_PL.UTF-8");
  EXPECT_EQ(comma.status, 0);
  EXPECT_EQ(comma.out, "x[2] = 0,625\nx[1] = 0,75\n");
  // Under "." the fractions are no numbers and count as 0: 2 x1 = 0, 4 x2 = 0.
  const Result point = Run(file.string(), "LC_ALL=C");
  EXPECT_EQ(point.out, "x[2] = 0\nx[1] = 0\n");
}

// --exact and --check: the reports follow the usual lines on standard
// output, and the exit status is the usual one.
TEST_F(VelmoraSolve, ExactAnswerAndCheckFollowTheUsualLines) {
  // An upper bidiagonal system, x(r) = x(r+1) / 1e-300: the back substitution
  // overflows at x3 after 17 unknowns (as in OverflowKeepsTheUnknownsPrintedBefore).
  std::string bidiagonal;
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 20; ++c) bidiagonal += c == r ? (r == 19 ? "1\n" : "1e-300\n") : c == r + 1 ? "-1\n" : "0\n";
    bidiagonal += r == 19 ? "1\n" : "0\n";
  }
  const struct {
    const char* name;
    std::string bytes, args, env;
    int status;
    std::string outStart;                // the usual lines and what follows them
    std::vector<std::string> contained;  // further lines of the reports
  } cases[] = {
      {"about_example", "3\n4\n5\n10\n4\n-2\n1\n0\n1\n0\n1\n5\n", "--exact --check", "LC_ALL=C", 0,
       "x[3] = 11.25\nx[2] = -6.875\nx[1] = -6.25\n\nRozwiązanie dokładne\n",
       {"x[3] = 45/4 = 11.25\nx[2] = -55/8 = -6.875\nx[1] = -25/4 = -6.25\n"
        "Wyznacznik macierzy współczynników: det A = -8\n\nDokładność wyniku programu\n",
        "x[1]         -6.25            -6.25              15\n", "Wszystkie pokazane cyfry są poprawne"}},
      {"check_alone", "2\n1\n5\n1\n-1\n1\n", "--check", "LC_ALL=C", 0,
       "x[2] = 1\nx[1] = 2\n\nDokładność wyniku programu\n", {"x[1]         2                2                  15\n"}},
      // 0,1 x1 = 0,3 is exactly 3.
      {"decimal_comma", "0,1\n0\n0,3\n0\n2\n1\n", "--exact", "LC_ALL=pl_PL.UTF-8", 0,
       "x[2] = 0,5\nx[1] = 3\n\nRozwiązanie dokładne\n", {"x[2] = 1/2 = 0,5\nx[1] = 3\n"}},
      {"infinitely_many", "1\n2\n3\n2\n4\n6\n", "--exact --check", "LC_ALL=C", 1, "\nRozwiązanie dokładne\n",
       {"Niewiadoma swobodna (dowolna liczba): x[2].\n", "x[1] = 3 - 2·x[2]\n",
        "Wyznacznik macierzy współczynników: det A = 0 (rząd mniejszy niż liczba niewiadomych).\n", "Program słusznie nie podał wyniku"}},
      {"no_solution", "1\n2\n3\n2\n4\n7\n", "--exact", "LC_ALL=C", 1, "\nRozwiązanie dokładne\n",
       {"Układ jest sprzeczny: nie ma żadnego rozwiązania.\n"}},
      {"overflow_in_the_solve", bidiagonal, "--check", "LC_ALL=C", 3, "x[20] = 1\nx[19] = 1E300\n",
       {"Podał 17 z 20 niewiadomych.\n", "x[4]         1E4800           1E4800             15\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(c.args + " " + Write(c.name, c.bytes).string(), c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    for (const std::string& part : c.contained) EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  // A file that holds no system gets no report.
  for (const std::string& bytes : {std::string("1\n2\n3\n"), std::string("1\n2\n3\n2\n1e400\n6\n")}) {
    const Result r = Run("--exact --check " + Write("none.txt", bytes).string());
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

// A number of a million digits would keep the exact part busy for minutes:
// the reports say that it was not attempted, naming the cell, and the usual
// lines and status stand. (--exact ran for 11 s here, and for minutes with
// ten million digits.)
TEST_F(VelmoraSolve, ExactPartIsNotAttemptedOnHugeNumbers) {
  const std::string tiny = "0." + std::string(1'000'000, '0') + "1";
  const Result r = Run("--exact --check " + Write("million.txt", "2\n1\n5\n" + tiny + "\n-1\n1\n").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("x[2] = -1\nx[1] = 3\n", 0), 0u) << r.out.substr(0, 200);  // the tiny one is 0 in 80 bits
  EXPECT_NE(r.out.find("Obliczenia dokładnego nie podjęto: przez liczbę w kolumnie x(1), w równaniu (2) układ w "
                       "arytmetyce wymiernej ma liczbę całkowitą o 1000002 cyfrach"),
            std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("Bez rozwiązania dokładnego nie da się jej ocenić."), std::string::npos);
}

TEST_F(VelmoraSolve, ThousandUnknownDenseSystem) {
  std::mt19937 gen(1000);
  std::uniform_int_distribution<int> d(-9, 9);
  std::string bytes;
  for (int i = 0; i < 1000 * 1001; ++i) bytes += std::to_string(d(gen)) + "\r\n";
  const Result r = Run(Write("big.txt", bytes).string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1000);
  EXPECT_EQ(r.out.rfind("x[1000] = ", 0), 0u);
}

// Out of memory anywhere (the file, the cells' kinds, the arrays, the solver's
// scratch) is status 4 with the arrays' message, never an abort. The limits
// straddle what a 1000-unknown file needs, so the run fails at different
// places, or not at all; below about 62 MB the program cannot even start (its
// libraries, FLINT's for --exact among them, take that much address space).
TEST_F(VelmoraSolve, OutOfMemoryIsStatusFour) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  std::mt19937 gen(1000);
  std::uniform_int_distribution<int> d(-9, 9);
  std::string bytes;
  for (int i = 0; i < 1000 * 1001; ++i) bytes += std::to_string(d(gen)) + "\r\n";
  const auto file = Write("big.txt", bytes);
  int refused = 0;
  for (const int megabytes : {66, 75, 90, 110}) {
    SCOPED_TRACE(megabytes);
    const std::string cmd = "ulimit -v " + std::to_string(megabytes * 1024) + "; exec " VELMORA_SOLVE " " +
                            file.string() + " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    const int status = WEXITSTATUS(raw);
    if (status == 4) {
      ++refused;
      // The allocator's own line, when the arrays were what did not fit, goes
      // to standard error too: standard output holds result lines only.
      const std::string err = Slurp(dir_ / "err");
      EXPECT_TRUE(std::regex_match(
          err, std::regex("(Error allocating [0-9] dim matrix of size [0-9]+\n)?Zbyt duży rozmiar tablicy\n")))
          << err;
      EXPECT_EQ(Slurp(dir_ / "out"), "");
    } else {
      EXPECT_EQ(status, 0) << Slurp(dir_ / "err");
      const std::string out = Slurp(dir_ / "out");
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1000);
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(VelmoraSolveUsage, HelpAndVersion) {
  EXPECT_EQ(std::system(VELMORA_SOLVE " --help | grep -q -- '--strict'"), 0);
  EXPECT_EQ(std::system(VELMORA_SOLVE " -h | grep -q '^Exit status'"), 0);
  EXPECT_EQ(std::system(VELMORA_SOLVE " --version | grep -qx 'velmora-solve " VELMORA_VERSION "'"), 0);
}

TEST_F(VelmoraSolve, UsageErrorsAreStatus64AndOpenNothing) {
  // A file named like each option stands in the working folder: none of them
  // may be opened as a data file.
  const std::string system = "2\n1\n5\n1\n-1\n1\n";
  for (const char* name : {"-v", "--frobnicate", "--strict=yes"}) Write(name, system);
  const struct {
    const char* args;
    const char* complaint;
  } cases[] = {
      {"-v", "Unknown option 'v'."},
      {"--frobnicate", "Unknown option 'frobnicate'."},
      {"--strict=yes", "Unexpected value after '--strict'."},
      {"", "no data file given"},
      {"--strict", "no data file given"},
      {"-- -v --frobnicate", "one data file only, 2 given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args, "LC_ALL=C", dir_);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("velmora-solve: ") + c.complaint + "\nUsage: velmora-solve", 0), 0u) << r.err;
  }
}

TEST_F(VelmoraSolve, DoubleDashEndsTheOptions) {
  Write("-v", "2\n1\n5\n1\n-1\n1\n");
  const Result r = Run("-- -v", "LC_ALL=C", dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "x[2] = 1\nx[1] = 2\n");
  const Result dash = Run("-- - <" + (dir_ / "-v").string());
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, r.out);
}

TEST_F(VelmoraSolve, StandardInputIsNamedSo) {
  const Result folder = Run("- <" + dir_.string());
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "Cannot open file \"standard input\". Is a directory.\n");
  const Result closed = Run("- <&-");
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err, "Cannot open file \"standard input\". Bad file descriptor.\n");
  Write("letters.txt", "2\n1\n5\n1\nabc\n1\n");
  const Result report = Run("- <" + (dir_ / "letters.txt").string());
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, "standard input:5: not a number, counted as 0: \"abc\"\n");
}

// Lines that count as 0 are reported on standard error, the first ten with
// line number and text, then a count; standard output and the status stay as
// they would be without the report. --strict refuses such a file instead.
// A system of 200 unknowns or more is read by two threads, the second from
// the middle row on: lines that are no number in both halves, the first line
// of the second half among them, are reported with their own line numbers
// and texts, and each counts as 0 where it stands. CR LF line ends.
std::string LargeDiagonalFile(int n, const std::vector<std::pair<size_t, std::string>>& replaced) {
  std::vector<std::string> lines;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) lines.push_back(c == r ? "2" : "0");
    lines.push_back(std::to_string(2 * (r + 1)));
  }
  for (const auto& [line, text] : replaced) lines[line - 1] = text;
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string LargeDiagonalAnswer(int n) {
  std::string out = "x[" + std::to_string(n) + "] = 0\n";  // its right-hand side is no number
  for (int k = n - 1; k >= 1; --k) out += "x[" + std::to_string(k) + "] = " + std::to_string(k) + "\n";
  return out;
}

TEST_F(VelmoraSolve, LinesThatAreNotNumbersAreReported) {
  // n = 201: the second half starts at row 100, line 100 x 202 + 1.
  const int n = 201;
  const size_t secondHalf = 100 * 202 + 1, last = 201 * 202;
  const std::string large = LargeDiagonalFile(n, {{7, "a"}, {secondHalf, "b"}, {secondHalf + 1, ""}, {last, "c"}});
  std::string letters;
  for (int k = 0; k < 12; ++k) letters.append("a").append(std::to_string(k)).append("\n");
  // A tab and an escape byte are shown escaped; a long line is cut.
  const std::string odd = "2\n\"1\"\t\x1b[31m\n4\n" + std::string(100, '7') + "x\n1\n5\n";
  const std::string odd10 = "\"" + std::string(60, '7') + "\"...";
  const struct {
    const char* name;
    std::string bytes, options;
    int status;
    std::string out;
    std::vector<std::string> err;  // each line after "<path>"
  } cases[] = {
      {"comma_under_point", "2\n0\n1,5\n0\n4\n2,5\n", "", 0, "x[2] = 0\nx[1] = 0\n",
       {":3: not a number, counted as 0: \"1,5\"", ":6: not a number, counted as 0: \"2,5\""}},
      {"empty_line", "2\n\n4\n1\n-1\n1\n", "", 0, "x[2] = 1\nx[1] = 2\n", {":2: not a number, counted as 0: \"\""}},
      {"twelve_letters", letters, "", 1, "",
       {":1: not a number, counted as 0: \"a0\"", ":2: not a number, counted as 0: \"a1\"",
        ":3: not a number, counted as 0: \"a2\"", ":4: not a number, counted as 0: \"a3\"",
        ":5: not a number, counted as 0: \"a4\"", ":6: not a number, counted as 0: \"a5\"",
        ":7: not a number, counted as 0: \"a6\"", ":8: not a number, counted as 0: \"a7\"",
        ":9: not a number, counted as 0: \"a8\"", ":10: not a number, counted as 0: \"a9\"",
        ": 2 more lines are not numbers, counted as 0",
        "Rząd układu nie jest równy liczbie niewiadomych.", "Proszę podać inny układ równań."}},
      {"control_bytes_and_long_line", odd, "", 0, "x[2] = 5\nx[1] = 2\n",
       {":2: not a number, counted as 0: \"\\\"1\\\"\\t\\x1B[31m\"", ":4: not a number, counted as 0: " + odd10}},
      {"strict_refuses", "2\n0\n1,5\n0\n4\n2,5\n", "--strict", 2, "",
       {":3: not a number: \"1,5\"", ":6: not a number: \"2,5\"", ": 2 lines are not numbers; --strict refuses the file"}},
      {"strict_with_numbers_only", "2\n1\n5\n1\n-1\n1\n", "--strict", 0, "x[2] = 1\nx[1] = 2\n", {}},
      {"large_both_halves", large, "", 0, LargeDiagonalAnswer(n),
       {":7: not a number, counted as 0: \"a\"", ":" + std::to_string(secondHalf) + ": not a number, counted as 0: \"b\"",
        ":" + std::to_string(secondHalf + 1) + ": not a number, counted as 0: \"\"",
        ":" + std::to_string(last) + ": not a number, counted as 0: \"c\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write(c.name, c.bytes);
    const Result r = Run(c.options + " " + file.string());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    std::string err;
    for (const std::string& line : c.err) err += (line[0] == ':' ? file.string() : "") + line + "\n";
    EXPECT_EQ(r.err, err);
  }
}

}  // namespace
