// Fuzz target: SolveSystem itself, blocked and threaded, on systems built
// from the input, against the plain loops with every entry of the block, the
// outcome and every delivery compared bit for bit (solve_oracle.h).
//
// Input: bytes 0-1 the size: half the inputs a large system, n = 96..300
// (three panels and more, shared out among the threads; the smaller ones
// more often), the others n = 1..95 (panels and column groups of every
// width). Byte 2 the matrix
// kind (below) with a parameter of it, and the threads: 1, 2, 3, or 2 and
// then 3 on the same matrix against one run of the plain loops, so three
// inputs in four run threaded. Bytes 3-6 seed a generator that lays out the
// whole matrix of that kind: a small input already makes a large system, and
// the bytes after it change a few entries without moving the rest. Those
// bytes place entries of any kind, the hard ones too, each at a place they
// name. A few hard values in a large system keep it solvable; a matrix full
// of them would overflow in its first steps.
//
// The kinds: small integers with zeros, copies and short reals here and
// there (dense); the same with most entries zero (sparse); random integers
// of up to 32 bits; diagonally dominant; ties in the pivot magnitudes
// (copies of entries above, the same within a few units in the last place,
// values of one or two magnitudes only); zero columns, whole or below some
// row; rows that make it singular (copies, multiples and sums of earlier
// rows); values near the ends of the double range, where pivot magnitudes
// stop being doubles.
//
// When the run ends it prints how many systems were large and how many ran
// threaded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_source.h"
#include "solve_oracle.h"

namespace {

using fuzz::ByteSource;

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
  kTop,           // 2^990 .. 2^1024 and a little beyond: the top of the double range
  kBottom,        // 2^-1100 .. 2^-1000: the bottom of the double range and below
  kHard,          // values that test the edges: see Hard()
};

// How often each kind comes, in sixteen slots: the entries of the mixes the
// matrix kinds use, and the entries the input places.
constexpr Kind D = kDigit, Z = kZero, M = kNegativeZero, A = kAbove, N = kAboveNudged, S = kShort, W = kWide,
               T = kTop, B = kBottom, H = kHard;
constexpr Kind kDenseMix[16] = {D, D, D, D, D, D, D, D, D, D, D, Z, M, A, N, S};
constexpr Kind kSparseMix[16] = {Z, M, Z, M, Z, M, Z, M, D, D, D, D, D, A, N, S};
constexpr Kind kTiesMix[16] = {A, A, A, A, A, A, N, N, N, N, D, D, D, D, Z, M};
constexpr Kind kEdgesMix[16] = {T, T, T, T, T, B, B, W, W, D, D, D, Z, A, N, S};
constexpr Kind kPlaced[16] = {D, Z, M, A, N, S, W, T, B, H, H, H, H, H, H, H};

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
    case kTop:
    case kBottom: {
      const auto e = static_cast<unsigned>(in.Next16());
      const unsigned exponent = kind == kTop ? kBias + 990 + (e & 0x7fff) % 36 : kBias - 1100 + (e & 0x7fff) % 101;
      // Mostly the top significand bits all set, the double range's own edge.
      const uint64_t significand = p < 8 ? ~uint64_t{0} << (p * 2) : kIntegerBit | in.Next16() << 47;
      return Bits(e & 0x8000, exponent, significand);
    }
    case kHard: return Hard(p, in);
    case kDigit: break;
  }
  return Bits(static_cast<Extended>(static_cast<int>(p) - 8));
}

// A random integer with up to `bits` bits, either sign.
Extended Integer(ByteSource& g, unsigned bits) {
  const uint64_t magnitude = g.Next32() & ((uint64_t{1} << bits) - 1);
  return g.Next() & 1 ? -static_cast<Extended>(magnitude) : static_cast<Extended>(magnitude);
}

enum MatrixKind : uint8_t { kDense, kSparse, kIntegers, kDominant, kTies, kZeroColumns, kSingularRows, kNearDoubleRange };

// Rows 0..n-1, columns 0..n of `a`, of the given kind; `param` (0..7) varies
// it.
void Fill(oracle::Block& a, int n, MatrixKind kind, unsigned param, ByteSource& g) {
  auto fromMix = [&](const Kind* mix) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) a.SetBits(r, c, Entry(a, r, c, mix, g).bytes);
  };
  auto integers = [&](unsigned bits) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= n; ++c) a[r][c] = Integer(g, bits);
  };
  switch (kind) {
    case kDense: fromMix(kDenseMix); break;
    case kSparse: fromMix(kSparseMix); break;
    case kIntegers: integers(4 + 4 * param); break;
    case kDominant: {
      // Each diagonal entry above the sum of the other magnitudes in its row
      // and in its column.
      integers(4 + param);
      std::vector<Extended> rows(static_cast<size_t>(n)), columns(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          if (r != c) {
            rows[static_cast<size_t>(r)] += fabsl(a[r][c]);
            columns[static_cast<size_t>(c)] += fabsl(a[r][c]);
          }
      for (int k = 0; k < n; ++k) {
        const Extended d = rows[static_cast<size_t>(k)] + columns[static_cast<size_t>(k)] + 1.0L + (g.Next() & 7);
        a[k][k] = g.Next() & 1 ? -d : d;
      }
      break;
    }
    case kTies:
      if (param < 4) {
        fromMix(kTiesMix);
      } else {
        // Magnitudes 1 and 2 (or 1 alone), with zeros: ties at every step.
        for (int r = 0; r < n; ++r)
          for (int c = 0; c <= n; ++c) {
            const uint8_t b = g.Next();
            const Extended v = b % 8 == 0 ? 0.0L : (param & 1) && (b & 0x10) ? 2.0L : 1.0L;
            a[r][c] = b & 0x80 ? -v : v;
          }
      }
      break;
    case kZeroColumns: {
      integers(7);
      for (unsigned count = 1 + param; count > 0; --count) {
        const int c = static_cast<int>(g.Below(static_cast<uint64_t>(n) + 1));
        const int from = g.Next() & 1 ? 0 : static_cast<int>(g.Below(static_cast<uint64_t>(n)));
        const Extended zero = g.Next() & 1 ? -0.0L : 0.0L;
        for (int r = from; r < n; ++r) a[r][c] = zero;
      }
      break;
    }
    case kSingularRows: {
      integers(7);
      if (n < 2) break;
      for (unsigned count = 1 + param; count > 0; --count) {
        const int r = 1 + static_cast<int>(g.Below(static_cast<uint64_t>(n) - 1));
        const int i = static_cast<int>(g.Below(static_cast<uint64_t>(r))), j = static_cast<int>(g.Below(static_cast<uint64_t>(r)));
        const uint8_t how = g.Next();
        static const Extended kFactors[] = {1.0L, -1.0L, 2.0L, 0.5L, -3.0L, 0.0L};
        const Extended f = kFactors[how % 6];
        const bool sum = how & 0x10;
        // The right-hand side too, or not: no solution then, and the same
        // singular matrix.
        const int last = how & 0x20 ? n - 1 : n;
        for (int c = 0; c <= last; ++c) a[r][c] = sum ? a[i][c] + f * a[j][c] : f * a[i][c];
      }
      break;
    }
    case kNearDoubleRange: fromMix(kEdgesMix); break;
  }
}

// The run's figures, printed when it ends.
struct Tally {
  long runs = 0, large = 0, threaded = 0, solved = 0, singular = 0, overflow = 0;
  ~Tally() {
    if (runs == 0) return;
    std::fprintf(stderr,
                 "solve_system_fuzz: %ld systems, %ld of them with n >= 96; %ld (%.0f%%) solved on 2 or 3 threads; "
                 "%ld solved, %ld singular, %ld overflowed\n",
                 runs, large, threaded, 100.0 * static_cast<double>(threaded) / static_cast<double>(runs), solved,
                 singular, overflow);
  }
} tally;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteSource in(data, size, fuzz::Fnv1a(data, size));
  const auto sizeWord = static_cast<unsigned>(in.Next16());
  const uint8_t setup = in.Next();
  const uint64_t seed = in.Next32();
  // Large systems lean towards the small end: one of 300 unknowns costs
  // thirty times what one of 96 does.
  const auto large = static_cast<int>(sizeWord % 205);
  const int n = sizeWord & 0x8000 ? 1 + static_cast<int>(sizeWord % 95) : 96 + large * large / 204;
  const auto kind = static_cast<MatrixKind>(setup & 7);
  const unsigned param = setup >> 5;
  static const std::vector<int> kThreads[4] = {{1}, {2}, {3}, {2, 3}};
  const std::vector<int>& threads = kThreads[setup >> 3 & 3];

  // Step 1: the whole matrix, from the seed.
  oracle::Block a(n);
  ByteSource generated(nullptr, 0, seed);
  Fill(a, n, kind, param, generated);

  // Step 2: the entries the input places: a place, then the entry.
  const auto cells = static_cast<uint64_t>(n) * static_cast<uint64_t>(n + 1);
  while (!in.Exhausted()) {
    const uint64_t place = in.Below(cells);
    const int r = static_cast<int>(place / static_cast<uint64_t>(n + 1)), c = static_cast<int>(place % static_cast<uint64_t>(n + 1));
    a.SetBits(r, c, Entry(a, r, c, kPlaced, in).bytes);
  }

  // Step 3: the row and column SolveSystem never touches: NaNs that name
  // their place.
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n + 1; ++c)
      if (r == n || c == n + 1)
        a.SetBits(r, c, Bits(true, 0x7fff, kIntegerBit | uint64_t{1} << 62 | static_cast<uint64_t>(r) << 16 | static_cast<uint64_t>(c)).bytes);

  const oracle::PlainSolve plain = oracle::ExpectSolveAsPlainLoops(n, a, threads);
  ++tally.runs;
  tally.large += n >= 96;
  tally.threaded += threads.back() > 1;
  tally.singular += !plain.eliminationOverflow && plain.singular;
  tally.solved += plain.Solved(n);
  tally.overflow += !plain.singular && !plain.Solved(n);
  return 0;
}
