// Where the generating fuzz targets take their bytes from: the input while it
// lasts, then a generator seeded from the input, so that a short input still
// makes a whole system and a longer one steers more of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Bytes from the input while it lasts, then from a generator (splitmix64).
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size, uint64_t seed) : data_(data), size_(size), state_(seed) {}

  bool Exhausted() const { return next_ >= size_; }

  uint8_t Next() {
    if (next_ < size_) return data_[next_++];
    if (spare_ == 0) {
      uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
      word_ = z ^ (z >> 31);
      spare_ = 8;
    }
    --spare_;
    const auto byte = static_cast<uint8_t>(word_);
    word_ >>= 8;
    return byte;
  }

  uint64_t Next16() {
    const uint64_t high = Next();
    return high << 8 | Next();
  }

  uint64_t Next32() {
    const uint64_t high = Next16();
    return high << 16 | Next16();
  }

  // A number below `bound` (at least 1) from two bytes, or three when two
  // cannot reach every number below it.
  uint64_t Below(uint64_t bound) {
    const uint64_t bits = bound <= 0x10000 ? Next16() : Next16() << 8 | Next();
    return bits % bound;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  uint64_t state_;
  uint64_t word_ = 0;
  int spare_ = 0;
};

inline uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
  return h;
}

}  // namespace fuzz
