/*
 * Splits pasted text into rows of cells, with lines by the data-file rules and fields trimmed of
 * spaces, and tells whether a text holds more than one cell; the fields are views into the given
 * text.
 */
#include "solver/cell_block.h"

#include "solver/data_file.h"

namespace {

std::string_view TrimSpaces(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace

CellBlock SplitCellBlock(std::string_view text) {
  // A single tab anywhere makes tab the separator on every line, so "1;2\t3" gives the fields
  // "1;2" and "3".
  const char separator = text.find('\t') != std::string_view::npos ? '\t' : ';';
  CellBlock block;
  for (std::string_view line : SplitDataLines(text)) {
    std::vector<std::string_view>& fields = block.emplace_back();
    for (;;) {
      const size_t end = line.find(separator);
      fields.push_back(TrimSpaces(line.substr(0, end)));
      if (end == std::string_view::npos) break;
      line.remove_prefix(end + 1);
    }
  }
  return block;
}

bool HoldsSeveralCells(std::string_view text) {
  // One trailing line end is dropped first, so "5\r\n" counts as one cell while "5\n\n" still
  // holds several.
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text.find_first_of("\t\r\n") != std::string_view::npos;
}
