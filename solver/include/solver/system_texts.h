// The cell texts of a system of n equations, and the one rule by which every
// command takes a cell text.
//
// ClassifyCell(text, separator[, value])
//   The rule: a text that is a number (solver/number_text.h) is taken as it
//   is written; any other text counts as 0 and is written "0" (kNotNumberText)
//   wherever a command writes it back; a number whose rounding to a double
//   would exceed the largest finite double is kBeyondDouble, which ends the
//   command that meets it with "Floating point overflow". Compute, the load
//   command, velmora-solve and the exact answer all go through here.
//   Examples ('.' as separator): "2.5" kNumber 2.5; " 7 " kNumber 7; "abc",
//   "", "1,5" kNotNumber 0; "1e309" kBeyondDouble.
//
// SystemTexts: n rows of n + 1 texts (the n coefficients, then the right-hand
// side) with the decimal separator they are read with, as a command left them
// after the rule: every text is a number (a cell that is none is kept as
// "0"). Put() trusts its caller for that; FromLines() applies the rule itself.
//
// Built row by row: Put(col, text) for columns 0..n in increasing order, any
// of them left out, then EndRow(); a column left out is "0". All texts share
// one buffer, so a full system of 1000 unknowns of short numbers costs about
// 8 MB and no allocation of its own per cell. Texts of more than 4 GB in all
// are refused with std::bad_alloc.
//
// Example:
//   SystemTexts t(2, '.');
//   t.Put(0, "2"); t.Put(2, "5"); t.EndRow();    // (2, 0 | 5)
//   t.Put(0, "1"); t.Put(1, "-1"); t.Put(2, "1"); t.EndRow();
//   t.Text(0, 1) == "0", t.Text(1, 1) == "-1"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "solver/extended.h"

enum class CellKind : uint8_t { kNumber, kNotNumber, kBeyondDouble };

inline constexpr std::string_view kNotNumberText = "0";

// `value` gets the number, or 0 for anything else.
CellKind ClassifyCell(std::string_view text, char separator, Extended& value);
// The same without the value, for a command that only keeps the text.
CellKind ClassifyCell(std::string_view text, char separator);

class SystemTexts {
 public:
  SystemTexts(int n, char separator);

  // The data-file lines of a system of n unknowns (n(n + 1) of them, equation
  // by equation), each taken by the rule under `separator`. Fails with
  // EOverflow for a number beyond the double range, as the load command does.
  static SystemTexts FromLines(const std::vector<std::string_view>& lines, int n, char separator);

  // Inline: Compute calls it once per cell.
  void Put(int col, std::string_view text) {
    const size_t cell = static_cast<size_t>(rows_) * Width() + static_cast<size_t>(col);
    if (ends_.size() < cell) FillTo(cell);
    Append(text);
  }
  void EndRow();

  int Unknowns() const { return n_; }
  char Separator() const { return separator_; }
  // Rows finished with EndRow(); the system is complete at Unknowns().
  int Rows() const { return rows_; }
  std::string_view Text(int row, int col) const;
  // The bytes of all texts together, for a bound on the work they make.
  size_t Bytes() const { return bytes_.size(); }

 private:
  size_t Width() const { return static_cast<size_t>(n_) + 1; }
  void FillTo(size_t cells);
  void Append(std::string_view text) {
    if (bytes_.size() + text.size() > UINT32_MAX) TooLarge();
    bytes_.append(text);
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  }
  [[noreturn]] static void TooLarge();

  int n_;
  char separator_;
  int rows_ = 0;
  std::string bytes_;
  std::vector<uint32_t> ends_;  // where each cell's text ends in bytes_, row after row
};
