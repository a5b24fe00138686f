// alloc_array: an array of any number of dimensions in one heap block.
//
//   void* alloc_array(int D, int s, int d0, int d1, ..., int d(D-1));
//
// Takes the dimension count D, the element size s in bytes and exactly D
// extents, outermost first. Returns one malloc'd block laid out as
//
//   [level-0 table][level-1 table]...[level-(D-2) table][gap][elements]
//
// where the level-l table holds d0*...*dl pointers into the next level (the
// last level points at element rows), the gap g = (s - T mod s) mod s makes the
// element region start at an offset that is a multiple of s (T = total table
// bytes), and the elements follow in row-major order, uninitialised. For D = 1
// there are no tables and the block is the element array itself. For D >= 2
// the block is its level-0 table, so it can be indexed as ((T**)block)[i][j].
//
// Release the block with one call of free(); there is nothing else to release.
//
// Fails with nullptr when D <= 0, s <= 0, an extent is not positive, the total
// size does not fit in a 32-bit signed int, or the heap refuses. When the heap
// refuses the block itself, "Error allocating <D> dim matrix of size <bytes>"
// and a line feed are written to standard output.
//
// Example: alloc_array(2, 10, 3, 4) -> 150 bytes: row pointers at offsets 0, 8,
// 16 (T = 24, g = 6) pointing at offsets 30, 70 and 110.
#pragma once

#include <cstdio>
#include <cstdlib>

void* alloc_array(int D, int s, ...);

// Where alloc_array writes its "Error allocating ..." line: stdout until a
// program chooses otherwise. velmora-solve sends it to stderr, so its standard
// output holds result lines only; the window keeps stdout. nullptr means
// stdout again.
void SetAllocMessageStream(std::FILE* stream);

// Owns one block from alloc_array and frees it on every way out.
template <typename T>
class ArrayBlock {
 public:
  explicit ArrayBlock(void* block) : block_(static_cast<T*>(block)) {}
  ~ArrayBlock() { std::free(block_); }
  ArrayBlock(const ArrayBlock&) = delete;
  ArrayBlock& operator=(const ArrayBlock&) = delete;
  T* get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  T* block_;
};
