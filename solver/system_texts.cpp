/*
 * Classifies a cell's text as a number, a non-number or a number beyond double range. SystemTexts
 * keeps a system's cell texts row by row in one byte buffer, with ends_ holding each cell's end
 * offset. FromLines reads a flat list of lines and ends a row after every Width() of them; EndRow
 * pads any unfilled cells with kNotNumberText.
 */
#include "solver/system_texts.h"

#include <new>

#include "solver/errors.h"
#include "solver/number_text.h"

CellKind ClassifyCell(std::string_view text, char separator, Extended& value) {
  try {
    return TakeNumber(text, value, separator) ? CellKind::kNumber : CellKind::kNotNumber;
  } catch (const EOverflow&) {
    // Zeroed so the caller never keeps a partly parsed value alongside kBeyondDouble.
    value = 0.0L;
    return CellKind::kBeyondDouble;
  }
}

CellKind ClassifyCell(std::string_view text, char separator) {
  try {
    return IsNumber(text, separator) ? CellKind::kNumber : CellKind::kNotNumber;
  } catch (const EOverflow&) {
    return CellKind::kBeyondDouble;
  }
}

SystemTexts::SystemTexts(int n, char separator) : n_(n), separator_(separator) {
  const size_t cells = static_cast<size_t>(n) * Width();
  ends_.reserve(cells);
  bytes_.reserve(cells * 4);
}

SystemTexts SystemTexts::FromLines(const std::vector<std::string_view>& lines, int n, char separator) {
  SystemTexts texts(n, separator);
  const size_t width = texts.Width();
  for (size_t k = 0; k < lines.size(); ++k) {
    switch (ClassifyCell(lines[k], separator)) {
      case CellKind::kNumber:
        texts.Put(static_cast<int>(k % width), lines[k]);
        break;
      case CellKind::kNotNumber:
        break;  // left out: "0"
      case CellKind::kBeyondDouble:
        throw EOverflow();
    }
    // A row closes after its last column, e.g. with width 4 at k = 3 and k = 7; trailing lines
    // short of a full row close none.
    if (k % width == width - 1) texts.EndRow();
  }
  return texts;
}

void SystemTexts::FillTo(size_t cells) {
  while (ends_.size() < cells) Append(kNotNumberText);
}

void SystemTexts::TooLarge() { throw std::bad_alloc(); }

// rows_ is incremented first, so the second call with width 4 pads ends_ to 8 entries.
void SystemTexts::EndRow() { FillTo(static_cast<size_t>(++rows_) * Width()); }

std::string_view SystemTexts::Text(int row, int col) const {
  const size_t k = static_cast<size_t>(row) * Width() + static_cast<size_t>(col);
  // ends_[k] is one past cell k's last byte, so each cell starts where the previous one ended.
  const size_t begin = k == 0 ? 0 : ends_[k - 1];
  return std::string_view(bytes_).substr(begin, ends_[k] - begin);
}
