// The x87 floating-point environment the computations rely on: 64-bit
// significand, round to nearest with ties to even, every exception masked (the
// code detects overflow from the status flags instead of trapping).
#pragma once

#include <cstdint>

namespace x87 {

inline uint16_t ControlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void SetControlWord(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }

// Precision control 11 (extended), rounding control 00 (nearest), all six
// exception masks set.
inline constexpr uint16_t kExtendedNearest = 0x037F;

inline constexpr uint16_t kOverflowFlag = 0x08;

inline uint16_t StatusWord() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=m"(sw) : : "memory");
  return sw;
}

inline void ClearFlags() { asm volatile("fnclex" : : : "memory"); }

inline bool OverflowRaised() { return (StatusWord() & kOverflowFlag) != 0; }

// Puts the extended, round-to-nearest environment in force for a scope and
// gives the caller's back afterwards.
class Scope {
 public:
  Scope() : saved_(ControlWord()) {
    SetControlWord(kExtendedNearest);
    ClearFlags();
  }
  ~Scope() {
    ClearFlags();
    SetControlWord(saved_);
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  uint16_t saved_;
};

}  // namespace x87
