// Blocks of cell texts as they travel through the clipboard: rows of fields,
// the way spreadsheets put them there.
//
// Rows end as the lines of a data file do (LF, CR LF or CR; a line end at the
// very end adds no row; a byte 0 ends the text). Fields are separated by tabs,
// or by ';' when the text holds no tab at all, and lose the spaces at both
// ends; an empty field keeps its column. Nothing else about the texts changes.
//
//   SplitCellBlock("1;;2\r\n 3 ;4\r\n")   {{"1", "", "2"}, {"3", "4"}}
//   SplitCellBlock("")                    {}   (no rows)
//   HoldsSeveralCells("5\r\n")            false (one line and its end)
//   HoldsSeveralCells("1\t2")             true
#pragma once

#include <string_view>
#include <vector>

// Rows may hold different numbers of fields. The views point into the text
// the block was split from, which must outlive them.
using CellBlock = std::vector<std::vector<std::string_view>>;

CellBlock SplitCellBlock(std::string_view text);

// Whether a text is a block of several cells rather than one cell's text: it
// holds a tab, or a line break before its last line end.
bool HoldsSeveralCells(std::string_view text);
