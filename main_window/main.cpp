// Velmora: start-up. Reads the command line, builds the application object and
// the main window, runs the event loop and returns 0.
//
//   velmora [FILE]     the window, with FILE loaded as the load command loads
//                      the file chosen in its dialog (same checks, same
//                      messages, shown once the window is up)
//   velmora --help     answered on standard output with status 0, before
//   velmora --version  anything needs a display; no window opens
//
// A command line the program cannot take is status 64, with the complaint on
// standard error and no window. Qt's own options (-platform, -style, ...)
// are taken by the application object as usual.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "application.h"
#include "solver/errors.h"
#include "solver/float_env.h"
#include "tform1.h"

namespace {

constexpr int kUsageError = 64;

constexpr const char* kHelp =
    "Usage: velmora [OPTION]... [FILE]\n"
    "\n"
    "Opens the Velmora window, which solves n linear equations in n unknowns\n"
    "(n = 2..1000) by Gaussian elimination in 80-bit extended precision. FILE,\n"
    "a Velmora data file (one cell text per line, n*(n+1) lines, equation by\n"
    "equation), is loaded into the grid as the grid's menu item \"Wczytaj dane do\n"
    "układu równań\" loads it.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of the options: the next argument is the file\n"
    "\n"
    "Qt's own options, such as -platform and -style, are accepted as well.\n"
    "Numbers use the decimal separator of the locale (LC_ALL, LC_NUMERIC, LANG).\n"
    "Solving from scripts: velmora-solve(1).\n";

struct Parser {
  QCommandLineParser parser;
  QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
  QCommandLineOption version{QStringLiteral("version")};

  Parser() {
    parser.addOption(help);
    parser.addOption(version);
  }
};

int UsageError(const std::string& what) {
  std::fprintf(stderr,
               "velmora: %s\nUsage: velmora [OPTION]... [FILE]\nTry 'velmora --help' for more information.\n",
               what.c_str());
  return kUsageError;
}

std::variant<QString, int> FileToOpen(const QStringList& arguments);

// The command line without Qt's own options (those of QGuiApplication and
// QApplication), which the application object takes itself, each with the
// value it takes, in either form ("-style fusion", "-style=fusion").
QStringList WithoutQtOptions(int argc, char** argv) {
  static const QStringList withValue = {
      "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
      "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "title", "name", "fn", "font",
      "bg", "background", "fg", "foreground", "btn", "button", "visual", "ncols", "cmap", "im", "inputstyle"};
  static const QStringList flags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
                                    "qmljsdebugger"};
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (i == 0 || !argument.startsWith('-') || argument.startsWith(QStringLiteral("--"))) {
      arguments << argument;
      if (argument == QStringLiteral("--")) {
        for (++i; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
      }
      continue;
    }
    const QString name = argument.mid(1).section('=', 0, 0);
    if (flags.contains(name) || (withValue.contains(name) && argument.contains('='))) continue;
    if (withValue.contains(name)) {
      ++i;  // and its value
      continue;
    }
    arguments << argument;
  }
  return arguments;
}

// Step 1, before the application object exists, so with no display needed:
// --help and --version, and a command line the program cannot take (judged
// without Qt's own options, as the application object will see it).
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
  const QStringList arguments = WithoutQtOptions(argc, argv);
  Parser p;
  p.parser.parse(arguments);
  if (p.parser.isSet(p.help)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (p.parser.isSet(p.version)) {
    std::puts("velmora " VELMORA_VERSION);
    return 0;
  }
  const std::variant<QString, int> file = FileToOpen(arguments);
  if (const int* status = std::get_if<int>(&file)) return *status;
  return std::nullopt;
}

// Step 2, on what the application object left of the command line once it
// took Qt's own options: the file to open (empty for none), or the status
// of a usage error.
std::variant<QString, int> FileToOpen(const QStringList& arguments) {
  Parser p;
  if (!p.parser.parse(arguments)) return UsageError(p.parser.errorText().toStdString());
  const QStringList files = p.parser.positionalArguments();
  if (files.size() > 1) return UsageError("one data file only, " + std::to_string(files.size()) + " given");
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace

int main(int argc, char** argv) {
  UseExtendedPrecision();
  if (const std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;
  TApplication app(argc, argv);
  const std::variant<QString, int> file = FileToOpen(QApplication::arguments());
  if (const int* status = std::get_if<int>(&file)) return *status;
  try {
    Form1 = new TForm1;
    Form1->show();
    if (const QString& path = std::get<QString>(file); !path.isEmpty()) Form1->OpenDataFileAtStart(path);
    app.exec();
  } catch (const Exception& e) {
    TApplication::ShowException(WithFullStop(e.Message()));
  } catch (...) {
    // Anything else stands in as an error with an empty message.
    TApplication::ShowException(std::string());
  }
  delete Form1;
  return 0;
}
