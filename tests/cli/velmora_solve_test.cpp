// velmora-solve run as a user runs it: a data file in, result lines and exit
// status out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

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

  // Runs the solver with `args` (shell words) under `env` and collects its output.
  Result Run(const std::string& args, const std::string& env = "LC_ALL=C") {
    const std::string cmd = "env " + env + " " VELMORA_SOLVE " " + args + " >" + (dir_ / "out").string() +
                            " 2>" + (dir_ / "err").string();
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

// Out of memory anywhere (the file, the line table, the arrays, the solver's
// scratch) is status 4 with the arrays' message, never an abort. The limits
// straddle what a 1000-unknown file needs, so the run fails at different
// places, or not at all; below about 55 MB the program cannot even start.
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
  for (const int megabytes : {60, 70, 80, 100}) {
    SCOPED_TRACE(megabytes);
    const std::string cmd = "ulimit -v " + std::to_string(megabytes * 1024) + "; exec " VELMORA_SOLVE " " +
                            file.string() + " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    const int status = WEXITSTATUS(raw);
    if (status == 4) {
      ++refused;
      EXPECT_EQ(Slurp(dir_ / "err"), "Zbyt duży rozmiar tablicy\n");
    } else {
      EXPECT_EQ(status, 0) << Slurp(dir_ / "err");
      const std::string out = Slurp(dir_ / "out");
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1000);
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(VelmoraSolveUsage, HelpAndVersion) {
  EXPECT_EQ(std::system(VELMORA_SOLVE " --help >/dev/null"), 0);
  EXPECT_EQ(std::system(VELMORA_SOLVE " --version | grep -qx 'velmora-solve " VELMORA_VERSION "'"), 0);
  EXPECT_NE(std::system(VELMORA_SOLVE " >/dev/null 2>&1"), 0);
}

}  // namespace
