#pragma once
// An object's key (opsid): setting it with the values a group shares, moving the object's entry
// in the opsid grid and the opsid map with it.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The object takes the key, the value at offset 16 (the script lock) and the facing in degrees
// (reduced to 0 .. 359; a negative facing f gives 360 - (-f mod 360)); its opsid-grid entries move
// with the key and the opsid map names it for the key (not for -1 nor while destroyed).
void setOpsIdAndFacing(_OBJECT* object, int32_t opsId, int32_t value, int32_t facing);
// The facing reduction of setOpsIdAndFacing.
int16_t facingDegrees(int32_t facing);
// The object takes a new run-time key from the key counter (entered in the opsid map unless
// destroyed, and in the opsid grid while filed there and active).
void takeNewRunTimeKey(_OBJECT* object);

}  // namespace zq
