// The floating-point environment every number of the program is computed in:
// x87 extended precision (64-bit significand), rounding to nearest with ties to
// even, every exception masked (overflow is detected from the status flags).
// The conversions of number_text.h and SolveSystem rely on it; a program sets
// it once at start and again after a floating-point error, when a computation
// may have left another one behind.
#pragma once

// Puts the environment in force for the calling thread.
void UseExtendedPrecision();

// Clears the exception flags a failed computation left raised, then puts the
// environment back in force.
void RestoreAfterFloatError();
