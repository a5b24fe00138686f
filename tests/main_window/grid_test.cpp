// The coefficient grid on its own: the sparse cell store, the model the view
// reads, sizing with the current cell, and the keyboard and mouse rules that
// the window relies on (Tab wrapping, the first key without a current cell,
// the editor writing back to its own cell).
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <map>
#include <string>

#include "cell_store.h"
#include "qt_keys.h"
#include "string_grid.h"

namespace {

// The open cell editor, if any.
QLineEdit* Editor(TStringGrid* grid) { return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())); }

QPoint CellCentre(TStringGrid* grid, int col, int row) {
  return grid->visualRect(grid->model()->index(row - 1, col - 1)).center();
}

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;
  TStringGrid* grid = nullptr;
  QPushButton* other = nullptr;  // somewhere for the focus to go

  // A grid for n unknowns, labelled, with the focus and (1, 1) current.
  void Size(int n) {
    grid->SetColCount(n + 2);
    grid->SetRowCount(n + 1);
    for (int i = 1; i <= n; ++i) {
      grid->SetCell(i, 0, "x(" + QByteArray::number(i) + ")");
      grid->SetCell(0, i, "(" + QByteArray::number(i) + ")");
    }
    grid->SetCell(n + 1, 0, "=");
  }

 private slots:
  void init() {
    window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    grid = new TStringGrid(window);
    other = new QPushButton("other", window);
    layout->addWidget(grid);
    layout->addWidget(other);
    window->resize(400, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    grid->setFocus();
    QTRY_COMPARE(Focus(), grid);
  }
  void cleanup() {
    delete window;
    window = nullptr;
  }

  // The store against a plain map, over a long run of writes, overwrites,
  // removals, runs of cells written in one pass and row clears, short texts
  // and long ones (which live outside the entry) mixed, in no particular
  // column order.
  void storeMatchesPlainMap() {
    CellStore store;
    std::map<std::pair<int, int>, std::string> reference;
    QRandomGenerator random(20240607);
    const std::string texts[] = {"", "0", "-1.5", "12345678901", "123456789012", "a much longer text than fits inline",
                                 "x(1000)"};
    for (int step = 0; step < 20000; ++step) {
      const int row = random.bounded(12);
      const int col = random.bounded(40);
      if (random.bounded(50) == 0) {
        store.ClearRow(row);
        std::erase_if(reference, [row](const auto& e) { return e.first.first == row; });
        continue;
      }
      if (random.bounded(20) == 0) {
        // A run of cells in one pass; it tells each text that changes.
        const int first = random.bounded(40);
        std::vector<std::string_view> run(static_cast<size_t>(random.bounded(8)));
        for (auto& t : run) t = texts[random.bounded(static_cast<int>(std::size(texts)))];
        std::map<int, std::string> told;
        store.SetRow(row, first, run, [&](int c, std::string_view before) { told[c] = std::string(before); });
        std::map<int, std::string> changed;
        for (size_t k = 0; k < run.size(); ++k) {
          const int c = first + static_cast<int>(k);
          const auto it = reference.find({row, c});
          const std::string before = it == reference.end() ? std::string() : it->second;
          if (before != run[k]) changed[c] = before;
          if (run[k].empty())
            reference.erase({row, c});
          else
            reference[{row, c}] = std::string(run[k]);
        }
        QCOMPARE(told, changed);
        continue;
      }
      const std::string& text = texts[random.bounded(static_cast<int>(std::size(texts)))];
      store.Set(col, row, text);
      if (text.empty())
        reference.erase({row, col});
      else
        reference[{row, col}] = text;
    }
    QCOMPARE(store.Count(), reference.size());
    for (int row = 0; row < 13; ++row)
      for (int col = 0; col < 41; ++col) {
        const auto it = reference.find({row, col});
        QCOMPARE(std::string(store.Text(col, row)), it == reference.end() ? std::string() : it->second);
      }
  }

  // Writing a text over itself (a view into its own entry) keeps it.
  void storeSetsATextFromItsOwnBytes() {
    CellStore store;
    for (const std::string text : {"short", "a text long enough for the heap"}) {
      store.Set(3, 2, text);
      store.Set(3, 2, store.Text(3, 2));
      QCOMPARE(std::string(store.Text(3, 2)), text);
    }
  }

  // Shrinking hides texts without losing them; growing back shows them as
  // they were, in the view's data as well as through Cell().
  void textsOutsideTheSizeStayStored() {
    Size(5);
    grid->SetCell(6, 5, "rhs5");
    grid->SetCell(1003, 2000, "far away");
    Size(2);
    QCOMPARE(grid->ColCount(), 4);
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->Cell(6, 5), QByteArray("rhs5"));
    QCOMPARE(grid->Cell(1003, 2000), QByteArray("far away"));
    Size(5);
    QCOMPARE(grid->model()->data(grid->model()->index(4, 5)).toString(), QString("rhs5"));
  }

  void clearRowReachesEveryStoredColumn() {
    Size(2);
    for (int col : {0, 1, 3, 6, 1001}) grid->SetCell(col, 1, "t");
    grid->SetCell(1, 2, "kept");
    grid->ClearRow(1);
    for (int col : {0, 1, 3, 6, 1001}) QCOMPARE(grid->Cell(col, 1), QByteArray());
    QCOMPARE(grid->Cell(1, 2), QByteArray("kept"));
  }

  // Painting and the model reading every cell and header add nothing.
  void readingCreatesNoCells() {
    Size(30);
    grid->SetCell(3, 3, "7");
    const size_t stored = grid->StoredTexts();
    QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      model->headerData(r, Qt::Vertical);
      for (int c = 0; c < model->columnCount(); ++c) model->data(model->index(r, c));
    }
    for (int c = 0; c < model->columnCount(); ++c) model->headerData(c, Qt::Horizontal);
    QVERIFY(grid->grab().width() > 0);
    QCOMPARE(grid->StoredTexts(), stored);
  }

  void modelPassesTheTester() {
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Size(5);
    grid->SetCell(2, 3, "1.5");
    Size(3);
    Size(40);  // the tester walks every cell after each change: keep it small
    grid->ClearRow(2);
    grid->BeginUpdate();
    grid->SetCell(1, 1, "9");
    grid->SetCell(42, 1, "beyond");
    grid->EndUpdate();
    QVERIFY(grid->model()->setData(grid->model()->index(0, 0), "typed"));
    QCOMPARE(grid->Cell(1, 1), QByteArray("typed"));
    Size(2);
  }

  // A full 1000-unknown grid written between BeginUpdate and EndUpdate is one
  // refresh of the cells and one of each header.
  void bulkWritesRefreshOnce() {
    Size(1000);
    QSignalSpy cells(grid->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy headers(grid->model(), &QAbstractItemModel::headerDataChanged);
    grid->BeginUpdate();
    for (int r = 0; r <= 1000; ++r)
      for (int c = 0; c <= 1001; ++c)
        if (r > 0 || c > 0) grid->SetCell(c, r, QByteArray::number(-(r * 1002 + c)));
    grid->EndUpdate();
    QCOMPARE(cells.count(), 1);
    QCOMPARE(headers.count(), 2);
    QCOMPARE(grid->Cell(1001, 1000), QByteArray("-1003001"));
    QCOMPARE(grid->StoredTexts(), size_t(1002 * 1001 - 1));
  }

  // Sizing moves a current cell that falls outside onto the nearest cell
  // inside, and a selected block collapses onto the current cell.
  void sizingKeepsTheCurrentCellInside_data() {
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<int>("n");
    QTest::addColumn<QPoint>("after");
    QTest::newRow("inside stays") << QPoint(2, 2) << QPoint(2, 2) << 3 << QPoint(2, 2);
    QTest::newRow("right-hand side moves left") << QPoint(7, 4) << QPoint(7, 4) << 3 << QPoint(4, 3);
    QTest::newRow("block collapses in place") << QPoint(1, 1) << QPoint(3, 2) << 4 << QPoint(3, 2);
    QTest::newRow("block collapses on move") << QPoint(1, 1) << QPoint(6, 6) << 2 << QPoint(3, 2);
  }
  void sizingKeepsTheCurrentCellInside() {
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, current);
    QFETCH(int, n);
    QFETCH(QPoint, after);
    Size(6);
    grid->SetSelectedBlock(anchor.x(), anchor.y(), current.x(), current.y());
    Size(n);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), after);
    QCOMPARE(QPoint(grid->AnchorCol(), grid->AnchorRow()), after);
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
  }

  void sizingWithoutCurrentCellKeepsNone() {
    Size(6);
    grid->SetSelectedBlock(-1, -1, -1, -1);
    Size(2);
    QCOMPARE(grid->CurrentCol(), -1);
    QVERIFY(!grid->selectionModel()->hasSelection());
  }

  // With no current cell, the view's own Ctrl+C (the window's copy command
  // takes it before the view in the program) asks the model about no cell at
  // all: nothing is copied and Qt has nothing to warn about.
  void copyKeyWithoutCurrentCell() {
    Size(2);
    grid->SetCell(1, 1, "5");
    grid->SetSelectedBlock(-1, -1, -1, -1);
    QGuiApplication::clipboard()->setText("kept");
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
  }

  void tabWrapsAtBothEnds_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QPoint>("to");
    // n = 3: data cells are columns 1..4 of rows 1..3.
    QTest::newRow("Tab along the row") << QPoint(2, 2) << int(Qt::Key_Tab) << false << QPoint(3, 2);
    QTest::newRow("Tab past the last column") << QPoint(4, 1) << int(Qt::Key_Tab) << false << QPoint(1, 2);
    QTest::newRow("Tab past the last cell") << QPoint(4, 3) << int(Qt::Key_Tab) << false << QPoint(1, 1);
    QTest::newRow("Shift+Tab before column 1") << QPoint(1, 3) << int(Qt::Key_Backtab) << false << QPoint(4, 2);
    QTest::newRow("Shift+Tab before the first cell") << QPoint(1, 1) << int(Qt::Key_Backtab) << false << QPoint(4, 3);
    // From an open editor the text goes into its cell and the editor stays closed.
    QTest::newRow("Tab from the editor wraps") << QPoint(4, 3) << int(Qt::Key_Tab) << true << QPoint(1, 1);
    QTest::newRow("Shift+Tab from the editor wraps") << QPoint(1, 1) << int(Qt::Key_Backtab) << true << QPoint(4, 3);
  }
  void tabWrapsAtBothEnds() {
    QFETCH(QPoint, from);
    QFETCH(int, key);
    QFETCH(bool, editing);
    QFETCH(QPoint, to);
    Size(3);
    grid->SetSelectedBlock(from.x(), from.y(), from.x(), from.y());
    if (editing) {
      Type("42");
      QVERIFY(Editor(grid));
    }
    // Shift+Tab arrives as Backtab with Shift held, as the window system sends it.
    Press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), to);
    QCOMPARE(Focus(), grid);  // Tab never leaves the grid
    QVERIFY(!Editor(grid));
    if (editing) QCOMPARE(grid->Cell(from.x(), from.y()), QByteArray("42"));
  }

  // With no current cell the first key only picks a cell: (1, 1), or the last
  // one for Shift+Tab. A typed character goes on into the editor, replacing
  // the text; Enter opens the editor on the text; F2 only picks the cell.
  void firstKeyWithoutCurrentCell_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("editor");  // the editor's text, or null when it stays closed
    QTest::newRow("Right") << int(Qt::Key_Right) << QPoint(1, 1) << QString();
    QTest::newRow("Down") << int(Qt::Key_Down) << QPoint(1, 1) << QString();
    QTest::newRow("Home") << int(Qt::Key_Home) << QPoint(1, 1) << QString();
    QTest::newRow("Tab") << int(Qt::Key_Tab) << QPoint(1, 1) << QString();
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << QPoint(4, 3) << QString();
    QTest::newRow("F2") << int(Qt::Key_F2) << QPoint(1, 1) << QString();
    QTest::newRow("Enter") << int(Qt::Key_Return) << QPoint(1, 1) << QString("old");
    QTest::newRow("typed 7") << int(Qt::Key_7) << QPoint(1, 1) << QString("7");
  }
  void firstKeyWithoutCurrentCell() {
    QFETCH(int, key);
    QFETCH(QPoint, cell);
    QFETCH(QString, editor);
    Size(3);
    grid->SetCell(1, 1, "old");
    grid->SetSelectedBlock(-1, -1, -1, -1);
    if (key == Qt::Key_Backtab)
      Press(Qt::Key_Backtab, Qt::ShiftModifier);
    else if (key == Qt::Key_7)
      Type("7");
    else
      Press(key);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), cell);
    QCOMPARE(Editor(grid) ? Editor(grid)->text() : QString(), editor);
    QCOMPARE(grid->Cell(1, 1), QByteArray("old"));  // nothing written yet
  }

  void shiftArrowsExtendTheBlock() {
    Size(4);
    grid->SetSelectedBlock(2, 2, 2, 2);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(3, 3));
    QCOMPARE(QPoint(grid->AnchorCol(), grid->AnchorRow()), QPoint(2, 2));
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
    Press(Qt::Key_A, Qt::ControlModifier);  // no select-all: the block stays as spanned
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
    Press(Qt::Key_Left);  // a plain move drops the block
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
    QCOMPARE(QPoint(grid->AnchorCol(), grid->AnchorRow()), QPoint(2, 3));
  }

  // Whatever is current by the time the editor closes, its text goes to the
  // cell it was opened on.
  void editorWritesBackToItsOwnCell_data() {
    QTest::addColumn<QString>("close");
    QTest::newRow("no current cell any more") << "exit";
    QTest::newRow("click on another cell") << "click";
    QTest::newRow("press on a header") << "header";
    QTest::newRow("Enter") << "enter";
  }
  void editorWritesBackToItsOwnCell() {
    QFETCH(QString, close);
    Size(3);
    grid->SetSelectedBlock(2, 1, 2, 1);
    Type("2,5");
    QVERIFY(Editor(grid));
    if (close == "exit")
      grid->SetSelectedBlock(-1, -1, -1, -1);
    else if (close == "click")
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 3));
    else if (close == "header")
      QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    else
      Press(Qt::Key_Return);
    QTRY_VERIFY(!Editor(grid));  // Enter closes the editor from the event loop
    QCOMPARE(grid->Cell(2, 1), QByteArray("2,5"));
    QCOMPARE(grid->StoredTexts(), size_t(3 + 1 + 3 + 1));  // headers, "=", labels and that one text
  }

  // Keys typed at once after a click all land, in order, whatever cell was
  // clicked: a click on the cell that is already current opens its editor on
  // its text, all of it selected, so the first character replaces the text as
  // it does with the editor closed. No pause between the click and the keys:
  // a person makes none. Tokens: a character, or <Tab>, <Enter>, <F2>, <End>.
  // (1, 1) is current and holds "-1", (2, 1) holds "3".
  void keysRightAfterAClickAllLand_data() {
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("cells");  // (1, 1) | (2, 1) afterwards
    QTest::addColumn<QPoint>("current");
    QTest::newRow("current cell, type, Tab") << QPoint(1, 1) << "12.5<Tab>" << QByteArray("12.5|3") << QPoint(2, 1);
    QTest::newRow("current cell, correct a value") << QPoint(1, 1) << "44<Enter>" << QByteArray("44|3") << QPoint(1, 1);
    QTest::newRow("another cell, type, Tab") << QPoint(2, 1) << "12.5<Tab>" << QByteArray("-1|12.5") << QPoint(3, 1);
    QTest::newRow("current cell, Enter closes the editor, then type")
        << QPoint(1, 1) << "<Enter>7<Tab>" << QByteArray("7|3") << QPoint(2, 1);
    QTest::newRow("current cell, F2, End, append") << QPoint(1, 1) << "<F2><End>5<Tab>" << QByteArray("-15|3")
                                                   << QPoint(2, 1);
    QTest::newRow("another cell, Enter opens on its text") << QPoint(2, 1) << "<Enter><End>0<Enter>"
                                                           << QByteArray("-1|30") << QPoint(2, 1);
    QTest::newRow("another cell, F2 opens on its text") << QPoint(2, 1) << "<F2><End>0<Tab>" << QByteArray("-1|30")
                                                        << QPoint(3, 1);
  }
  void keysRightAfterAClickAllLand() {
    QFETCH(QPoint, click);
    QFETCH(QString, keys);
    QFETCH(QByteArray, cells);
    QFETCH(QPoint, current);
    Size(3);
    grid->SetCell(1, 1, "-1");
    grid->SetCell(2, 1, "3");
    grid->SetSelectedBlock(1, 1, 1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, click.x(), click.y()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (keys[i] != u'<') {
        QTest::keyClick(Focus(), keys[i].toLatin1());
        continue;
      }
      const qsizetype end = keys.indexOf(u'>', i);
      const QString name = keys.mid(i + 1, end - i - 1);
      i = end;
      Press(name == "Tab" ? Qt::Key_Tab : name == "Enter" ? Qt::Key_Return : name == "F2" ? Qt::Key_F2 : Qt::Key_End);
    }
    QTRY_VERIFY(!Editor(grid));
    QCOMPARE(grid->Cell(1, 1) + '|' + grid->Cell(2, 1), cells);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), current);
  }

  // A text cut off at its cell's edge shows whole as a tooltip, in a data
  // cell and in a header; a text that fits shows none. Widths stay.
  void clippedTextsShowWholeAsTooltips_data() {
    QTest::addColumn<QString>("where");  // "cell" or "header"
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("tip");
    QTest::newRow("long number in a cell") << "cell" << QByteArray("-123456.789012") << true;
    QTest::newRow("short number in a cell") << "cell" << QByteArray("7") << false;
    QTest::newRow("x(1000) header") << "header" << QByteArray("x(1000)") << true;
    QTest::newRow("x(1) header") << "header" << QByteArray("x(1)") << false;
  }
  void clippedTextsShowWholeAsTooltips() {
    QFETCH(QString, where);
    QFETCH(QByteArray, text);
    QFETCH(bool, tip);
    Size(3);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QWidget* over = grid->viewport();
    QPoint at = CellCentre(grid, 2, 2);
    if (where == "header") {
      grid->SetCell(2, 0, text);
      over = grid->horizontalHeader()->viewport();
      at = QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 15, 12);
    } else {
      grid->SetCell(2, 2, text);
    }
    QHelpEvent help(QEvent::ToolTip, at, over->mapToGlobal(at));
    QCoreApplication::sendEvent(over, &help);
    if (tip) {
      QTRY_VERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), QString::fromUtf8(text));
    } else {
      QVERIFY(!QToolTip::isVisible());
    }
    QCOMPARE(grid->columnWidth(1), 30);
  }

  // Header and label cells are never current and never edited.
  void fixedCellsAreNeverCurrent() {
    Size(3);
    grid->SetSelectedBlock(-1, -1, -1, -1);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(grid->CurrentCol(), -1);
    QVERIFY(!grid->selectionModel()->hasSelection());
    Type("5");
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 1));
    Press(Qt::Key_Return);
    QTRY_COMPARE(grid->Cell(1, 1), QByteArray("5"));
    QCOMPARE(grid->Cell(1, 0), QByteArray("x(1)"));
    QCOMPARE(grid->Cell(0, 1), QByteArray("(1)"));
  }

  void clickOnADataCellMakesItCurrent() {
    Size(3);
    grid->SetSelectedBlock(-1, -1, -1, -1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 2));
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(3, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(grid, 1, 3));
    QCOMPARE(QPoint(grid->AnchorCol(), grid->AnchorRow()), QPoint(3, 2));
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 6);
  }

  // Focus that moves to another control is reported; focus that stays in the
  // grid (into its editor and back) is not.
  void exitIsReportedWhenTheFocusLeaves() {
    Size(2);
    QSignalSpy exited(grid, &TStringGrid::Exited);
    Type("1");
    QVERIFY(Editor(grid));
    Press(Qt::Key_Return);
    QTRY_VERIFY(!Editor(grid));
    QCOMPARE(exited.count(), 0);
    Type("3");
    other->setFocus();
    QCOMPARE(exited.count(), 1);
    QCOMPARE(grid->Cell(1, 1), QByteArray("3"));
  }
};

QTEST_MAIN(GridTest)
#include "grid_test.moc"
