// CellStore: the texts of the coefficient grid, kept apart from its size.
//
// A text is stored per position (col, row), both counted from 0. Only
// non-empty texts take room: each row holds a vector of (column, text) entries
// sorted by column, and a text of up to 11 bytes lives inside its 16-byte entry
// (every short number does), so a full grid of 1002 x 1001 short numbers costs
// about 16 MB. Longer texts go to a heap block of their own.
//
// Contract:
//   Text(col, row)         the stored text, or an empty view when there is none;
//                          valid until the next change of that row
//   Set(col, row, text)    stores the text; the empty text removes the entry
//   ClearRow(row)          removes every text of the row, at every column, and
//                          gives its memory back
//   SetRow(row, first, texts, before)
//                          Set(first + k, row, texts[k]) for every k, in one
//                          pass over the row; before(col, text) is told each
//                          text that changes, just before it does
//   ForEachInRow(row, f)   calls f(col, text) for the row's texts, by column
// Positions must not be negative (the callers pass -1 only as "no cell" and
// never use it to read or write). Nothing here knows about the grid's size.
//
// Example: Set(3, 1, "2.5"); Set(3, 1, ""); Text(3, 1) is "" and row 1 holds
// nothing any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CellStore {
 public:
  std::string_view Text(int col, int row) const;
  void Set(int col, int row, std::string_view text);
  void ClearRow(int row);
  template <typename Before>
  void SetRow(int row, int first, const std::vector<std::string_view>& texts, Before&& before);

  template <typename F>
  void ForEachInRow(int row, F&& f) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    for (const Entry& e : rows_[static_cast<size_t>(row)]) f(e.Col(), e.View());
  }

  // Number of stored (non-empty) texts; for tests and the benchmark.
  size_t Count() const;

 private:
  // One stored text: the column, then the bytes inline (size_ 0..11) or, with
  // size_ == kOnHeap, a pointer to a heap block [size_t length][bytes].
  class Entry {
   public:
    Entry(int32_t col, std::string_view text);
    ~Entry() { Release(); }
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    int32_t Col() const { return col_; }
    std::string_view View() const;
    void Assign(std::string_view text);

   private:
    static constexpr size_t kInline = 11;
    static constexpr uint8_t kOnHeap = 0xFF;

    char* HeapBlock() const;
    void Release();
    void Take(Entry& other);

    int32_t col_;
    uint8_t size_ = 0;
    char bytes_[kInline];
  };
  static_assert(sizeof(Entry) == 16, "a stored short text must fit in 16 bytes");

  using Row = std::vector<Entry>;
  std::vector<Row> rows_;
};

template <typename Before>
void CellStore::SetRow(int row, int first, const std::vector<std::string_view>& texts, Before&& before) {
  if (row < 0 || first < 0) return;
  const auto rowIndex = static_cast<size_t>(row);
  if (rowIndex >= rows_.size()) rows_.resize(rowIndex + 1);
  Row& old = rows_[rowIndex];
  // The row anew: the entries left of the range, the range from `texts`
  // (an entry whose text stays is moved, not copied), the entries right of it.
  Row merged;
  merged.reserve(old.size() + texts.size());
  auto it = old.begin();
  for (; it != old.end() && it->Col() < first; ++it) merged.push_back(std::move(*it));
  for (size_t k = 0; k < texts.size(); ++k) {
    const int col = first + static_cast<int>(k);
    const bool stored = it != old.end() && it->Col() == col;
    const std::string_view was = stored ? it->View() : std::string_view();
    if (was != texts[k]) {
      before(col, was);
      if (!texts[k].empty()) merged.emplace_back(col, texts[k]);
    } else if (stored) {
      merged.push_back(std::move(*it));
    }
    if (stored) ++it;
  }
  for (; it != old.end(); ++it) merged.push_back(std::move(*it));
  merged.shrink_to_fit();
  old.swap(merged);
}
