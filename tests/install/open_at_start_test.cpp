// `velmora FILE`: the window loads FILE through its load command once the
// event loop runs, with that command's checks and messages, and not before:
// a message must come over a shown window, never ahead of it.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "modal_answers.h"
#include "string_grid.h"
#include "tform1.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// The live cells, row by row, each followed by '|'.
QByteArray LiveCells(TForm1* form) {
  QByteArray out;
  const int n = form->Unknowns();
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n + 1; ++c) out += form->StringGrid1->Cell(c, r) + '|';
  return out;
}

}  // namespace

class OpenAtStartTest : public QObject {
  Q_OBJECT

 private slots:
  void loadsOnceTheWindowRuns_data() {
    QTest::addColumn<QByteArray>("bytes");  // the file's bytes; "-" for no file at all
    QTest::addColumn<int>("unknowns");
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QString>("message");  // "%1" stands for the file's path
    QTest::addColumn<QString>("caption");

    // The About window's example; the letters become "0" as on any load.
    QTest::newRow("system loads") << QByteArray("3\r\n4\r\n5\r\n10\r\n4\r\n-2\r\n1\r\n0\r\n1\r\nabc\r\n1\r\n5\r\n") << 3
                                  << QByteArray("3|4|5|10|4|-2|1|0|1|0|1|5|") << QString() << QString();
    QTest::newRow("wrong line count keeps the grid")
        << QByteArray("1\n2\n") << 2 << QByteArray("||||||") << QString::fromUtf8("Nieprawidłowa ilość danych w pliku")
        << QStringLiteral("Informacja");
    QTest::newRow("missing file is the load's open error")
        << QByteArray("-") << 2 << QByteArray("||||||")
        << QStringLiteral("Cannot open file \"%1\". No such file or directory.") << QStringLiteral("Velmora");
  }

  void loadsOnceTheWindowRuns() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, unknowns);
    QFETCH(QByteArray, cells);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("system.txt"));
    if (bytes != "-") WriteFile(path, bytes);

    auto form = std::make_unique<TForm1>();
    form->show();
    QObject answers;
    SeenModal seen;
    AnswerNextModal(seen, &answers);

    form->OpenDataFileAtStart(path);
    // Nothing happens until the event loop runs.
    QCOMPARE(form->Unknowns(), 2);
    QCOMPARE(seen.windows, 0);

    if (message.isEmpty()) {
      QTRY_COMPARE(form->Unknowns(), unknowns);
      QCOMPARE(seen.windows, 0);  // a message box would have held the load until answered
    } else {
      QTRY_COMPARE(seen.windows, 1);
      QCOMPARE(seen.kind, QStringLiteral("message"));
      QCOMPARE(seen.text, message.contains(QLatin1String("%1")) ? message.arg(path) : message);
      QCOMPARE(seen.caption, caption);
      QCOMPARE(form->Unknowns(), unknowns);
    }
    QCOMPARE(LiveCells(form.get()), cells);
  }
};

QTEST_MAIN(OpenAtStartTest)
#include "open_at_start_test.moc"
