/*
 * Keeps the grid's texts row by row, each row a vector of 16-byte entries sorted by column. An
 * entry holds a short text inline, or a pointer to a malloc'd block that starts with the text's
 * length. A move hands the inline bytes, pointer included, to the new entry and zeroes the
 * source's size, so a block is freed once. Set appends when the column lies right of the row's
 * last entry and binary-searches otherwise.
 */
#include "cell_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

CellStore::Entry::Entry(int32_t col, std::string_view text) : col_(col) { Assign(text); }

CellStore::Entry::Entry(Entry&& other) noexcept : col_(other.col_) { Take(other); }

CellStore::Entry& CellStore::Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    Release();
    col_ = other.col_;
    Take(other);
  }
  return *this;
}

// Moves the bytes (or the heap pointer) over and leaves `other` empty, so only
// one entry ever frees a heap block.
void CellStore::Entry::Take(Entry& other) {
  size_ = other.size_;
  // Copying all kInline bytes carries either the inline text or the heap pointer kept at their
  // end.
  std::memcpy(bytes_, other.bytes_, kInline);
  other.size_ = 0;
}

char* CellStore::Entry::HeapBlock() const {
  char* block;
  // The pointer sits in the last sizeof(char*) bytes of bytes_, at offset 3 with 8-byte pointers;
  // memcpy reads it whatever its alignment.
  std::memcpy(&block, bytes_ + kInline - sizeof block, sizeof block);
  return block;
}

void CellStore::Entry::Release() {
  // 0xFF can never be an inline length, which is at most 11.
  if (size_ == kOnHeap) std::free(HeapBlock());
  size_ = 0;
}

std::string_view CellStore::Entry::View() const {
  if (size_ != kOnHeap) return {bytes_, size_};
  const char* block = HeapBlock();
  size_t length;
  std::memcpy(&length, block, sizeof length);
  return {block + sizeof length, length};
}

void CellStore::Entry::Assign(std::string_view text) {
  // Take the new bytes first: `text` may point into this entry.
  if (text.size() <= kInline) {
    char copy[kInline];
    std::memcpy(copy, text.data(), text.size());
    Release();
    std::memcpy(bytes_, copy, text.size());
    size_ = static_cast<uint8_t>(text.size());
    return;
  }
  const size_t length = text.size();
  // Example: a 20-byte text takes 28 bytes with an 8-byte size_t, the length first.
  auto* block = static_cast<char*>(std::malloc(sizeof length + length));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &length, sizeof length);
  std::memcpy(block + sizeof length, text.data(), length);
  Release();
  std::memcpy(bytes_ + kInline - sizeof block, &block, sizeof block);
  size_ = kOnHeap;
}

namespace {

template <typename Row>
auto FindColumn(Row& row, int col) {
  // Gives the first entry whose column is not below col; callers still check for equality.
  return std::lower_bound(row.begin(), row.end(), col, [](const auto& e, int c) { return e.Col() < c; });
}

}  // namespace

std::string_view CellStore::Text(int col, int row) const {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= rows_.size()) return {};
  const Row& r = rows_[static_cast<size_t>(row)];
  const auto it = FindColumn(r, col);
  if (it == r.end() || it->Col() != col) return {};
  return it->View();
}

void CellStore::Set(int col, int row, std::string_view text) {
  if (row < 0 || col < 0) return;
  const auto rowIndex = static_cast<size_t>(row);
  if (rowIndex >= rows_.size()) {
    if (text.empty()) return;
    // Only a non-empty text creates rows past the end; clearing there changes nothing.
    rows_.resize(rowIndex + 1);
  }
  Row& r = rows_[rowIndex];
  // Rows are usually written left to right (loading, typing a row): append.
  if (r.empty() || r.back().Col() < col) {
    // Example: with columns 2 and 5 stored, column 7 appends here, while column 4 is inserted
    // before 5 below.
    if (!text.empty()) r.emplace_back(col, text);
    return;
  }
  const auto it = FindColumn(r, col);
  if (it != r.end() && it->Col() == col) {
    if (text.empty())
      r.erase(it);
    else
      it->Assign(text);
  } else if (!text.empty()) {
    r.emplace(it, col, text);
  }
}

void CellStore::ClearRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // Swapping with an empty vector also gives the capacity back, which clear() would keep.
  Row().swap(rows_[static_cast<size_t>(row)]);
}

size_t CellStore::Count() const {
  size_t count = 0;
  for (const Row& r : rows_) count += r.size();
  return count;
}
