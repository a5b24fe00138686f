// The Compute, data-file, result-file and clipboard commands, driven through
// the real main window. Dialogs and message boxes are answered while they are
// open, as a user would answer them.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "command_support.h"
#include "modal_answers.h"
#include "solver/data_file.h"
#include "solver/errors.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

// Pending answers die with the test that made them, so none can answer a
// later test's dialog.
QObject* g_answers = nullptr;

void AcceptNextMessage(SeenModal& seen) { AcceptNextMessage(seen, g_answers); }

void AnswerFileDialog(const QString& path, QString* offered = nullptr, const QString& typed = QString()) {
  AnswerFileDialog(path, g_answers, offered, typed);
}

// Runs `action` with the permissions of an ordinary user: as root, the
// effective user becomes nobody for the call, so file permissions apply.
template <typename Action>
void AsOrdinaryUser(Action action) {
  const bool root = geteuid() == 0;
  if (root) QVERIFY(seteuid(65534) == 0);
  action();
  if (root) QVERIFY(seteuid(0) == 0);
}

// A small tmpfs (256 KB) mounted at `at` while it lives, when the test may
// mount one (root); Mounted() says whether it is.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& at) : at_(QFile::encodeName(at)) {
    if (geteuid() != 0 || mount("tmpfs", at_.constData(), "tmpfs", 0, "size=256k") != 0) at_.clear();
  }
  ~SmallDisk() {
    if (!at_.isEmpty()) umount2(at_.constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return !at_.isEmpty(); }

 private:
  QByteArray at_;
};

// Fills the disk that holds `folder` up, through a file there, until nothing
// more fits.
void FillDisk(const QString& folder) {
  QFile filler(folder + "/filler");
  QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray block(4096, 'f');
  while (filler.write(block) == block.size()) {
  }
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

  TForm1* form = nullptr;
  std::unique_ptr<QTemporaryDir> folder;  // a fresh one for every test

  QString Path(const char* name) const { return folder->filePath(QString::fromUtf8(name)); }
  QString FolderPath() const { return folder->path(); }

  // Sets n and fills the live area row by row from `cells`.
  void Fill(int n, const QList<QByteArray>& cells) {
    form->ScrollBar1->setValue(n);
    int k = 0;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + 1; ++c) form->StringGrid1->SetCell(c, r, cells.value(k++));
  }

  QByteArray LiveCells() const {
    QByteArray out;
    const int n = form->Unknowns();
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n + 1; ++c) out += form->StringGrid1->Cell(c, r) + '|';
    return out;
  }

  QString Results() const { return form->Memo1->toPlainText(); }

  // Loads `bytes` through the load command and returns the message shown, if any.
  SeenModal Load(const QByteArray& bytes) {
    WriteFile(Path("load.txt"), bytes);
    SeenModal seen;
    AnswerFileDialog(Path("load.txt"));
    AcceptNextMessage(seen);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    return seen;
  }

 private slots:
  void init() {
    g_answers = new QObject;
    folder = std::make_unique<QTemporaryDir>();
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void cleanup() {
    delete g_answers;
    g_answers = nullptr;
    delete form;
    form = nullptr;
    folder.reset();
  }

  void computeListsUnknownsLastFirst_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<QByteArray>>("cells");
    QTest::addColumn<QString>("results");
    QTest::newRow("two unknowns") << 2 << QList<QByteArray>{"2", "1", "5", "1", "-1", "1"}
                                  << "x[2] = 1\nx[1] = 2";
    QTest::newRow("about example") << 3
                                   << QList<QByteArray>{"3", "4", "5", "10", "4", "-2", "1", "0", "1", "0", "1", "5"}
                                   << "x[3] = 11.25\nx[2] = -6.875\nx[1] = -6.25";
    QTest::newRow("spaces and fractions") << 2 << QList<QByteArray>{" 0.5 ", "0", "1", "0", "4", ".5"}
                                          << "x[2] = 0.125\nx[1] = 2";
  }
  void computeListsUnknownsLastFirst() {
    QFETCH(int, n);
    QFETCH(QList<QByteArray>, cells);
    QFETCH(QString, results);
    Fill(n, cells);
    form->Button1Click(nullptr);
    QCOMPARE(Results(), results);
    // A second press lists the same lines again, not twice as many.
    form->Button1Click(nullptr);
    QCOMPARE(Results(), results);
  }

  void cellsThatAreNoNumberBecomeZero() {
    Fill(2, {"2", "abc", "4", "", "1", "1"});
    form->Button1Click(nullptr);
    QCOMPARE(LiveCells(), QByteArray("2|0|4|0|1|1|"));
    QCOMPARE(Results(), QString("x[2] = 1\nx[1] = 2"));
  }

  void singularSystemShowsTheRankMessage() {
    Fill(2, {"1", "2", "3", "2", "4", "6"});
    form->Memo1->setPlainText("old");
    SeenModal seen;
    AcceptNextMessage(seen);
    form->Button1Click(nullptr);
    QCOMPARE(seen.text, QString::fromUtf8("Rząd układu nie jest równy liczbie niewiadomych.\n"
                                          "Proszę podać inny układ równań."));
    QCOMPARE(seen.caption, QString("Informacja"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(Results(), QString());
  }

  void emptyGridBecomesZerosAndIsSingular() {
    SeenModal seen;
    AcceptNextMessage(seen);
    form->Button1Click(nullptr);
    QCOMPARE(seen.caption, QString("Informacja"));
    QCOMPARE(LiveCells(), QByteArray("0|0|0|0|0|0|"));
  }

  void overflowCellEndsTheCommandInReadingOrder() {
    // Column by column: (1,1) is rewritten, (1,2) overflows, (2,1) is not reached.
    Fill(2, {"abc", "xyz", "1", "1e400", "1", "1"});
    form->Memo1->setPlainText("old");
    QVERIFY_THROWS_EXCEPTION(EOverflow, form->Button1Click(nullptr));
    QCOMPARE(LiveCells(), QByteArray("0|xyz|1|1e400|1|1|"));
    QCOMPARE(Results(), QString());
  }

  void loadAcceptsEveryLineEndForm_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    QTest::newRow("LF") << QByteArray("1\n2\n3\n4\n5\n6\n");
    QTest::newRow("CR") << QByteArray("1\r2\r3\r4\r5\r6\r");
    QTest::newRow("no last end") << QByteArray("1\n2\n3\n4\n5\n6");
    QTest::newRow("byte 0 ends the data") << QByteArray("1\n2\n3\n4\n5\n6\n\0" "7\n8\n", 14);
  }
  void loadAcceptsEveryLineEndForm() {
    QFETCH(QByteArray, bytes);
    form->ScrollBar1->setValue(5);
    form->Memo1->setPlainText("x[1] = 1");
    const SeenModal seen = Load(bytes);
    QCOMPARE(seen.windows, 0);
    QCOMPARE(form->Unknowns(), 2);
    QCOMPARE(form->ScrollBar1->value(), 2);
    QCOMPARE(LiveCells(), QByteArray("1|2|3|4|5|6|"));
    QCOMPARE(Results(), QString("x[1] = 1"));  // a load leaves the results alone
  }

  void loadTakesLinesAsTheyStand() {
    // Spaces stay; letters and a byte-order mark make a line no number.
    Load("\xef\xbb\xbf" "1\n 2.5 \nabc\n4\n\n6\n");
    QCOMPARE(LiveCells(), QByteArray("0| 2.5 |0|4|0|6|"));
    // Loading for the n already set gives the same state.
    Load("\xef\xbb\xbf" "1\n 2.5 \nabc\n4\n\n6\n");
    QCOMPARE(form->Unknowns(), 2);
    QCOMPARE(LiveCells(), QByteArray("0| 2.5 |0|4|0|6|"));
  }

  void loadWithAWrongLineCountChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("2 lines") << QByteArray("1\n2\n");
    QTest::newRow("7 lines") << QByteArray("1\n2\n3\n4\n5\n6\n7\n");
    QTest::newRow("6 lines and an empty one") << QByteArray("1\n2\n3\n4\n5\n6\n\n");
    QTest::newRow("only byte 0") << QByteArray(16, '\0');
  }
  void loadWithAWrongLineCountChangesNothing() {
    QFETCH(QByteArray, bytes);
    Fill(3, {"a", "b"});
    const QByteArray before = LiveCells();
    const SeenModal seen = Load(bytes);
    QCOMPARE(seen.text, QString::fromUtf8("Nieprawidłowa ilość danych w pliku"));
    QCOMPARE(seen.caption, QString("Informacja"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(form->ScrollBar1->value(), 3);
    QCOMPARE(LiveCells(), before);
  }

  void loadWithANumberBeyondTheDoubleRangeChangesNothing() {
    Fill(3, {"a", "b"});
    const QByteArray before = LiveCells();
    WriteFile(Path("big.txt"), "1\n2\n3\n4\n5\n1e400\n");
    AnswerFileDialog(Path("big.txt"));
    QVERIFY_THROWS_EXCEPTION(EOverflow, form->Wczytajdanedoukadurwna1Click(nullptr));
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(LiveCells(), before);
  }

  void loadOfAFileThatCannotBeOpened() {
    const QString missing = Path("missing.txt");
    AnswerFileDialog(missing);
    try {
      form->Wczytajdanedoukadurwna1Click(nullptr);
      QFAIL("no error");
    } catch (const EFOpenError& e) {
      QCOMPARE(QString::fromStdString(e.Message()),
               "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // A folder cannot be picked in the dialog, but can be typed elsewhere.
    try {
      ReadWholeFile(FolderPath().toStdString());
      QFAIL("no error");
    } catch (const EFOpenError& e) {
      QCOMPARE(QString::fromStdString(e.Message()), "Cannot open file \"" + FolderPath() + "\". Is a directory");
    }
    // A named pipe nobody writes to is refused at once (opening it to read
    // used to wait for a writer forever).
    const QString pipe = Path("pipe.txt");
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    AnswerFileDialog(pipe);
    try {
      form->Wczytajdanedoukadurwna1Click(nullptr);
      QFAIL("no error");
    } catch (const EFOpenError& e) {
      QCOMPARE(QString::fromStdString(e.Message()), "Cannot open file \"" + pipe + "\". Not a regular file");
    }
  }

  void filesWithoutPermissionAreReportedAndKept() {
    // A folder everyone may enter, holding a file nobody may read and a
    // read-only subfolder.
    QVERIFY(chmod(QFile::encodeName(FolderPath()).constData(), 0755) == 0);
    WriteFile(Path("secret.txt"), "1\n2\n3\n4\n5\n6\n");
    QVERIFY(chmod(QFile::encodeName(Path("secret.txt")).constData(), 0) == 0);
    QVERIFY(QDir(FolderPath()).mkdir("locked"));
    WriteFile(Path("locked/data.txt"), "old");
    QVERIFY(chmod(QFile::encodeName(Path("locked")).constData(), 0555) == 0);
    QVERIFY(chmod(QFile::encodeName(Path("locked/data.txt")).constData(), 0444) == 0);
    Fill(2, {"1", "2", "3", "4", "5", "6"});

    QString openError, createError;
    AsOrdinaryUser([&] {
      AnswerFileDialog(Path("secret.txt"));
      try {
        form->Wczytajdanedoukadurwna1Click(nullptr);
      } catch (const EFOpenError& e) {
        openError = QString::fromStdString(e.Message());
      }
      AnswerFileDialog(Path("locked/data.txt"));
      try {
        form->Zapiszdaneukadurwna1Click(nullptr);
      } catch (const EFCreateError& e) {
        createError = QString::fromStdString(e.Message());
      }
    });
    QCOMPARE(openError, "Cannot open file \"" + Path("secret.txt") + "\". Permission denied");
    QVERIFY2(createError.startsWith("Cannot create file \"" + Path("locked/data.txt") + "\". "), qPrintable(createError));
    QCOMPARE(ReadFile(Path("locked/data.txt")), QByteArray("old"));
    QCOMPARE(QDir(Path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"data.txt"});
    QCOMPARE(LiveCells(), QByteArray("1|2|3|4|5|6|"));
    chmod(QFile::encodeName(Path("locked")).constData(), 0755);
  }

  void hugeFilesThatDoNotFitChangeNothing() {
    Fill(3, {"a", "b"});
    const QByteArray before = LiveCells();
    // 1,001,000 lines, the last one beyond the double range.
    QByteArray full;
    full.reserve(3 * 1001000);
    for (int k = 0; k < 1000999; ++k) full += "7\r\n";
    full += "1e400\r\n";
    WriteFile(Path("full.txt"), full);
    AnswerFileDialog(Path("full.txt"));
    QVERIFY_THROWS_EXCEPTION(EOverflow, form->Wczytajdanedoukadurwna1Click(nullptr));
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(LiveCells(), before);
    // One line of 100 MB is one line: the wrong count.
    const SeenModal seen = Load(QByteArray(100 << 20, '5'));
    QCOMPARE(seen.text, QString::fromUtf8("Nieprawidłowa ilość danych w pliku"));
    QCOMPARE(LiveCells(), before);
  }

  // A file that does not fit in memory says so and names the file (not the
  // arrays' "Zbyt duży rozmiar tablicy", about arrays the user never asked
  // for), from the menu item as the user chooses it, and changes nothing. The
  // memory runs out through an address-space limit set while the dialog is
  // answered.
  void outOfMemoryIsTheProgramsOwnMessage() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory does not fit under an address-space limit");
#endif
    Fill(3, {"1", "2"});
    form->Memo1->setPlainText("x[1] = 1");
    const QByteArray before = LiveCells();
    WriteFile(Path("big.txt"), QByteArray(96 << 20, '7'));
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    WhenModalOpens<QFileDialog>(
        [this, saved](QFileDialog* dialog) {
          dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Path("big.txt"));
          QFile status("/proc/self/status");
          QVERIFY(status.open(QIODevice::ReadOnly));
          const QByteArray text = status.readAll();
          const qsizetype at = text.indexOf("VmSize:");
          const rlim_t used = text.mid(at + 7).trimmed().split(' ').front().toULongLong() * 1024;
          rlimit tight{used + (32 << 20), saved.rlim_max};
          QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
          static_cast<QDialog*>(dialog)->accept();
        },
        g_answers);
    SeenModal seen;
    AcceptNextMessage(seen);
    form->Wczytajdanedoukadurwna1->trigger();
    setrlimit(RLIMIT_AS, &saved);
    QCOMPARE(seen.text, QString::fromUtf8("Plik „%1” jest za duży, by go wczytać: zabrakło pamięci.")
                            .arg(Path("big.txt")));
    QCOMPARE(seen.caption, QString::fromUtf8("Błąd"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(form->Unknowns(), 3);
    QCOMPARE(LiveCells(), before);
    QCOMPARE(Results(), QString("x[1] = 1"));
  }

  void cancelledDialogChangesNothing() {
    Fill(2, {"1", "2", "3", "4", "5", "6"});
    AnswerFileDialog(QString());
    form->Wczytajdanedoukadurwna1Click(nullptr);
    AnswerFileDialog(QString());
    form->Zapiszdaneukadurwna1Click(nullptr);
    QCOMPARE(LiveCells(), QByteArray("1|2|3|4|5|6|"));
    QVERIFY(QDir(FolderPath()).isEmpty());
  }

  void cancelKeepsTheLastConfirmedName() {
    QString offered = "unset";
    AnswerFileDialog(QString(), &offered);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(offered, QString());  // nothing confirmed yet: no name offered
    AnswerFileDialog(QString(), &offered);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(offered, QString());

    Load("1\n2\n3\n4\n5\n6\n");
    // Typing another name, then cancelling, changes nothing.
    AnswerFileDialog(QString(), &offered, Path("other.txt"));
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(offered, Path("load.txt"));
    AnswerFileDialog(QString(), &offered);
    form->Wczytajdanedoukadurwna1Click(nullptr);
    QCOMPARE(offered, Path("load.txt"));
  }

  void saveThenLoadGivesTheSameCells() {
    Fill(2, {"1", " 2,5", "", "x", "-0", "6"});
    AnswerFileDialog(Path("data.txt"));
    form->Zapiszdaneukadurwna1Click(nullptr);
    QCOMPARE(ReadFile(Path("data.txt")), QByteArray("1\r\n 2,5\r\n\r\nx\r\n-0\r\n6\r\n"));
    form->ScrollBar1->setValue(4);
    Load(ReadFile(Path("data.txt")));
    QCOMPARE(form->Unknowns(), 2);
    QCOMPARE(LiveCells(), QByteArray("1|0|0|0|-0|6|"));
    // The save dialog offers the name last confirmed, for either save command.
    QString offered;
    AnswerFileDialog(QString(), &offered);
    form->Zapiszwynik1Click(nullptr);
    QCOMPARE(offered, Path("data.txt"));
  }

  void saveReplacesAnExistingFileWholly() {
    WriteFile(Path("data.txt"), QByteArray(10000, 'z'));
    Fill(2, {"1", "2", "3", "4", "5", "6"});
    AnswerFileDialog(Path("data.txt"));
    form->Zapiszdaneukadurwna1Click(nullptr);
    QCOMPARE(ReadFile(Path("data.txt")), QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"));
  }

  // A save that cannot complete leaves the old file byte for byte and no
  // temporary file, and says so, at every size: below Qt's 16 KB write buffer
  // (where the whole text used to wait for the rename and its failure went
  // unseen) and above it. The disk is a real full tmpfs when the test may
  // mount one (root), and a file-size limit otherwise. An empty result list
  // needs no room and is saved.
  void saveOntoAFullDiskKeepsTheOldFile_data() {
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QString>("command");  // "data" or "results"
    QTest::addColumn<int>("cellBytes");    // each of the 6 cells' length (data), 0 for the empty list (results)
    for (const bool tmpfs : {true, false}) {
      const char* disk = tmpfs ? "full tmpfs" : "file-size limit";
      QTest::addRow("%s, data, 18 bytes", disk) << tmpfs << "data" << 1;
      QTest::addRow("%s, data, 6 KB", disk) << tmpfs << "data" << 1000;
      QTest::addRow("%s, data, 40 KB", disk) << tmpfs << "data" << 6700;
      QTest::addRow("%s, results, 20 bytes", disk) << tmpfs << "results" << 1;
      QTest::addRow("%s, results, empty list", disk) << tmpfs << "results" << 0;
    }
  }
  void saveOntoAFullDiskKeepsTheOldFile() {
    QFETCH(bool, tmpfs);
    QFETCH(QString, command);
    QFETCH(int, cellBytes);
    const QString disk = folder->filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    std::optional<SmallDisk> small;
    if (tmpfs && !small.emplace(disk).Mounted()) QSKIP("mounting a tmpfs needs root");
    const QString target = disk + "/old.txt";
    const QByteArray old = "0123456789";
    WriteFile(target, old);
    if (command == "data") {
      Fill(2, QList<QByteArray>(6, QByteArray(cellBytes, '7')));
    } else if (cellBytes > 0) {
      Fill(2, {"2", "1", "5", "1", "-1", "1"});
      form->Button1Click(nullptr);
    }

    // The disk fills up: nothing more fits in it, or in any file.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    if (tmpfs) {
      FillDisk(disk);
    } else {
      rlimit none{0, saved.rlim_max};
      setrlimit(RLIMIT_FSIZE, &none);
    }
    const QStringList files = QDir(disk).entryList(QDir::Files | QDir::Hidden);

    AnswerFileDialog(target);
    // The results replace the old file only on the user's word.
    WhenModalOpens<QMessageBox>(
        [](QMessageBox* box) {
          for (QAbstractButton* button : box->buttons())
            if (button->text() == QString::fromUtf8("Zastąp")) button->click();
        },
        g_answers);
    QString error;
    try {
      if (command == "data")
        form->Zapiszdaneukadurwna1Click(nullptr);
      else
        form->Zapiszwynik1Click(nullptr);
    } catch (const EWriteError& e) {
      error = QString::fromStdString(WithFullStop(e.Message()));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    if (cellBytes == 0) {
      QCOMPARE(error, QString());
      QCOMPARE(ReadFile(target), QByteArray());
    } else {
      QCOMPARE(error, QString("Stream write error."));
      QCOMPARE(ReadFile(target), old);
    }
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), files);
  }

  // A folder the user may not write, holding a file the user may: the save
  // writes the file in place, keeping its inode (a hard link shows the new
  // contents), group and mode, both shorter and longer than before. On a full
  // disk it says so and the old contents stay. (The save failed with "Cannot
  // create file", although the file itself was writable.)
  void saveInPlaceWhereNoNewFileCanBeMade_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("oldBytes");
    QTest::newRow("longer than before") << false << 3;
    QTest::newRow("shorter than before") << false << 5000;
    QTest::newRow("full tmpfs") << true << 3;
  }
  void saveInPlaceWhereNoNewFileCanBeMade() {
    QFETCH(bool, fullDisk);
    QFETCH(int, oldBytes);
    QString place = FolderPath();
    std::optional<SmallDisk> small;
    if (fullDisk) {
      place = Path("disk");
      QVERIFY(QDir().mkpath(place));
      if (!small.emplace(place).Mounted()) QSKIP("mounting a tmpfs needs root");
    }
    QVERIFY(chmod(QFile::encodeName(FolderPath()).constData(), 0755) == 0);
    QVERIFY(chmod(QFile::encodeName(place).constData(), 0755) == 0);
    QVERIFY(QDir(place).mkdir("locked"));
    const QString target = place + "/locked/data.txt";
    const QByteArray old(oldBytes, 'o');
    WriteFile(target, old);
    QVERIFY(link(QFile::encodeName(target).constData(), QFile::encodeName(place + "/locked/alias.txt").constData()) ==
            0);
    QVERIFY(chmod(QFile::encodeName(target).constData(), 0646) == 0);
    QVERIFY(chown(QFile::encodeName(target).constData(), 0, 4) == 0 || geteuid() != 0);
    QVERIFY(chmod(QFile::encodeName(place + "/locked").constData(), 0555) == 0);
    struct stat before {};
    QVERIFY(stat(QFile::encodeName(target).constData(), &before) == 0);
    if (fullDisk) FillDisk(place);
    // On the full disk, more than the old file's one page: room it lacks.
    if (fullDisk)
      Fill(2, QList<QByteArray>(6, QByteArray(1000, '7')));
    else
      Fill(2, {"1", "2", "3", "4", "5", "6"});

    QString error;
    AsOrdinaryUser([&] {
      AnswerFileDialog(target);
      try {
        form->Zapiszdaneukadurwna1Click(nullptr);
      } catch (const Exception& e) {
        error = QString::fromStdString(WithFullStop(e.Message()));
      }
    });
    chmod(QFile::encodeName(place + "/locked").constData(), 0755);
    struct stat after {};
    QVERIFY(stat(QFile::encodeName(target).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(QDir(place + "/locked").entryList(QDir::Files | QDir::Hidden), (QStringList{"alias.txt", "data.txt"}));
    if (fullDisk) {
      QCOMPARE(error, QString("Stream write error."));
      QCOMPARE(ReadFile(target), old);
    } else {
      QCOMPARE(error, QString());
      QCOMPARE(ReadFile(target), QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"));
      QCOMPARE(ReadFile(place + "/locked/alias.txt"), ReadFile(target));
    }
  }

  void saveIntoAMissingFolderCannotCreate() {
    const QString target = Path("no-such-folder/data.txt");
    AnswerFileDialog(target);
    try {
      form->Zapiszdaneukadurwna1Click(nullptr);
      QFAIL("no error");
    } catch (const EFCreateError& e) {
      QVERIFY2(QString::fromStdString(e.Message()).startsWith("Cannot create file \"" + target + "\". "),
               e.what());
    }
  }

  // A name typed without a dot opens the file of that name when there is one;
  // ".txt" is added only when there is none. (The dialog added it to every
  // such name: the file itself could not be opened, and a file of that name
  // with ".txt" was loaded instead without a word.)
  void openTakesTheNameAsTyped() {
    WriteFile(Path("noextdata"), "1\n2\n3\n4\n5\n6\n");
    WriteFile(Path("noextdata.txt"), "6\n5\n4\n3\n2\n1\n");
    WriteFile(Path("onlytxt.txt"), "7\n7\n7\n7\n7\n7\n");
    AnswerFileDialog(Path("noextdata"));
    form->Wczytajdanedoukadurwna1->trigger();
    QCOMPARE(LiveCells(), QByteArray("1|2|3|4|5|6|"));
    AnswerFileDialog(Path("onlytxt"));
    form->Wczytajdanedoukadurwna1->trigger();
    QCOMPARE(LiveCells(), QByteArray("7|7|7|7|7|7|"));
  }

  // "Zapisz wynik" offers the name last saved, often the system's own data
  // file. Return there, as the user presses it, asks before the results
  // replace the file, naming it; Return again (Anuluj) keeps it, and only
  // "Zastąp" replaces it. (Return replaced the equations with the results.)
  void resultsReplaceAFileOnlyWhenTheUserSaysSo() {
    Fill(2, {"2", "1", "5", "1", "-1", "1"});
    AnswerFileDialog(Path("sd1.txt"));
    form->Zapiszdaneukadurwna1->trigger();
    const QByteArray equations = ReadFile(Path("sd1.txt"));
    form->Button1Click(nullptr);
    for (const bool replace : {false, true}) {
      QString offered;
      WhenModalOpens<QFileDialog>(
          [&offered](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            offered = dialog->directory().filePath(name->text());
            QTest::keyClick(name, Qt::Key_Return);
          },
          g_answers);
      QString asked;
      WhenModalOpens<QMessageBox>(
          [&asked, replace](QMessageBox* box) {
            asked = box->text();
            if (!replace) {
              QTest::keyClick(box, Qt::Key_Return);
              return;
            }
            for (QAbstractButton* button : box->buttons())
              if (button->text() == QString::fromUtf8("Zastąp")) QTest::mouseClick(button, Qt::LeftButton);
          },
          g_answers);
      form->Zapiszwynik1->trigger();
      QCOMPARE(offered, Path("sd1.txt"));
      QCOMPARE(asked, QString::fromUtf8("Plik „%1” już istnieje.\nCzy zastąpić go wynikami?").arg(Path("sd1.txt")));
      QCOMPARE(ReadFile(Path("sd1.txt")), replace ? QByteArray("x[2] = 1\r\nx[1] = 2\r\n") : equations);
    }
  }

  // Both dialogs open in the folder of the file last loaded or saved, however
  // it was loaded or saved. (They opened where the program was started.)
  void dialogsOpenWhereTheLastFileWas() {
    QVERIFY(QDir().mkpath(Path("first")) && QDir().mkpath(Path("second")));
    WriteFile(Path("first/sys.txt"), "1\n2\n3\n4\n5\n6\n");
    form->OpenDataFileAtStart(Path("first/sys.txt"));
    QTRY_COMPARE(LiveCells(), QByteArray("1|2|3|4|5|6|"));
    auto folderOf = [](QAction* command) {
      QString folderSeen;
      WhenModalOpens<QFileDialog>(
          [&folderSeen](QFileDialog* dialog) {
            folderSeen = dialog->directory().absolutePath();
            dialog->reject();
          },
          g_answers);
      command->trigger();
      return folderSeen;
    };
    QCOMPARE(folderOf(form->Zapiszdaneukadurwna1), Path("first"));
    AnswerFileDialog(Path("second/copy.txt"));
    form->Zapiszdaneukadurwna1->trigger();
    QCOMPARE(folderOf(form->Wczytajdanedoukadurwna1), Path("second"));
    QCOMPARE(folderOf(form->Zapiszwynik1), Path("second"));
  }

  void resultsGoToFileAndClipboardWithCrLf() {
    AnswerFileDialog(Path("empty.txt"));
    form->Zapiszwynik1Click(nullptr);
    QCOMPARE(ReadFile(Path("empty.txt")), QByteArray());

    Fill(2, {"2", "1", "5", "1", "-1", "1"});
    form->Button1Click(nullptr);
    AnswerFileDialog(Path("results.txt"));
    form->Zapiszwynik1Click(nullptr);
    QCOMPARE(ReadFile(Path("results.txt")), QByteArray("x[2] = 1\r\nx[1] = 2\r\n"));

    form->Doschowka1Click(nullptr);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("x[2] = 1\r\nx[1] = 2\r\n"));
    QCOMPARE(form->Memo1->textCursor().selectedText().size(), Results().size());
  }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
