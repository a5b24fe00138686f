// AnswerSystem, the one way from cell texts to the program's answer: the rule
// for every cell, the order in which the caller hears of the cells and of the
// unknowns, and each way the work can end.
#include "solver/system_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "solver/data_file.h"
#include "solver/float_env.h"
#include "solver/number_text.h"

namespace {

class Environment : public testing::Environment {
  void SetUp() override { UseExtendedPrecision(); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new Environment);

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// Everything the caller hears, in order.
struct Heard {
  std::vector<std::string> events;
  AnswerHooks Hooks(bool goOn = true) {
    AnswerHooks hooks;
    hooks.read = [this, goOn](const SystemAnswer& read) {
      events.push_back("read " + std::to_string(read.notNumbers));
      return goOn;
    };
    hooks.deliver = [this](int unknown, std::string_view shown) {
      events.push_back(FormatResultLine(unknown, shown));
    };
    return hooks;
  }
};

using Events = std::vector<std::string>;

// Every cell by the rule: a number as written, anything else "0" and 0; the
// caller hears of the cells first, then of each unknown as it comes.
TEST(AnswerSystem, EveryCellByTheRuleThenTheUnknownsInTurn) {
  const std::vector<std::string> lines = {"2", "1", " 5 ", "1", "x", ""};
  const auto views = Views(lines);
  Heard heard;
  const SystemAnswer a = AnswerSystem(2, '.', LineRows(views, 2), heard.Hooks());
  EXPECT_EQ(heard.events, (Events{"read 2", "x[2] = 5", "x[1] = 0"}));  // (2, 1 | 5), (1, 0 | 0)
  EXPECT_EQ(a.answer.outcome, ProgramAnswer::Outcome::kSolved);
  EXPECT_EQ(a.answer.shown, (std::vector<std::string>{"5", "0"}));
  EXPECT_EQ(a.cells, (std::vector<CellKind>{CellKind::kNumber, CellKind::kNumber, CellKind::kNumber,
                                            CellKind::kNumber, CellKind::kNotNumber, CellKind::kNotNumber}));
  EXPECT_EQ(a.texts.Text(0, 2), " 5 ");  // as written
  EXPECT_EQ(a.texts.Text(1, 1), "0");
  EXPECT_EQ(a.matrix, (std::vector<Extended>{2, 1, 5, 1, 0, 0}));
  EXPECT_EQ(a.product, -2.0L);  // 2 x ((0 / 1) x 2 - 1)
}

// The separator given is the one read and written, whatever the process-wide
// one is.
TEST(AnswerSystem, ReadsAndWritesWithTheSeparatorGiven) {
  SetDecimalSeparator('.');
  const std::vector<std::string> lines = {"0,5", "0", "1,25", "0", "1", "1.5"};
  const auto views = Views(lines);
  const SystemAnswer a = AnswerSystem(2, ',', LineRows(views, 2));
  EXPECT_EQ(a.notNumbers, 1u);  // "1.5" is no number with ","
  EXPECT_EQ(a.answer.shown, (std::vector<std::string>{"0", "2,5"}));
}

// Each way the work ends, and what the caller has heard by then.
TEST(AnswerSystem, EachWayTheWorkEnds) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool goOn;
    ProgramAnswer::Outcome outcome;
    Events events;
  } cases[] = {
      {"Singular", {"1", "2", "3", "2", "4", "6"}, true, ProgramAnswer::Outcome::kSingular, {"read 0"}},
      // Read in full and heard of, but never solved with.
      {"BeyondDouble", {"1", "1e309", "3", "abc", "4", "6"}, true, ProgramAnswer::Outcome::kBeyondDouble,
       {"read 1"}},
      {"CallerStops", {"2", "1", "5", "1", "-1", "1"}, false, ProgramAnswer::Outcome::kNotSolved, {"read 0"}},
      // x[2] = 1e308 / 1e-2400 is delivered; x[1] leaves the extended range.
      {"OverflowInTheSolve", {"1e-2400", "1e308", "0", "0", "1e-2400", "1e308"}, true,
       ProgramAnswer::Outcome::kOverflow, {"read 0", "x[2] = 1E2708"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto views = Views(c.lines);
    Heard heard;
    const SystemAnswer a = AnswerSystem(2, '.', LineRows(views, 2), heard.Hooks(c.goOn));
    EXPECT_EQ(a.answer.outcome, c.outcome);
    EXPECT_EQ(heard.events, c.events);
    EXPECT_EQ(a.answer.shown.size(), c.events.size() - 1);
  }
}

// A large system is read by two threads, each half of the rows, unless the
// texts are kept: both ways classify every cell alike and give the same
// answer, and a number beyond the double range in either half is found.
TEST(AnswerSystem, LargeSystemsReadInHalvesAsInOne) {
  const int n = 300;
  auto lines = [&](const std::string& lastCell) {
    std::vector<std::string> l;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) l.push_back(c == r ? "2" : "0");
      l.push_back(std::to_string(2 * (r + 1)));
    }
    l[10 * (n + 1) + 3] = "1,5";          // first half: no number under '.'
    l[(n - 1) * (n + 1) + 5] = "abc";     // second half
    l[(n - 1) * (n + 1) + n] = lastCell;  // the last right-hand side
    return l;
  };
  const std::vector<std::string> solvable = lines("600"), beyond = lines("1e400");
  for (const bool keepTexts : {false, true}) {
    SCOPED_TRACE(keepTexts ? "texts kept" : "texts not kept");
    AnswerHooks hooks;
    hooks.keepTexts = keepTexts;
    const auto views = Views(solvable);
    const SystemAnswer a = AnswerSystem(n, '.', LineRows(views, n), hooks);
    ASSERT_EQ(a.answer.outcome, ProgramAnswer::Outcome::kSolved);
    EXPECT_EQ(a.notNumbers, 2u);
    EXPECT_EQ(a.cells[static_cast<size_t>(10 * (n + 1) + 3)], CellKind::kNotNumber);
    EXPECT_EQ(a.cells[static_cast<size_t>((n - 1) * (n + 1) + 5)], CellKind::kNotNumber);
    ASSERT_EQ(a.answer.shown.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(a.answer.shown[static_cast<size_t>(i)], std::to_string(n - i));
    const auto beyondViews = Views(beyond);
    const SystemAnswer b = AnswerSystem(n, '.', LineRows(beyondViews, n), hooks);
    EXPECT_EQ(b.answer.outcome, ProgramAnswer::Outcome::kBeyondDouble);
    EXPECT_EQ(b.cells.back(), CellKind::kBeyondDouble);
  }
}

// Whether two answers agree in every cell's kind and in every unknown, bit
// for bit.
void ExpectSameAnswer(const SystemAnswer& a, const SystemAnswer& b) {
  EXPECT_EQ(a.answer.outcome, b.answer.outcome);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.notNumbers, b.notNumbers);
  EXPECT_EQ(a.answer.shown, b.answer.shown);
  ASSERT_EQ(a.answer.values.size(), b.answer.values.size());
  for (size_t i = 0; i < a.answer.values.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.answer.values[i], &b.answer.values[i], 10), 0) << "unknown " << i;
  EXPECT_EQ(a.matrix, b.matrix);
}

// A data file's cells read straight out of its bytes are those of its split
// lines, one thread or two, whatever its line ends: the second thread starts
// at the very line its rows begin with, wherever the line ends fall in the
// 64-byte blocks, a CR LF across two of them included.
TEST(AnswerSystem, DataFileRowsReadAsTheSplitLines) {
  std::mt19937 gen(21);
  const char* const ends[] = {"\r\n", "\n", "\r"};
  // Each cell text: a diagonally dominant system of random integers, now and
  // then a text that is no number, a decimal or an empty line.
  auto file = [&](int n, int endKind, bool finalEnd) {
    std::string bytes;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) {
        const auto pick = gen() % 40;
        if (pick == 0) bytes += "x";
        else if (pick == 2) bytes += "-0.25";
        else if (pick != 1) bytes += std::to_string(c == r ? 20 * n : static_cast<int>(gen() % 19) - 9);
        if (!finalEnd && r == n - 1 && c == n) break;
        // An empty line after a lone CR ends with no LF: CR LF would be one end.
        const bool afterCr = !bytes.empty() && bytes.back() == '\r';
        bytes += endKind < 3 ? ends[endKind] : ends[afterCr ? 2 : gen() % 3];
      }
    return bytes;
  };
  for (const int n : {2, 7, 200, 263})
    for (int endKind = 0; endKind < 4; ++endKind)  // CR LF, LF, CR, mixed
      for (const bool keepTexts : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", line ends " + std::to_string(endKind) +
                     (keepTexts ? ", texts kept" : ""));
        const std::string bytes = file(n, endKind, endKind != 1) + (endKind == 2 ? std::string("\0" "7\n", 3) : "");
        const std::vector<std::string_view> lines = SplitDataLines(bytes);
        ASSERT_EQ(lines.size(), static_cast<size_t>(n) * static_cast<size_t>(n + 1));
        AnswerHooks hooks;
        hooks.keepTexts = keepTexts;
        const SystemAnswer direct = AnswerSystem(n, '.', DataFileRows(bytes, n), hooks);
        const SystemAnswer split = AnswerSystem(n, '.', LineRows(lines, n), hooks);
        ASSERT_EQ(direct.answer.outcome, ProgramAnswer::Outcome::kSolved);
        ExpectSameAnswer(direct, split);
        if (keepTexts) {
          for (int r = 0; r < n; ++r)
            for (int c = 0; c <= n; ++c) ASSERT_EQ(direct.texts.Text(r, c), split.texts.Text(r, c));
        }
      }
}

// Rows that give only some of their cells: a cell passed over, before, between
// or after the cells given, or in a row that gives none, is empty (0, no
// number, "0"), whatever the arrays held before. Each system is read right
// after a dense one of its size, whose freed arrays the next may reuse.
TEST(AnswerSystem, CellsPassedOverAreEmpty) {
  using Row = std::vector<std::pair<int, std::string>>;
  class GivenRows : public CellRows {
   public:
    explicit GivenRows(const std::vector<Row>& rows) : rows_(rows) {}
    void ReadRows(int from, int to, RowCells& cells) const override {
      for (int r = from; r < to; ++r) {
        for (const auto& [col, text] : rows_[static_cast<size_t>(r)]) cells.Take(col, text);
        cells.EndRow();
      }
    }

   private:
    const std::vector<Row>& rows_;
  };
  // The same rows written out in full.
  auto full = [](const std::vector<Row>& rows, int n) {
    std::vector<std::string> lines;
    for (const Row& row : rows) {
      std::vector<std::string> texts(static_cast<size_t>(n) + 1);
      for (const auto& [col, text] : row) texts[static_cast<size_t>(col)] = text;
      lines.insert(lines.end(), texts.begin(), texts.end());
    }
    return lines;
  };
  auto dense = [](int n) {
    std::vector<Row> rows(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) rows[static_cast<size_t>(r)].emplace_back(c, std::to_string(c == r ? 3 * n : 1 + c % 5));
    return rows;
  };
  auto diagonal = [](int n, const Row& extraInLastRow) {
    std::vector<Row> rows(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) rows[static_cast<size_t>(r)] = {{r, "2"}, {n, std::to_string(2 * (r + 1))}};
    for (const auto& cell : extraInLastRow) rows.back().push_back(cell);
    return rows;
  };
  const struct {
    const char* name;
    int n;
    std::vector<Row> rows;
  } cases[] = {
      {"BeforeBetweenAfter", 3, {{{1, "4"}}, {{0, "1"}, {2, "5"}}, {{0, "2"}, {1, "1"}, {2, "1"}, {3, "7"}}}},
      {"RowWithNothing", 3, {{{0, "1"}, {3, "2"}}, {}, {{2, "4"}, {3, "8"}}}},
      {"OnlyTheLastColumn", 2, {{{2, "1"}}, {{2, "1"}}}},
      {"LargeDiagonal", 230, diagonal(230, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> before = dense(c.n);
    for (int k = 0; k < 2; ++k) AnswerSystem(c.n, '.', GivenRows(before), {});
    const SystemAnswer given = AnswerSystem(c.n, '.', GivenRows(c.rows), {});
    const std::vector<std::string> lines = full(c.rows, c.n);
    const auto views = Views(lines);
    const SystemAnswer written = AnswerSystem(c.n, '.', LineRows(views, c.n), {});
    ExpectSameAnswer(given, written);
    for (int r = 0; r < c.n; ++r)
      for (int col = 0; col <= c.n; ++col) EXPECT_EQ(given.texts.Text(r, col), written.texts.Text(r, col));
  }
}

// A hook's error passes through (Compute ends at a cell beyond the double
// range this way).
TEST(AnswerSystem, AHooksErrorPassesThrough) {
  const std::vector<std::string> lines = {"2", "1", "5", "1", "-1", "1"};
  const auto views = Views(lines);
  AnswerHooks hooks;
  hooks.read = [](const SystemAnswer&) -> bool { throw std::runtime_error("stop"); };
  EXPECT_THROW(AnswerSystem(2, '.', LineRows(views, 2), hooks), std::runtime_error);
}

}  // namespace
