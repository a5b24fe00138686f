// velmora-solve: solves the system held in a Velmora data file and prints the
// unknowns, last first, one "x[k] = value" line each.
//
// Exit status: 0 solved; 1 singular; 2 the file cannot be read, has the wrong
// number of lines, or (under --strict) has lines that are not numbers; 3
// floating point overflow (the unknowns delivered before it are printed); 4 the
// arrays cannot be allocated; 64 wrong usage. Standard output holds result
// lines only, then the exact answer (--exact) and the accuracy report
// (--check) when asked for; every message goes to standard error.
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QLocale>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exact/exact_report.h"
#include "solve_file.h"
#include "solver/alloc_array.h"
#include "solver/data_file.h"
#include "solver/errors.h"
#include "solver/float_env.h"
#include "solver/messages.h"
#include "solver/number_text.h"

namespace {

// What a run is asked to do.
struct Options {
  std::string file;  // a path, or "-" for standard input
  bool strict = false;
  bool exact = false;
  bool check = false;
};

// The switches, one row each; the parser and the help text are made from
// this table. -h/--help and --version are handled apart, as they end the run.
struct Switch {
  const char* name;  // the long name, without "--"
  const char* help;
  bool Options::*field;
};
constexpr Switch kSwitches[] = {
    {"strict", "refuse a file with lines that are not numbers (status 2)", &Options::strict},
    {"exact", "also print the exact answer: fractions, or the verdict", &Options::exact},
    {"check", "also print each unknown's correct digits and the residual", &Options::check},
};

constexpr const char* kUsageLines =
    "Usage: velmora-solve [OPTION]... FILE\n"
    "       velmora-solve [OPTION]... -      (read the data file from standard input)\n";

constexpr const char* kDescription =
    "Solves the system of n linear equations held in a Velmora data file: one\n"
    "cell text per line, n*(n+1) lines (n = 2..1000), equation by equation, each\n"
    "equation's n coefficients followed by its right-hand side. A line that is not\n"
    "a number counts as 0 and is reported on standard error with its line number.\n"
    "Numbers use the decimal separator of the locale (LC_ALL, LC_NUMERIC, LANG).\n";

constexpr const char* kOutput =
    "Prints one line per unknown, the last unknown first: x[k] = value\n"
    "--exact adds the system solved in exact rational arithmetic from the numbers\n"
    "as written: each unknown as a fraction and a 20-digit decimal, or whether\n"
    "there is no solution or infinitely many (then the general solution), and the\n"
    "determinant up to 100 unknowns. --check adds how many significant digits of\n"
    "each printed unknown are right and the largest residual |Ax - b| of the\n"
    "printed answer, both computed exactly, and a lower bound on the condition\n"
    "number. The reports (in Polish) follow the result lines, each after an empty\n"
    "line, also for a singular system or after an overflow.\n"
    "\n"
    "Exit status: 0 solved, 1 singular system, 2 unreadable file, wrong line\n"
    "count, (--strict) lines that are not numbers, or results that cannot be\n"
    "written, 3 floating point overflow, 4 out of memory, 64 wrong usage.\n";

std::string HelpText() {
  std::string text = std::string(kUsageLines) + "\n" + kDescription + "\nOptions:\n";
  auto option = [&text](const std::string& names, const std::string& help) {
    text += "  " + names + std::string(names.size() < 14 ? 14 - names.size() : 1, ' ') + help + "\n";
  };
  for (const Switch& s : kSwitches) option(std::string("--") + s.name, s.help);
  option("-h, --help", "show this help and exit");
  option("--version", "show the version and exit");
  option("--", "end of the options: the next argument is the file");
  return text + "\n" + kOutput;
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "velmora-solve: %s\n%sTry 'velmora-solve --help' for more information.\n", what.c_str(),
               kUsageLines);
  return kUsageError;
}

// The command line read into Options, or the exit status of a run that ends
// here: after the help or the version (0), or after a usage error (64).
std::variant<Options, int> ParseCommandLine(int argc, char** argv) {
  // Latin-1 maps every byte to one character and back, so a file name that
  // is not valid UTF-8 reaches open() unchanged.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLatin1(argv[i]);

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  for (const Switch& s : kSwitches) parser.addOption(QCommandLineOption(QString::fromLatin1(s.name)));

  if (!parser.parse(arguments)) return UsageError(parser.errorText().toStdString());
  if (parser.isSet(help)) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::puts("velmora-solve " VELMORA_VERSION);
    return 0;
  }
  const QStringList files = parser.positionalArguments();
  if (files.isEmpty()) return UsageError("no data file given");
  if (files.size() > 1) return UsageError("one data file only, " + std::to_string(files.size()) + " given");

  Options options;
  options.file = files.front().toLatin1().toStdString();
  for (const Switch& s : kSwitches) options.*s.field = parser.isSet(QString::fromLatin1(s.name));
  return options;
}

// A line's text as the report quotes it: control bytes, quotes and
// backslashes escaped, cut after about 60 bytes (never inside a UTF-8
// character), so that no line can garble the terminal or flood it.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 60;
  bool cut = false;
  if (text.size() > kShown) {
    size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + (cut ? "\"..." : "\"");
}

// The lines that are not numbers, on standard error: the first ten with
// their line numbers and texts, then how many more there are.
void ReportNotNumbers(const std::string& source, const NotNumbers& lines, bool strict) {
  const char* outcome = strict ? "" : ", counted as 0";
  for (const NotNumbers::Line& line : lines.listed)
    std::fprintf(stderr, "%s:%zu: not a number%s: %s\n", source.c_str(), line.number, outcome,
                 Quoted(line.text).c_str());
  if (const size_t more = lines.count - lines.listed.size(); more > 0)
    std::fprintf(stderr, "%s: %zu more %s%s\n", source.c_str(), more,
                 more == 1 ? "line is not a number" : "lines are not numbers", outcome);
}

// --exact and --check: the reports on the system the file holds, after the
// usual lines, whatever the usual solve made of it; the accuracy report
// judges the very answer printed above it. A file that gave no system
// (unreadable, a wrong line count, refused by --strict, a number beyond the
// double range) gets none.
void PrintExactReports(const SolveReport& report, const Options& options) {
  if ((!options.exact && !options.check) || !report.system) return;
  const ExactReportTexts texts = BuildExactReport(report.system->texts, report.system->answer);
  auto print = [](const ReportBlocks& part) {
    const std::string text = part.Plain();
    std::fputc('\n', stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  if (options.exact) print(texts.exact);
  if (options.check) print(texts.accuracy);
}

// The window's exact part, in a process of its own: the request (the texts
// and the program's answer) on standard input, the stages and the report on
// standard output (exact/exact_report.h). Run only by the window, as
// `velmora-solve --exact-report`.
int ExactReportChild() {
  auto send = [](const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
  };
  try {
    std::string request;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        if (errno == EINTR) continue;
        send(EncodeFailure(std::strerror(errno)));
        return kBadFile;
      }
      request.append(buffer, static_cast<size_t>(got));
    }
    std::optional<ReportRequest> decoded = DecodeReportRequest(request);
    std::string().swap(request);
    if (!decoded) {
      send(EncodeFailure("no report request on standard input"));
      return kUsageError;
    }
    ExactControl control;
    control.stage = [&send](ExactControl::Stage stage) { send(EncodeStage(stage)); };
    send(EncodeReport(BuildExactReport(decoded->texts, decoded->answer, control)));
    return kSolved;
  } catch (const std::bad_alloc&) {
    send(EncodeFailure(kNoMemoryMessage));
    return kNoMemory;
  }
}

int Fail(int status, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  UseExtendedPrecision();
  SetAllocMessageStream(stderr);
  if (argc == 2 && std::strcmp(argv[1], "--exact-report") == 0) return ExactReportChild();
  const std::variant<Options, int> parsed = ParseCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);

  SetDecimalSeparator(SeparatorFromSetting(QLocale::system().decimalPoint().toStdString()));
  const bool fromStdin = options.file == "-";
  const std::string source = fromStdin ? "standard input" : options.file;
  // Out of memory anywhere, reading the file included, is the arrays'
  // message and status, never an abort.
  try {
    std::string bytes;
    try {
      bytes = fromStdin ? ReadWholeFile(STDIN_FILENO, source) : ReadWholeFile(options.file);
    } catch (const Exception& e) {
      return Fail(kBadFile, WithFullStop(e.Message()));
    }
    SolveOptions solveOptions;
    solveOptions.strict = options.strict;
    solveOptions.keepTexts = options.exact || options.check;
    bool reported = false;
    solveOptions.notNumbers = [&](const NotNumbers& lines) {
      ReportNotNumbers(source, lines, options.strict);
      reported = true;
    };
    const SolveReport report = SolveDataFile(
        bytes, [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); }, solveOptions);
    std::string().swap(bytes);  // nothing below needs the file's bytes
    PrintExactReports(report, options);
    if (std::fflush(stdout) != 0) return Fail(kBadFile, "Stream write error.");
    if (report.status == kSolved) return kSolved;
    // After the report, the only refusal left is --strict's: it names the
    // file as the report does.
    if (reported && report.status == kBadFile)
      return Fail(kBadFile, source + ": " + report.message + "; --strict refuses the file");
    return Fail(report.status, report.message);
  } catch (const std::bad_alloc&) {
    return Fail(kNoMemory, kNoMemoryMessage);
  }
}
