// SystemTexts: the cell texts of a system of n equations as a command read
// them, n rows of n + 1 texts (the n coefficients, then the right-hand side),
// with the decimal separator in force when they were read.
//
// Every text is a number by the core's IsNumber under that separator: a cell
// that is none is kept as "0", as Compute writes it back into the grid. Put()
// trusts its caller for that (Compute has just tested the cell); FromLines()
// tests each line itself.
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

class SystemTexts {
 public:
  SystemTexts(int n, char separator);

  // The data-file lines of a system of n unknowns (n(n + 1) of them, equation
  // by equation), each tested with IsNumber under the current process-wide
  // separator: a line that is no number is kept as "0". Fails with EOverflow
  // for a number beyond the double range, as Compute and the load command do.
  static SystemTexts FromLines(const std::vector<std::string_view>& lines, int n);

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
