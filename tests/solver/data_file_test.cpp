#include "solver/data_file.h"

#include <gtest/gtest.h>

#include "data_lines.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> out;
  for (auto line : SplitDataLines(bytes)) out.emplace_back(line);
  return out;
}

using V = std::vector<std::string>;

TEST(SplitDataLines, LineEnds) {
  const struct {
    const char* name;
    std::string bytes;
    V lines;
  } cases[] = {
      {"CrLf", "1\r\n2\r\n", {"1", "2"}},
      {"Lf", "1\n2\n", {"1", "2"}},
      {"Cr", "1\r2\r", {"1", "2"}},
      {"NoFinalEnd", "1\r\n2", {"1", "2"}},
      {"LfCrIsTwoEnds", "1\n\r2", {"1", "", "2"}},
      {"EmptyLines", "\r\n\r\n", {"", ""}},
      {"ExtraEndAddsEmptyLine", "1\r\n\r\n", {"1", ""}},
      {"Empty", "", {}},
      {"SpacesKept", " 2.5 \r\n", {" 2.5 "}},
      {"NulEndsData", std::string("1\n2\n\0" "3\n4\n", 9), {"1", "2"}},
      {"NulMidLine", std::string("12\0" "3", 4), {"12"}},
      {"OnlyNul", std::string("\0\0\0", 3), {}},
      {"BomKept", "\xef\xbb\xbf" "1\n", {"\xef\xbb\xbf" "1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.name;
}

TEST(CountDataLines, AgreesWithSplitDataLines) {
  // The count decides whether the lines are stored at all, so it must follow
  // every reading rule exactly as the split does.
  const std::string texts[] = {
      "",
      "1",
      "1\r\n2\r\n",
      "1\n2\n",
      "1\r2\r",
      "1\r\n2",
      "1\n\r2",
      "\r\n\r\n",
      "\n\r\n\r",
      "\r\r\n\n",
      "\r",
      "\n",
      "\r\n",
      "1\r\n\r\n",
      std::string("1\n2\n\0" "3\n4\n", 9),
      std::string("12\0" "3", 4),
      std::string("\0\0\0", 3),
      std::string("1\r\0\n", 4),  // the 0 splits CR LF: a lone CR, then the end
      std::string(1000, '\n'),
      std::string(1000, '\r'),
  };
  for (const std::string& text : texts) EXPECT_EQ(CountDataLines(text), SplitDataLines(text).size()) << testing::PrintToString(text);

  // Every text of up to 7 bytes over the bytes that matter: a digit, CR, LF
  // and 0 (21,845 texts).
  const char alphabet[] = {'1', '\r', '\n', '\0'};
  for (size_t length = 0; length <= 7; ++length) {
    size_t total = 1;
    for (size_t k = 0; k < length; ++k) total *= 4;
    for (size_t code = 0; code < total; ++code) {
      std::string text(length, ' ');
      for (size_t k = 0, rest = code; k < length; ++k, rest /= 4) text[k] = alphabet[rest % 4];
      ASSERT_EQ(CountDataLines(text), SplitDataLines(text).size()) << testing::PrintToString(text);
    }
  }
}

// The split and the count look for line ends 64 bytes at a time: against the
// reading rules applied byte by byte, on texts long enough to cross several
// of those blocks, with line ends at every position in and around them, and a
// CR LF, LF CR or byte 0 on each side of every block boundary.
TEST(SplitDataLines, AgreesWithTheRulesByteByByte) {
  auto plain = [](std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
      if (bytes[i] != '\r' && bytes[i] != '\n') {
        line += bytes[i];
        open = true;
        continue;
      }
      lines.push_back(std::exchange(line, {}));
      open = false;
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    if (open) lines.push_back(line);
    return lines;
  };
  std::mt19937 gen(5);
  const char alphabet[] = {'1', '2', ' ', '\r', '\n', '\0'};
  for (int t = 0; t < 20000; ++t) {
    std::string text(gen() % 200, ' ');
    // Mostly digits, so the line ends fall anywhere in a block; a byte 0 now and then.
    for (char& c : text) c = alphabet[gen() % 8 < 6 ? gen() % 3 : 3 + gen() % (gen() % 20 == 0 ? 3 : 2)];
    ASSERT_EQ(Lines(text), plain(text)) << testing::PrintToString(text);
    ASSERT_EQ(CountDataLines(text), plain(text).size()) << testing::PrintToString(text);
  }
  for (const size_t at : {62, 63, 64, 65, 126, 127, 128, 129})
    for (const std::string& pair : {std::string("\r\n"), std::string("\n\r"), std::string("\r\0", 2)})
      for (const size_t length : {at + 2, at + 3, size_t{200}}) {
        std::string text(length, '1');
        text.replace(at, 2, pair);
        ASSERT_EQ(Lines(text), plain(text)) << testing::PrintToString(text);
        ASSERT_EQ(CountDataLines(text), plain(text).size()) << testing::PrintToString(text);
      }
}

// Random texts of up to 200 bytes, mostly digits, with CR, LF and now and then
// a byte 0, so that line ends fall anywhere in and across the 64-byte blocks;
// then every CR LF, LF CR and CR 0 pair on each side of two block boundaries.
std::vector<std::string> TextsAcrossBlocks() {
  std::vector<std::string> texts;
  std::mt19937 gen(7);
  const char alphabet[] = {'1', '2', ' ', '\r', '\n', '\0'};
  for (int t = 0; t < 3000; ++t) {
    std::string text(gen() % 200, ' ');
    for (char& c : text) c = alphabet[gen() % 8 < 6 ? gen() % 3 : 3 + gen() % (gen() % 20 == 0 ? 3 : 2)];
    texts.push_back(text);
  }
  for (const size_t at : {62, 63, 64, 65, 126, 127, 128, 129})
    for (const std::string& pair : {std::string("\r\n"), std::string("\n\r"), std::string("\r\0", 2)})
      for (const size_t length : {at + 2, at + 3, size_t{200}}) {
        std::string text(length, '1');
        for (size_t k = 5; k < length; k += 7) text[k] = '\n';  // many short lines before the pair
        text.replace(at, 2, pair);
        texts.push_back(text);
      }
  return texts;
}

// Reading on from the line the rows of a second thread start at: LineStart
// finds where each line begins (past a CR LF taken whole, even across two
// blocks), and the lines read from there are the split's lines from that one on.
TEST(LineStart, FindsEveryLineAndTheLinesReadOnFromIt) {
  for (const std::string& text : TextsAcrossBlocks()) {
    const std::string_view data = DataPart(text);
    const std::vector<std::string_view> lines = SplitDataLines(text);
    for (size_t k = 0; k <= lines.size(); ++k) {
      const size_t start = data_lines::LineStart(data, k);
      if (k < lines.size()) {
        ASSERT_EQ(start, static_cast<size_t>(lines[k].data() - text.data())) << k << testing::PrintToString(text);
      }
      std::vector<std::string_view> rest;
      data_lines::ForEachLine(data, start, [&](std::string_view line) {
        rest.push_back(line);
        return true;
      });
      ASSERT_EQ(rest, std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end()))
          << k << testing::PrintToString(text);
    }
    EXPECT_EQ(data_lines::LineStart(data, lines.size() + 1), data.size());
  }
}

// The lines velmora-solve quotes, picked in one pass: the split's lines at
// those numbers, and "" past the last line.
TEST(PickDataLines, TheSplitsLinesAtTheNumbersGiven) {
  std::mt19937 gen(8);
  for (const std::string& text : TextsAcrossBlocks()) {
    const std::vector<std::string_view> lines = SplitDataLines(text);
    std::vector<size_t> numbers;
    std::vector<std::string_view> expected;
    for (size_t k = 0; k < lines.size() + 2; ++k)
      if (gen() % 4 == 0) {
        numbers.push_back(k);
        expected.push_back(k < lines.size() ? lines[k] : std::string_view());
      }
    const std::vector<std::string_view> picked = PickDataLines(text, numbers);
    ASSERT_EQ(picked.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
      ASSERT_EQ(picked[i], expected[i]) << numbers[i] << testing::PrintToString(text);
      // The very bytes of the text, as the split's views are.
      if (numbers[i] < lines.size()) {
        ASSERT_EQ(picked[i].data(), expected[i].data());
      }
    }
  }
  EXPECT_EQ(PickDataLines("1\r\nab\r\n3\n", {1, 2}), (std::vector<std::string_view>{"ab", "3"}));
  EXPECT_TRUE(PickDataLines("1\n2\n", {}).empty());
}

TEST(UnknownsForLineCount, OnlyExactProductsFrom2To1000) {
  EXPECT_EQ(UnknownsForLineCount(6), 2);
  EXPECT_EQ(UnknownsForLineCount(12), 3);
  EXPECT_EQ(UnknownsForLineCount(20), 4);
  EXPECT_EQ(UnknownsForLineCount(1001000), 1000);
  for (size_t bad : {0ul, 1ul, 2ul, 5ul, 7ul, 13ul, 1001001ul, 1003002ul, 999999ul})
    EXPECT_EQ(UnknownsForLineCount(bad), 0) << bad;
}

TEST(UnknownsForLineCount, EveryCountFrom0To1002001) {
  // The rule stated plainly: count n*(n+1) belongs to n, for n from 2 to 1000,
  // and every other count to none. 1002001 = 1001^2 lies past 1000*1001, the
  // largest system, and short of 1001*1002, the first one too large.
  constexpr size_t kLast = 1002001;
  std::vector<int> expected(kLast + 1, 0);
  for (size_t n = 2; n <= 1000; ++n) expected[n * (n + 1)] = static_cast<int>(n);
  for (size_t count = 0; count <= kLast; ++count) ASSERT_EQ(UnknownsForLineCount(count), expected[count]) << count;
}

}  // namespace
