// velmora-grid-bench: the coefficient grid under load, in the real main window
// on Qt's offscreen platform.
//
//   1. Sizing: the scroll bar dragged over 2 .. 1000 and back, every position
//      handled and painted as during a thumb drag; time per position.
//   2. Bulk writes: a 300-unknown grid written with one refresh at the end
//      (BeginUpdate/EndUpdate) against a refresh per cell, back to back.
//   3. Full grid: 1002 x 1001 cells of short numbers written, then the view
//      scrolled to the far corner and painted; resident memory of the whole
//      process before and after, the peak under 150 MB.
//   4. Wyczyść of the full grid, its undo and its redo, each under 500 ms.
//   5. The history filled: 30 times a data file of the full grid's texts
//      loaded as the window loads a user's file, then Wyczyść; the resident
//      memory then (under 450 MB), what the history keeps, and the undo of
//      the last Wyczyść (under 0.5 s).
//
// Each time is the best of several runs; the spread is (worst - best) / best.
// Every written or loaded cell is read back. The figures with a target are
// printed with it (targets.h). Exit status 1 when a cell differs or a target
// is missed.
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "string_grid.h"
#include "system_document.h"
#include "targets.h"
#include "tform1.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident and peak resident memory of this process, in MB.
std::pair<double, double> ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double rss = 0, peak = 0;
  while (status >> key) {
    if (key == "VmRSS:") status >> rss;
    if (key == "VmHWM:") status >> peak;
  }
  return {rss / 1024, peak / 1024};
}

QByteArray ShortNumber(int col, int row) { return QByteArray::number((row * 7 + col * 13) % 2000 - 1000) + ".25"; }

bool CheckCells(TStringGrid* grid, int n) {
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n + 1; ++c)
      if (grid->Cell(c, r) != ShortNumber(c, r)) {
        std::printf("cell (%d, %d) reads \"%s\"\n", c, r, grid->Cell(c, r).constData());
        return false;
      }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool ok = true;
  Targets targets(44);
  const auto [startRss, startPeak] = ResidentMb();

  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  TStringGrid* grid = form.StringGrid1;

  // 1. Sizing over the whole range, painted at every position.
  const Timing sweep = Measure(3, [&] {
    for (int p = 2; p <= 1000; ++p) {
      form.ScrollBar1->setValue(p);
      QCoreApplication::processEvents();
    }
    for (int p = 999; p >= 2; --p) {
      form.ScrollBar1->setValue(p);
      QCoreApplication::processEvents();
    }
  });
  std::printf("sizing 2..1000..2: %.3f ms per position (spread %.0f%%)\n", sweep.best / 1997 * 1e3,
              sweep.spread * 100);

  // 2. One refresh against a refresh per cell.
  constexpr int kBulk = 300;
  form.ScrollBar1->setValue(kBulk);
  auto fill = [&](bool batched) {
    if (batched) grid->BeginUpdate();
    for (int r = 1; r <= kBulk; ++r)
      for (int c = 1; c <= kBulk + 1; ++c) grid->SetCell(c, r, ShortNumber(c, r));
    if (batched) grid->EndUpdate();
    QCoreApplication::processEvents();
  };
  const Timing perCell = Measure(3, [&] { fill(false); });
  const Timing batched = Measure(3, [&] { fill(true); });
  ok = CheckCells(grid, kBulk) && ok;
  std::printf("%d cells: one refresh %.1f ms (spread %.0f%%), refresh per cell %.1f ms (spread %.0f%%), ratio %.1f\n",
              kBulk * (kBulk + 1), batched.best * 1e3, batched.spread * 100, perCell.best * 1e3,
              perCell.spread * 100, perCell.best / batched.best);

  // 3. The full grid, then a paint at the far corner.
  form.ScrollBar1->setValue(1000);
  const Timing full = Measure(1, [&] {
    grid->BeginUpdate();
    for (int r = 1; r <= 1000; ++r)
      for (int c = 1; c <= 1001; ++c) grid->SetCell(c, r, ShortNumber(c, r));
    grid->EndUpdate();
    QCoreApplication::processEvents();
  });
  ok = CheckCells(grid, 1000) && ok;
  const Timing corner = Measure(5, [&] {
    grid->scrollToBottom();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    grid->viewport()->repaint();
    grid->scrollToTop();
    grid->horizontalScrollBar()->setValue(0);
    grid->viewport()->repaint();
  });
  const auto [rss, peak] = ResidentMb();
  std::printf("full grid 1002 x 1001: written in %.0f ms, %zu texts; corner and back painted in %.1f ms (spread %.0f%%)\n",
              full.best * 1e3, grid->StoredTexts(), corner.best * 1e3, corner.spread * 100);
  std::printf("resident: %.1f MB at start, %.1f MB with the full grid\n", startRss, rss);
  (void)startPeak;
  targets.AtMost("peak resident with the full grid", peak, 150, " MB", 1);

  // 4. Wyczyść of the full grid, its undo and its redo: each one swap of the
  // texts the step replaced, and the memory the step keeps.
  auto clearGrid = [&] {
    form.Wyczy1Click(nullptr);
    QCoreApplication::processEvents();
  };
  auto undoStep = [&] {
    form.UndoItemClick(nullptr);
    QCoreApplication::processEvents();
  };
  const Timing clear = Measure(1, clearGrid);
  const auto [clearedRss, clearedPeak] = ResidentMb();
  const Timing undo = Measure(1, undoStep);
  ok = CheckCells(grid, 1000) && ok;
  const Timing redo = Measure(1, [&] {
    form.RedoItemClick(nullptr);
    QCoreApplication::processEvents();
  });
  ok = grid->Cell(1, 1).isEmpty() && grid->Cell(1001, 1000).isEmpty() && ok;
  form.UndoItemClick(nullptr);
  ok = CheckCells(grid, 1000) && ok;
  const auto [afterRss, afterPeak] = ResidentMb();
  targets.AtMost("Wyczyść of the full grid", clear.best * 1e3, 500, " ms", 1);
  targets.AtMost("its undo", undo.best * 1e3, 500, " ms", 1);
  targets.AtMost("its redo", redo.best * 1e3, 500, " ms", 1);
  std::printf("history: %.1f MB resident with the full grid, %.1f MB once cleared (the step keeps the texts), "
              "%.1f MB after undo, redo and undo; peak %.1f MB\n",
              rss, clearedRss, afterRss, std::max(clearedPeak, afterPeak));

  // 5. The history filled by loads and Wyczyść of the full grid. The file
  // goes in as a file dropped on the window or named on the command line
  // does: the window's load, queued, run by the event loop.
  constexpr int kCycles = 30;
  QTemporaryDir dir;
  const QString data = dir.filePath("system.txt");
  {
    QByteArray bytes;
    for (int r = 1; r <= 1000; ++r)
      for (int c = 1; c <= 1001; ++c) bytes += ShortNumber(c, r) + "\r\n";
    QFile file(data);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
  }
  auto load = [&] {
    form.OpenDataFileAtStart(data);
    QCoreApplication::processEvents();
  };
  bool loaded = true;
  const double cycles = Seconds([&] {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      load();
      loaded = loaded && form.Unknowns() == 1000 && grid->Cell(1001, 1000) == ShortNumber(1001, 1000);
      clearGrid();
    }
  });
  if (!loaded) std::printf("a load did not fill the grid\n");
  ok = loaded && grid->Cell(1, 1).isEmpty() && ok;
  SystemDocument* document = form.Document;
  const auto [cycledRss, cycledPeak] = ResidentMb();
  const double historyMb = static_cast<double>(document->HistoryBytes()) / (1 << 20);
  const int steps = document->Stack()->count();
  const Timing undoFull = Measure(1, undoStep);
  ok = CheckCells(grid, 1000) && ok;
  const auto [undoneRss, undonePeak] = ResidentMb();
  // What of that glibc only keeps for later allocations.
  malloc_trim(0);
  const auto [trimmedRss, trimmedPeak] = ResidentMb();
  std::printf("%d x load and Wyczyść of the full grid: %.1f s, %.0f ms a cycle\n", kCycles, cycles,
              cycles / kCycles * 1e3);
  std::printf("history: %.1f MB in %d steps (bounds %zu MB, %d steps)\n", historyMb, steps,
              SystemDocument::kHistoryBytes >> 20, SystemDocument::kSteps);
  targets.AtMost("resident after the cycles", cycledRss, 450, " MB", 1);
  targets.AtMost("undo of the last Wyczyść", undoFull.best, 0.5, " s", 3);
  std::printf("resident: %.1f MB after that undo, %.1f MB once malloc_trim(0) gave back glibc's free memory; "
              "peak %.1f MB\n",
              undoneRss, trimmedRss, std::max({cycledPeak, undonePeak, trimmedPeak}));
  return targets.ExitStatus(ok);
}
