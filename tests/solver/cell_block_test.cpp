// Blocks of cells as clipboard text: rows, fields and what counts as a block.
#include <gtest/gtest.h>

#include <string>

#include "solver/cell_block.h"

namespace {

// The block written back as text: fields joined by '|', rows ended by '/'.
std::string Shown(const CellBlock& block) {
  std::string out;
  for (const auto& fields : block) {
    for (size_t j = 0; j < fields.size(); ++j) {
      if (j > 0) out += '|';
      out += fields[j];
    }
    out += '/';
  }
  return out;
}

TEST(CellBlock, Split) {
  const struct {
    const char* name;
    std::string text;
    const char* block;
  } cases[] = {
      {"EmptyTextHasNoRows", "", ""},
      {"TabsAndCrLf", "1\t2\r\n3\t4\r\n", "1|2/3|4/"},
      {"SemicolonsWhenThereIsNoTab", "1;2\n3;4", "1|2/3|4/"},
      // With a tab anywhere, ';' belongs to the texts.
      {"TabWinsOverSemicolon", "a;b\tc\n", "a;b|c/"},
      {"EmptyFieldsKeepTheirColumn", "a;;b\n;c;\n", "a||b/|c|/"},
      {"SpacesTrimmedAtBothEndsOnly", " 1 2 \t  \r", "1 2|/"},
      {"LoneCrEndsARow", "1\r2\r", "1/2/"},
      {"LfCrEndsTwoRows", "1\n\r2", "1//2/"},
      {"ByteZeroEndsTheText", std::string("1;2\n3\0;4\n", 9), "1|2/3/"},
      {"RowsOfDifferentWidths", "1\n2;3;4\n", "1/2|3|4/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(SplitCellBlock(c.text)), c.block);
  }
}

TEST(CellBlock, HoldsSeveralCells) {
  const struct {
    const char* text;
    bool several;
  } cases[] = {
      {"", false},          {"5", false},       {"5\n", false},   {"5\r\n", false},   {"5\r", false},
      {"1;2", false},       {"1\t2", true},     {"\t", true},     {"5\n\n", true},    {"5\r\n6", true},
      {"5\n6\n", true},     {"5\r6", true},     {"5\n\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HoldsSeveralCells(c.text), c.several);
  }
}

}  // namespace
