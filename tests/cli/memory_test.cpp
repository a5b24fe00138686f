// Peak memory of velmora-solve on hostile files: at most about twice the
// file's size above what the program takes on a small file. The peak is the
// kernel's count of resident memory for the finished child (wait4), so it does
// not depend on timing or on how busy the machine is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  int status;
  long peakKiB;
};

// velmora-solve on `file`, its output dropped.
ChildRun Solve(const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(VELMORA_SOLVE, VELMORA_SOLVE, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

class SolveMemory : public testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("velmora-memory-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }

  // `count` copies of `line`, written in pieces so the test itself stays small.
  fs::path Repeat(const std::string& name, const std::string& line, size_t count) {
    std::string piece;
    for (int k = 0; k < 65536; ++k) piece += line;
    std::ofstream out(dir_ / name, std::ios::binary);
    for (size_t left = count; left > 0;) {
      const size_t copies = std::min<size_t>(left, 65536);
      out.write(piece.data(), static_cast<std::streamsize>(copies * line.size()));
      left -= copies;
    }
    return dir_ / name;
  }
};

TEST_F(SolveMemory, HostileFilesStayNearTheirSize) {
  const fs::path small = dir_ / "small.txt";
  std::ofstream(small, std::ios::binary) << "2\n1\n5\n1\n-1\n1\n";
  const ChildRun base = Solve(small.string());
  ASSERT_EQ(base.status, 0);

  // Neither count belongs to any n: each file is refused (status 2) after
  // counting, without a table of its lines (16 bytes a line would be 160 MB
  // for the first and 1.6 GB for the second).
  const struct {
    const char* name;
    std::string line;
    size_t count;
  } cases[] = {
      {"TenMillionShortLines", "1\n", 10'000'000},
      {"HundredMegabytesOfEmptyLines", "\n", 100'000'000},
  };
  for (const auto& c : cases) {
    const fs::path file = Repeat(std::string(c.name) + ".txt", c.line, c.count);
    const long sizeKiB = static_cast<long>(fs::file_size(file) / 1024);
    const ChildRun run = Solve(file.string());
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_LE(run.peakKiB, base.peakKiB + 2 * sizeKiB)
        << c.name << ": file " << sizeKiB << " KiB, base " << base.peakKiB << " KiB";
    std::printf("%s: file %ld KiB, peak %ld KiB, base %ld KiB\n", c.name, sizeKiB, run.peakKiB, base.peakKiB);
    fs::remove(file);
  }

  // An endless device is no data file: refused at once with no more memory
  // than a small file.
  const ChildRun zero = Solve("/dev/zero");
  EXPECT_EQ(zero.status, 2);
  EXPECT_LE(zero.peakKiB, base.peakKiB + 1024);
}

}  // namespace
