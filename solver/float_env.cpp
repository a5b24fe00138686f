/*
 * Sets the x87 control word; after a float error, clears the flags first, then sets it again.
 */
#include "solver/float_env.h"

#include "x87.h"

void UseExtendedPrecision() { x87::SetControlWord(x87::kExtendedNearest); }

void RestoreAfterFloatError() {
  x87::ClearFlags();
  x87::SetControlWord(x87::kExtendedNearest);
}
