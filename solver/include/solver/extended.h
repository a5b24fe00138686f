// The Extended real: the x87 80-bit extended-precision number every
// computation of Velmora uses (sign, 15-bit exponent, 64-bit significand).
#pragma once

#include <cfloat>
#include <cstring>

using Extended = long double;

static_assert(LDBL_MANT_DIG == 64, "Extended must be the x87 80-bit format");
static_assert(LDBL_MAX_EXP == 16384, "Extended must have a 15-bit exponent");
static_assert(sizeof(void*) == 8, "the array block layout assumes 8-byte pointers");

// Only the first 10 bytes of a long double carry its value; the rest is padding
// whose contents are arbitrary. Values are the same exactly when these match.
inline constexpr int kExtendedBytes = 10;

inline bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, kExtendedBytes) == 0;
}
