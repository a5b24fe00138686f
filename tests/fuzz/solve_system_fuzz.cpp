// Fuzz target: SolveSystem itself, on systems built from the input bytes,
// blocked and threaded, against the plain loops with every entry of the block,
// the outcome and every delivery compared bit for bit (solve_oracle.h).
//
// Input: byte 0 chooses n (2..65, panels and column groups of every width; or
// 96..200, several panels shared out among the threads), byte 1 the thread
// count (1..3), a mix of ordinary entries and the finer steps of a large n, which a generator seeded from the
// input lays out over the whole matrix. The rest of the input places entries
// of any kind, the hard ones too, each at a place it names. A few hard values
// in a large system keep it solvable; a matrix full of them would overflow in
// its first steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solve_oracle.h"

namespace {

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

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  uint64_t state_;
  uint64_t word_ = 0;
  int spare_ = 0;
};

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
  return h;
}

// The 10 significant bytes of an Extended real: significand (explicit
// integer bit at 63), then sign and biased exponent.
struct Bits {
  unsigned char bytes[kExtendedBytes];
  Bits(bool negative, unsigned exponent, uint64_t significand) {
    std::memcpy(bytes, &significand, 8);
    const auto top = static_cast<uint16_t>((negative ? 0x8000u : 0u) | (exponent & 0x7fffu));
    std::memcpy(bytes + 8, &top, 2);
  }
  explicit Bits(Extended v) { std::memcpy(bytes, &v, kExtendedBytes); }
};

constexpr unsigned kBias = 16383;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

enum Kind : uint8_t {
  kDigit,         // -8..7 from the payload (0 is +0)
  kZero,
  kNegativeZero,
  kAbove,         // a copy of an entry above in the same column, maybe negated: pivot ties
  kAboveNudged,   // that entry a few units in the last place away: mostly the same double, a tie too
  kShort,         // 17 significant bits, exponent -64..63
  kWide,          // 17 significant bits, exponent -1100..1099: beyond and below the double range
  kHard,          // values that test the edges: see Hard()
};

// How often each kind comes, in sixteen slots: the ordinary entries of each
// of the four mixes, and the entries the input places.
constexpr Kind D = kDigit, Z = kZero, M = kNegativeZero, A = kAbove, N = kAboveNudged, S = kShort, W = kWide,
               H = kHard;
constexpr Kind kMixes[4][16] = {
    {D, D, D, D, D, D, D, D, D, D, D, Z, M, A, N, S},  // dense: regular systems, back substitution
    {Z, M, Z, M, Z, M, Z, M, D, D, D, D, D, A, N, S},  // sparse: rows skip steps
    {A, A, A, A, A, A, N, N, N, N, D, D, D, D, Z, M},  // ties
    {W, W, W, D, D, D, D, D, D, D, Z, M, A, N, S, S},  // magnitudes far apart
};
constexpr Kind kPlaced[16] = {D, Z, M, A, N, S, W, H, H, H, H, H, H, H, H, H};

// The hard cases, chosen by the kind byte's payload p.
Bits Hard(unsigned p, ByteSource& in) {
  const uint8_t b = in.Next();
  const bool negative = b & 0x80;
  const uint64_t top16 = in.Next16() << 47;  // below the integer bit
  if (p < 3) {
    // Subnormal: exponent field 0, no integer bit.
    return Bits(negative, 0, std::max<uint64_t>(in.Next16(), 1) << (b % 48));
  }
  if (p < 5) {
    // Normal Extended reals below the double range, 2^-1100 .. 2^-1021: zero
    // or subnormal as doubles, so as pivot magnitudes.
    return Bits(negative, kBias - 1100 + b % 80, kIntegerBit | top16);
  }
  if (p < 9) {
    // At and beyond the double range, where pivot magnitudes compare as
    // Extended reals: the edge itself (DBL_MAX + half an ulp), the largest
    // magnitude below it, DBL_MAX, 2^1024, or anything up to 2^16000.
    switch (b % 8) {
      case 0: return Bits(negative, kBias + 1023, 0xfffffffffffffc00u);
      case 1: return Bits(negative, kBias + 1023, 0xfffffffffffffbffu);
      case 2: return Bits(negative, kBias + 1023, 0xfffffffffffff800u);
      case 3: return Bits(negative, kBias + 1024, kIntegerBit);
      default: return Bits(negative, kBias + 1024 + static_cast<unsigned>(in.Next16() % 14977), kIntegerBit | top16);
    }
  }
  if (p < 11) {
    // Near the top of the Extended range: the next operation may overflow.
    return Bits(negative, 0x7ffe - (b & 7u), kIntegerBit | top16);
  }
  if (p < 13) {
    // Infinities and NaNs.
    return Bits(negative, 0x7fff, (b & 1) ? kIntegerBit : kIntegerBit | uint64_t{1} << 62 | top16 >> 2);
  }
  // Any 80-bit pattern, the unsupported encodings included.
  Bits bits(false, 0, 0);
  bits.bytes[0] = b;
  for (int i = 1; i < kExtendedBytes; ++i) bits.bytes[i] = in.Next();
  return bits;
}

Bits Entry(const oracle::Block& a, int r, int c, const Kind* kinds, ByteSource& in) {
  const uint8_t k = in.Next();
  const unsigned p = k >> 4;
  const Kind kind = kinds[k & 15];
  switch (kind) {
    case kZero: return Bits(0.0L);
    case kNegativeZero: return Bits(-0.0L);
    case kAbove:
    case kAboveNudged: {
      if (r == 0) break;
      const int from = std::max(0, r - 1 - static_cast<int>(p & 3));
      Extended v = a[from][c];
      // A zero stays a zero: its neighbour is the smallest subnormal, whose
      // place among the hard values is the input's to choose.
      if (kind == kAboveNudged && v != 0.0L) {
        for (unsigned i = 0; i <= (p & 3); ++i) v = nextafterl(v, (p & 8) ? HUGE_VALL : -HUGE_VALL);
      }
      Bits bits(v);
      if (p & 4) bits.bytes[9] ^= 0x80;
      return bits;
    }
    case kShort:
    case kWide: {
      const uint64_t e = in.Next16();
      const unsigned exponent = kind == kShort ? kBias + (e & 0x7fu) - 64 : kBias + (e & 0x7fff) % 2200 - 1100;
      return Bits(e & 0x8000, exponent, kIntegerBit | in.Next16() << 47);
    }
    case kHard: return Hard(p, in);
    case kDigit: break;
  }
  return Bits(static_cast<Extended>(static_cast<int>(p) - 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t seed = Fnv1a(data, size);
  ByteSource in(data, size, seed);
  const uint8_t nByte = in.Next();
  const uint8_t setup = in.Next();
  const int threads = 1 + setup % 3;
  const int mix = setup / 3 % 4;
  // One input in sixteen is a large system: they cost a hundred times more.
  const int n = nByte < 240 ? 2 + nByte % 64 : std::min(200, 96 + (nByte - 240) * 7 + setup / 12 % 7);

  // Step 1: the ordinary entries, row by row.
  oracle::Block a(n);
  ByteSource generated(nullptr, 0, seed);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= n; ++c) a.SetBits(r, c, Entry(a, r, c, kMixes[mix], generated).bytes);

  // Step 2: the entries the input places: two bytes name the place, the
  // next ones the entry.
  const auto cells = static_cast<uint64_t>(n) * static_cast<uint64_t>(n + 1);
  while (!in.Exhausted()) {
    const uint64_t place = in.Next16() % cells;
    const int r = static_cast<int>(place / static_cast<uint64_t>(n + 1)), c = static_cast<int>(place % static_cast<uint64_t>(n + 1));
    a.SetBits(r, c, Entry(a, r, c, kPlaced, in).bytes);
  }

  // Step 3: the row and column SolveSystem never touches: NaNs that name
  // their place.
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n + 1; ++c)
      if (r == n || c == n + 1)
        a.SetBits(r, c, Bits(true, 0x7fff, kIntegerBit | uint64_t{1} << 62 | static_cast<uint64_t>(r) << 16 | static_cast<uint64_t>(c)).bytes);

  oracle::ExpectSolveAsPlainLoops(n, a, threads);
  return 0;
}
