// SystemDocument's history against a plain model of the grid: random runs of
// the changes a user makes (n, cell edits, the editor's commit, Wyczyść,
// Delete, pastes, loads, Compute's rewrite) with runs of undo and redo between
// them. After every operation the whole stored state (every text, labels and
// texts outside the size included, and n) and the stack must be what the
// model says.
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_store.h"
#include "grid_model.h"
#include "solver/cell_block.h"
#include "solver/system_texts.h"
#include "system_document.h"

namespace {

std::string Header(int col) { return "x(" + std::to_string(col) + ')'; }
std::string Label(int row) { return '(' + std::to_string(row) + ')'; }

// What the document should hold: every stored text by (col, row), and n.
struct Grid {
  std::map<std::pair<int, int>, std::string> texts;
  int n = 0;

  bool operator==(const Grid&) const = default;

  std::string_view Text(int col, int row) const {
    const auto it = texts.find({col, row});
    return it == texts.end() ? std::string_view() : std::string_view(it->second);
  }
  void Put(int col, int row, std::string_view text) {
    if (text.empty())
      texts.erase({col, row});
    else
      texts[{col, row}] = std::string(text);
  }
  // The sizing writes the labels and nothing else.
  void Size(int count) {
    n = std::clamp(count, SystemDocument::kMinUnknowns, SystemDocument::kMaxUnknowns);
    for (int i = 1; i <= n; ++i) {
      Put(i, 0, Header(i));
      Put(0, i, Label(i));
    }
    Put(n + 1, 0, "=");
  }
  // Wyczyść: rows 1..n lose every text, then get (r, 0) and (0, r) back.
  void ClearEquations() {
    std::erase_if(texts, [this](const auto& entry) { return entry.first.second >= 1 && entry.first.second <= n; });
    for (int r = 1; r <= n; ++r) {
      Put(r, 0, Header(r));
      Put(0, r, Label(r));
    }
  }
  void EmptyBlock(int col1, int row1, int col2, int row2) {
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
      for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) Put(c, r, {});
  }
  void PasteBlock(int col, int row, const CellBlock& block) {
    for (size_t i = 0; i < block.size(); ++i)
      for (size_t j = 0; j < block[i].size(); ++j) {
        const int c = col + static_cast<int>(j), r = row + static_cast<int>(i);
        if (c <= n + 1 && r <= n) Put(c, r, block[i][j]);
      }
  }
};

// Cell texts the changes write; "" empties a cell, the long one does not fit
// in a store entry.
constexpr std::string_view kTexts[] = {
    "", "", "1", "-2.5", "0", "abc", "=", "x(2)", "a text of more than eleven bytes"};
// What a loaded data file holds: numbers only.
constexpr std::string_view kNumbers[] = {"1", "2.5", "-3", "0", "1e3", "0.125"};

// One replay: a document and the model of what it should hold, driven by one
// seed.
class Replay {
 public:
  explicit Replay(unsigned seed) : random_(seed) {
    // The window's first sizing, no step.
    const int n = Pick(2, 8);
    document_.SetUnknowns(n, &scrollBar_);
    grid_.Size(n);
    states_ = {grid_};
    Log("start n=" + std::to_string(n));
  }

  SystemDocument& Document() { return document_; }

  // One random operation. Returns what differs from the model afterwards, or
  // nothing.
  std::string Step() {
    const int what = Pick(0, 199);
    if (what < 1) return Oversize();
    if (what < 48) return MoveControl();
    if (what < 72) return Edit();
    if (what < 88) return EditorCommit();
    if (what < 96) return ClearEquations();
    if (what < 108) return EmptyBlock();
    if (what < 122) return Paste();
    if (what < 130) return PasteSystem();
    if (what < 138) return Load();
    if (what < 148) return ComputeRewrite();
    if (what < 176) return Undo(Pick(1, 5));
    return Redo(Pick(1, 5));
  }

  // The operations so far, the last `count` of them.
  std::string Recent(size_t count) const {
    std::string out;
    for (size_t i = log_.size() > count ? log_.size() - count : 0; i < log_.size(); ++i) out += "  " + log_[i] + '\n';
    return out;
  }
  int MaxDone() const { return maxDone_; }

 private:
  int Pick(int low, int high) { return low + static_cast<int>(random_() % static_cast<uint32_t>(high - low + 1)); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  std::string_view AnyText() { return kTexts[Pick(0, static_cast<int>(std::size(kTexts)) - 1)]; }
  // A live data cell, near the top left when n is large.
  int AnyCol() { return Pick(1, std::min(grid_.n + 1, 12)); }
  int AnyRow() { return Pick(1, std::min(grid_.n, 10)); }
  void Log(std::string line) { log_.push_back(std::move(line)); }
  static std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + '"';
  }

  // A change that is a step of its own when it has an effect.
  void Record(const Grid& before) {
    if (grid_ == before) return;
    Push();
    run_ = nullptr;
  }
  void Push() {
    states_.resize(done_ + 1);
    states_.push_back(grid_);
    ++done_;
    if (states_.size() > SystemDocument::kSteps + 1) {
      states_.erase(states_.begin());
      --done_;
    }
    maxDone_ = std::max(maxDone_, static_cast<int>(done_));
  }

  // The user moving a control that changes n: one to four changes in a row,
  // mostly by one either way, as dragging the thumb to and fro or clicking
  // the arrows makes them.
  std::string MoveControl() {
    const int* control = Chance(70) ? &scrollBar_ : &otherControl_;
    static constexpr int kOdd[] = {0, 1, -4, 9, 12, 30};  // clamped, or beyond the usual size
    for (int k = Pick(1, 4); k > 0; --k) {
      const int choice = Pick(0, 99);
      const int n = choice < 45   ? (grid_.n < 10 ? grid_.n + 1 : grid_.n - 1)
                    : choice < 90 ? grid_.n - 1
                    : choice < 98 ? Pick(2, 8)
                                  : kOdd[Pick(0, static_cast<int>(std::size(kOdd)) - 1)];
      if (std::string failure = ChangeUnknowns(n, control); !failure.empty()) return failure;
    }
    return {};
  }

  // The thumb dragged to the far end, then undone, redone and undone again:
  // n of 1000 (1001 is clamped to it) writes some 2000 labels, and undo must
  // take every one of them back. A new step then drops the large grid from
  // the redo, so that the replay goes on over a small one.
  std::string Oversize() {
    if (std::string failure = ChangeUnknowns(Pick(1000, 1001), &scrollBar_); !failure.empty()) return failure;
    if (std::string failure = Undo(1); !failure.empty()) return failure;
    if (std::string failure = Redo(1); !failure.empty()) return failure;
    if (std::string failure = Undo(1); !failure.empty()) return failure;
    return Write(1, 1, grid_.Text(1, 1) == "7" ? "8" : "7");
  }

  // A change of n with no scope open: the next one by the same control, with
  // no other step and no undo or redo in between, merges into its step, and a
  // run that ends where it started is no step at all.
  std::string ChangeUnknowns(int n, const int* control) {
    Log("SetUnknowns(" + std::to_string(n) + ", " + (control == &scrollBar_ ? "scrollBar" : "otherControl") + ')');
    const Grid before = grid_;
    grid_.Size(n);
    document_.SetUnknowns(n, control);
    if (run_ == control) {
      if (runHasStep_) {
        states_.back() = grid_;
        if (grid_ == runStart_) {
          states_.pop_back();
          --done_;
          runHasStep_ = false;
        }
      } else if (grid_ != runStart_) {
        Push();
        runHasStep_ = true;
      }
    } else if (grid_ != before) {
      Push();
      run_ = control;
      runStart_ = before;
      runHasStep_ = true;
    }
    return Mismatch();
  }

  std::string Edit() { return Write(AnyCol(), AnyRow(), AnyText()); }
  std::string Write(int col, int row, std::string_view text) {
    Log("SetText(" + std::to_string(col) + ", " + std::to_string(row) + ", " + Quoted(text) + ')');
    const Grid before = grid_;
    grid_.Put(col, row, text);
    document_.SetText(col, row, text);
    Record(before);
    return Mismatch();
  }

  // The cell editor's text through the model, which keeps only its first line.
  std::string EditorCommit() {
    static const QString kEdits[] = {"", "7", "-1.5", QString::fromUtf8("żółw"), "5\nsecond line", "abc"};
    const int col = AnyCol(), row = AnyRow();
    const QString text = kEdits[Pick(0, static_cast<int>(std::size(kEdits)) - 1)];
    const std::string stored = text.section('\n', 0, 0).toStdString();
    Log("setData(" + std::to_string(col) + ", " + std::to_string(row) + ", " + Quoted(text.toStdString()) + ')');
    const Grid before = grid_;
    grid_.Put(col, row, stored);
    GridModel* model = document_.Model();
    if (!model->setData(model->index(row - 1, col - 1), QVariant(text), Qt::EditRole)) return "setData refused";
    Record(before);
    return Mismatch();
  }

  std::string ClearEquations() {
    Log("ClearEquations()");
    const Grid before = grid_;
    grid_.ClearEquations();
    document_.ClearEquations();
    Record(before);
    return Mismatch();
  }

  std::string EmptyBlock() {
    const int col1 = AnyCol(), row1 = AnyRow(), col2 = AnyCol(), row2 = AnyRow();
    Log("EmptyBlock(" + std::to_string(col1) + ", " + std::to_string(row1) + ", " + std::to_string(col2) + ", " +
        std::to_string(row2) + ')');
    const Grid before = grid_;
    grid_.EmptyBlock(col1, row1, col2, row2);
    document_.EmptyBlock(col1, row1, col2, row2);
    Record(before);
    return Mismatch();
  }

  CellBlock AnyBlock(int rows, int minFields, int maxFields) {
    CellBlock block(static_cast<size_t>(rows));
    for (auto& fields : block) {
      fields.resize(static_cast<size_t>(Pick(minFields, maxFields)));
      for (auto& field : fields) field = AnyText();
    }
    return block;
  }
  static std::string Describe(const CellBlock& block) {
    std::string out = "{";
    for (const auto& fields : block) {
      out += '{';
      for (size_t j = 0; j < fields.size(); ++j) out += (j ? ", " : "") + Quoted(fields[j]);
      out += '}';
    }
    return out + '}';
  }

  std::string Paste() {
    const int col = AnyCol(), row = AnyRow();
    const CellBlock block = AnyBlock(Pick(1, 4), 0, 5);
    Log("PasteBlock(" + std::to_string(col) + ", " + std::to_string(row) + ", " + Describe(block) + ')');
    const Grid before = grid_;
    grid_.PasteBlock(col, row, block);
    document_.PasteBlock(col, row, block);
    Record(before);
    return Mismatch();
  }

  // The window's paste of a whole system: n and the texts in one step.
  std::string PasteSystem() {
    const int m = Pick(2, 8);
    const CellBlock block = AnyBlock(m, m, m + 2);
    Log("{Wklej: SetUnknowns(" + std::to_string(m) + ", scrollBar); PasteBlock(1, 1, " + Describe(block) + ")}");
    const Grid before = grid_;
    grid_.Size(m);
    grid_.PasteBlock(1, 1, block);
    {
      SystemDocument::Change step(document_, "Wklej");
      document_.SetUnknowns(m, &scrollBar_);
      document_.PasteBlock(1, 1, block);
    }
    Record(before);
    return Mismatch();
  }

  // A data file: n twice, as the window sets it, then every live cell.
  std::string Load() {
    const int m = Pick(2, 8);
    SystemTexts texts(m, '.');
    std::string described;
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c <= m; ++c)
        if (!Chance(10))
          texts.Put(c, kNumbers[Pick(0, static_cast<int>(std::size(kNumbers)) - 1)]);  // a column left out is "0"
      texts.EndRow();
      described += '{';
      for (int c = 0; c <= m; ++c) described += (c ? ", " : "") + Quoted(texts.Text(r, c));
      described += '}';
    }
    Log("{Wczytaj dane: SetUnknowns(" + std::to_string(m) + ", scrollBar); SetUnknowns(" + std::to_string(m) +
        ", otherControl); WriteSystem({" + described + "})}");
    const Grid before = grid_;
    grid_.Size(m);
    for (int r = 1; r <= m; ++r)
      for (int c = 1; c <= m + 1; ++c) grid_.Put(c, r, texts.Text(r - 1, c - 1));
    {
      SystemDocument::Change step(document_, "Wczytaj dane");
      document_.SetUnknowns(m, &scrollBar_);
      document_.SetUnknowns(m, &otherControl_);
      document_.WriteSystem(texts);
    }
    Record(before);
    return Mismatch();
  }

  std::string ComputeRewrite() {
    std::string described;
    const Grid before = grid_;
    {
      SystemDocument::Change step(document_, "Oblicz");
      for (int k = Pick(1, 4); k > 0; --k) {
        const int col = AnyCol(), row = AnyRow();
        described += " (" + std::to_string(col) + ", " + std::to_string(row) + ')';
        grid_.Put(col, row, "0");
        document_.SetText(col, row, "0");
      }
    }
    Log("{Oblicz: \"0\" into" + described + '}');
    Record(before);
    return Mismatch();
  }

  // Undo and redo: the model's state at that point of the history.
  std::string Undo(int count) {
    for (int k = count; k > 0 && done_ > 0; --k) {
      Log("Undo()");
      document_.Undo();
      grid_ = states_[--done_];
      run_ = nullptr;
      if (std::string failure = Mismatch(); !failure.empty()) return failure;
    }
    return {};
  }
  std::string Redo(int count) {
    for (int k = count; k > 0 && done_ + 1 < states_.size(); --k) {
      Log("Redo()");
      document_.Redo();
      grid_ = states_[++done_];
      run_ = nullptr;
      if (std::string failure = Mismatch(); !failure.empty()) return failure;
    }
    return {};
  }

  // Where the document differs from the model, or nothing.
  std::string Mismatch() const {
    std::string out;
    if (document_.Unknowns() != grid_.n)
      out += "n is " + std::to_string(document_.Unknowns()) + ", expected " + std::to_string(grid_.n) + "; ";
    const QUndoStack* stack = document_.Stack();
    if (stack->count() != static_cast<int>(states_.size()) - 1 || stack->index() != static_cast<int>(done_))
      out += "stack holds " + std::to_string(stack->count()) + " steps with " + std::to_string(stack->index()) +
             " done, expected " + std::to_string(states_.size() - 1) + " with " + std::to_string(done_) + "; ";
    if (stack->count() > 0 && document_.HistoryBytes() == 0) out += "steps kept, but no history bytes; ";
    const CellStore& store = document_.Model()->Store();
    for (const auto& [position, text] : grid_.texts)
      if (store.Text(position.first, position.second) != text)
        out += "cell (" + std::to_string(position.first) + ", " + std::to_string(position.second) + ") holds " +
               Quoted(store.Text(position.first, position.second)) + ", expected " + Quoted(text) + "; ";
    if (store.Count() != grid_.texts.size()) {
      out += "the store holds " + std::to_string(store.Count()) + " texts, expected " +
             std::to_string(grid_.texts.size()) + "; ";
      for (int row = 0; row <= SystemDocument::kMaxUnknowns + 1; ++row)
        store.ForEachInRow(row, [&](int col, std::string_view text) {
          if (grid_.Text(col, row).empty())
            out += "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") holds " + Quoted(text) +
                   ", expected nothing; ";
        });
    }
    return out;
  }

  std::mt19937 random_;
  int scrollBar_ = 0, otherControl_ = 0;  // the two controls that change n; only their addresses count
  SystemDocument document_;
  Grid grid_;
  // The grid after each kept step, states_[0] before the oldest; done_ of
  // them are done.
  std::vector<Grid> states_;
  size_t done_ = 0;
  // The control whose run of changes of n the next change by it merges into,
  // the grid before the run, and whether the run's step is on the stack.
  const int* run_ = nullptr;
  Grid runStart_;
  bool runHasStep_ = false;
  int maxDone_ = 0;
  std::vector<std::string> log_;
};

}  // namespace

class DocumentTest : public QObject {
  Q_OBJECT

 private slots:
  // Random changes, undos and redos: the document holds exactly what the
  // model says after each one.
  void randomChangesUndoAndRedoExactly_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1u, 2u, 3u, 17u, 2024u, 99991u}) QTest::addRow("seed %u", seed) << seed;
  }
  void randomChangesUndoAndRedoExactly() {
    QFETCH(unsigned, seed);
    Replay replay(seed);
    for (int i = 0; i < 3000; ++i) {
      const std::string failure = replay.Step();
      if (!failure.empty())
        QFAIL(("after operation " + std::to_string(i) + ": " + failure + "\nthe last operations:\n" + replay.Recent(40))
                  .c_str());
    }
    // The history filled up to its bound on steps at least once.
    QCOMPARE(replay.MaxDone(), SystemDocument::kSteps);
    QVERIFY(replay.Document().HistoryBytes() > 0);
    replay.Document().Stack()->clear();
    QCOMPARE(replay.Document().HistoryBytes(), size_t{0});
  }

  // Undo and redo end a run of changes of n, so the next changes by the same
  // control make a step of their own. Hard because the run's step falls away
  // when the run comes back to where it started (5 -> 4 -> 5): the step on
  // top is then again one the same control made before the undo, and the
  // run's next change must not merge into it.
  void aRunOfNAfterUndoAndRedoIsAStepOfItsOwn() {
    int scrollBar = 0;
    SystemDocument document;
    document.SetUnknowns(3, &scrollBar);  // the window's first sizing
    document.SetUnknowns(5, &scrollBar);  // step 1: 3 -> 5
    document.Undo();
    document.Redo();
    document.SetUnknowns(4, &scrollBar);  // step 2: 5 -> 4
    QCOMPARE(document.Stack()->count(), 2);
    document.SetUnknowns(5, &scrollBar);  // back where step 2 started: no step 2
    QCOMPARE(document.Stack()->count(), 1);
    document.SetUnknowns(6, &scrollBar);  // step 2 again: 5 -> 6
    QCOMPARE(document.Stack()->count(), 2);
    document.Undo();
    QCOMPARE(document.Unknowns(), 5);
    document.Undo();
    QCOMPARE(document.Unknowns(), 3);
  }

  // The history keeps at most its limit of texts: the oldest steps go first,
  // the newest stays however large, and undo goes back exactly through what
  // is kept. Hard because the undo stack cannot drop its oldest steps itself:
  // the document takes the steps to keep out and pushes them again.
  void historyKeepsItsLimitOldestFirst() {
    int scrollBar = 0;
    SystemDocument document;
    document.SetUnknowns(3, &scrollBar);
    document.SetHistoryLimit(20000);
    // Each step replaces a text of 6000 bytes and keeps it: three fit.
    auto text = [](int k) { return std::string(6000, static_cast<char>('a' + k)); };
    for (int k = 0; k < 8; ++k) document.SetText(1, 1, text(k));
    QCOMPARE(document.Stack()->count(), 3);
    QVERIFY(document.HistoryBytes() <= 20000);
    for (int k = 6; k >= 4; --k) {
      document.Undo();
      QCOMPARE(std::string(document.Text(1, 1)), text(k));
    }
    QVERIFY(!document.Stack()->canUndo());
    // Redo runs through them again, and a new step still fits the limit.
    for (int k = 0; k < 3; ++k) document.Redo();
    QCOMPARE(std::string(document.Text(1, 1)), text(7));
    document.SetUnknowns(4, &scrollBar);
    QVERIFY(document.HistoryBytes() <= 20000);
    // A step larger than the limit is kept alone.
    document.SetText(2, 2, std::string(30000, 'z'));
    document.SetText(2, 2, "1");
    QCOMPARE(document.Stack()->count(), 1);
    document.Undo();
    QCOMPARE(document.Text(2, 2).size(), size_t{30000});
    QCOMPARE(document.Unknowns(), 4);
  }
};

QTEST_GUILESS_MAIN(DocumentTest)
#include "document_test.moc"
