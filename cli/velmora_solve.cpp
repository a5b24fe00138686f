// velmora-solve: solves the system held in a Velmora data file and prints the
// unknowns, last first, one "x[k] = value" line each.
//
// Exit status: 0 solved; 1 singular; 2 the file cannot be read or has the wrong
// number of lines; 3 floating point overflow (the unknowns delivered before it
// are printed); 4 the arrays cannot be allocated; 64 wrong usage.
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "alloc_array.h"
#include "data_file.h"
#include "errors.h"
#include "number_text.h"
#include "solve_system.h"
#include "x87.h"

namespace {

constexpr const char* kUsage =
    "Usage: velmora-solve FILE\n"
    "       velmora-solve -        (read the data file from standard input)\n"
    "\n"
    "Solves the system of n linear equations held in a Velmora data file: one\n"
    "cell text per line, n*(n+1) lines (n = 2..1000), equation by equation, each\n"
    "equation's n coefficients followed by its right-hand side. A line that is not\n"
    "a number counts as 0. Numbers use the decimal separator of the locale\n"
    "(LC_ALL, LC_NUMERIC, LANG).\n"
    "\n"
    "Prints one line per unknown, the last unknown first: x[k] = value\n"
    "\n"
    "Exit status: 0 solved, 1 singular system, 2 unreadable file or wrong line\n"
    "count, 3 floating point overflow, 4 out of memory, 64 wrong usage.\n";

enum Exit { kSolved = 0, kSingular = 1, kBadFile = 2, kOverflow = 3, kNoMemory = 4, kUsageError = 64 };

int Fail(int status, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

// The whole file, or an EFOpenError worded as the program words it.
std::string ReadAll(const std::string& path) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) {
    const int error = errno;
    throw EFOpenError("Cannot open file \"" + std::filesystem::absolute(path).string() + "\". " +
                      std::strerror(error));
  }
  std::string bytes;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(f);
  const int error = errno;
  if (f != stdin) std::fclose(f);
  if (failed)
    throw EFOpenError("Cannot open file \"" + std::filesystem::absolute(path).string() + "\". " +
                      std::strerror(error));
  return bytes;
}

struct Blocks {
  Extended** matrix;
  Extended* vector;
  ~Blocks() {
    std::free(matrix);
    std::free(vector);
  }
};

int Solve(const std::string& path) {
  const std::string bytes = ReadAll(path);
  const std::vector<std::string_view> lines = SplitDataLines(bytes);
  const int n = UnknownsForLineCount(lines.size());
  if (n == 0) return Fail(kBadFile, "Nieprawidłowa ilość danych w pliku");

  constexpr int s = sizeof(Extended);
  Blocks blocks{static_cast<Extended**>(alloc_array(2, s, n + 1, n + 2)),
                static_cast<Extended*>(alloc_array(1, s, n + 1))};
  if (!blocks.matrix || !blocks.vector) return Fail(kNoMemory, "Zbyt duży rozmiar tablicy");

  // Every line is tested before anything is solved; a line that is no number
  // counts as 0, one beyond the double range ends the run (IsNumber throws).
  for (size_t k = 0; k < lines.size(); ++k) {
    Extended value;
    TakeNumber(lines[k], value);
    blocks.matrix[k / static_cast<size_t>(n + 1)][k % static_cast<size_t>(n + 1)] = value;
  }

  Extended product = 1.0L;
  std::string line;
  const SolveOutcome outcome =
      SolveSystem(n, blocks.matrix, blocks.vector, product, [&](int unknown, Extended value) {
        line = "x[" + FormatInteger(unknown) + "] = " + FormatNumber(value) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
      });
  if (outcome == SolveOutcome::Singular)
    return Fail(kSingular,
                "Rząd układu nie jest równy liczbie niewiadomych.\nProszę podać inny układ równań.");
  return kSolved;
}

}  // namespace

int main(int argc, char** argv) {
  x87::SetControlWord(x87::kExtendedNearest);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("velmora-solve " VELMORA_VERSION);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  SetDecimalSeparator(SeparatorFromSetting(QLocale::system().decimalPoint().toStdString()));
  try {
    const int status = Solve(argv[1]);
    if (std::fflush(stdout) != 0) return Fail(kBadFile, "Stream write error.");
    return status;
  } catch (const EOverflow& e) {
    return Fail(kOverflow, WithFullStop(e.Message()));
  } catch (const Exception& e) {
    return Fail(kBadFile, WithFullStop(e.Message()));
  }
}
