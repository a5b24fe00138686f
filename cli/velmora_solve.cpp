// velmora-solve: solves the system held in a Velmora data file and prints the
// unknowns, last first, one "x[k] = value" line each.
//
// Exit status: 0 solved; 1 singular; 2 the file cannot be read or has the wrong
// number of lines; 3 floating point overflow (the unknowns delivered before it
// are printed); 4 the arrays cannot be allocated; 64 wrong usage.
#include <unistd.h>

#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "solve_file.h"
#include "solver/data_file.h"
#include "solver/errors.h"
#include "solver/float_env.h"
#include "solver/messages.h"
#include "solver/number_text.h"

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

int Fail(int status, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  UseExtendedPrecision();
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
  // Out of memory anywhere, reading the file included, is the arrays'
  // message and status, never an abort.
  try {
    std::string bytes;
    try {
      const std::string path = argv[1];
      bytes = path == "-" ? ReadWholeFile(STDIN_FILENO, path) : ReadWholeFile(path);
    } catch (const Exception& e) {
      return Fail(kBadFile, WithFullStop(e.Message()));
    }
    const SolveReport report = SolveDataFile(
        bytes, [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); });
    if (std::fflush(stdout) != 0) return Fail(kBadFile, "Stream write error.");
    return report.status == kSolved ? kSolved : Fail(report.status, report.message);
  } catch (const std::bad_alloc&) {
    return Fail(kNoMemory, kNoMemoryMessage);
  }
}
