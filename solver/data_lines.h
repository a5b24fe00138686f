// The lines of a data file's bytes, found 64 bytes at a time: the core's own
// scanning, shared by the line count and split (data_file.cpp) and by the
// rows read straight out of the bytes (DataFileRows, system_answer.cpp).
//
// The bytes given are the data part only (up to the first byte 0, which the
// callers cut off first). The reading rules are those of solver/data_file.h.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace data_lines {

// The line ends of a block of 64 bytes: bit i for byte i.
struct EndMasks {
  uint64_t cr = 0, lf = 0;
};

inline EndMasks Masks(const char* p) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  EndMasks m;
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m.cr |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))) << (16 * k);
    m.lf |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))) << (16 * k);
  }
  return m;
}

// Calls block(offset, ends, marks) for each 64 bytes of the data from `from`
// on, until it returns false: `marks` has a bit at every CR and LF, `ends` at
// those that end a line (a CR, or an LF not right after a CR: CR LF is one
// line end, LF CR two). The last block is copied into zeros, which end
// nothing. Returns false when the block stopped the walk.
template <typename Block>
bool ForEachBlock(std::string_view bytes, size_t from, Block&& block) {
  // A CR as the byte before the block.
  uint64_t crBefore = from > 0 && from <= bytes.size() && bytes[from - 1] == '\r' ? 1 : 0;
  for (size_t offset = from; offset < bytes.size(); offset += 64) {
    EndMasks m;
    if (bytes.size() - offset >= 64) {
      m = Masks(bytes.data() + offset);
    } else {
      char last[64] = {};
      std::memcpy(last, bytes.data() + offset, bytes.size() - offset);
      m = Masks(last);
    }
    const uint64_t afterCr = (m.cr << 1) | crBefore;
    crBefore = m.cr >> 63;
    if (!block(offset, m.cr | (m.lf & ~afterCr), m.cr | m.lf)) return false;
  }
  return true;
}

// Calls line(text) for each line that begins at `from` or later, by the
// reading rules (every line end ends one line, and text after the last one is
// a line too), until it returns false. `from` is 0 or where a line begins
// (LineStart).
template <typename Line>
void ForEachLine(std::string_view bytes, size_t from, Line&& line) {
  size_t start = from;
  const bool whole = ForEachBlock(bytes, from, [&](size_t offset, uint64_t ends, uint64_t marks) {
    for (; marks != 0; marks &= marks - 1) {
      const auto bit = static_cast<unsigned>(__builtin_ctzll(marks));
      const size_t at = offset + bit;
      if ((ends >> bit) & 1 && !line(std::string_view(bytes.data() + start, at - start))) return false;
      start = at + 1;  // past a line end, or past the LF of a CR LF
    }
    return true;
  });
  if (whole && start < bytes.size()) line(bytes.substr(start));
}

// Where line `number` (from 0) begins: past the line end of the line before
// it, CR LF taken whole. bytes.size() when the lines before it end there or
// there are fewer lines.
inline size_t LineStart(std::string_view bytes, size_t number) {
  if (number == 0) return 0;
  size_t before = 0;  // line ends in the blocks already passed
  size_t start = bytes.size();
  ForEachBlock(bytes, 0, [&](size_t offset, uint64_t ends, uint64_t) {
    const auto here = static_cast<size_t>(__builtin_popcountll(ends));
    if (before + here < number) {
      before += here;
      return true;
    }
    for (; before + 1 < number; ++before) ends &= ends - 1;  // the line ends before the one wanted
    start = offset + static_cast<size_t>(__builtin_ctzll(ends)) + 1;
    if (start < bytes.size() && bytes[start - 1] == '\r' && bytes[start] == '\n') ++start;
    return false;
  });
  return start;
}

}  // namespace data_lines
