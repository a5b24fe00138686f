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
#include <new>
#include <string>
#include <string_view>

#include "errors.h"
#include "messages.h"
#include "number_text.h"
#include "solve_file.h"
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

int Fail(int status, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

[[noreturn]] void ThrowOpenError(const std::string& path, int error) {
  std::error_code failed;  // an empty name has no absolute form: shown as given
  const std::filesystem::path full = std::filesystem::absolute(path, failed);
  throw EFOpenError("Cannot open file \"" + (failed ? path : full.string()) + "\". " + std::strerror(error));
}

// The whole file, or an EFOpenError worded as the program words it. A folder
// opens but fails on the first read ("Is a directory").
std::string ReadAll(const std::string& path) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) ThrowOpenError(path, errno);
  std::string bytes;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(f);
  const int error = errno;
  if (f != stdin) std::fclose(f);
  if (failed) ThrowOpenError(path, error);
  return bytes;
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
  // Out of memory anywhere, reading the file included, is the arrays'
  // message and status, never an abort.
  try {
    std::string bytes;
    try {
      bytes = ReadAll(argv[1]);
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
