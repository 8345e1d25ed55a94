#pragma once
// An object's key (opsid): setting it with the values a group shares, moving the object's entry
// in the opsid grid and the opsid map with it.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// The object takes the key, the script lock and the heading; its opsid-grid entry moves to the
// key and the opsid map names it for the key.
void setOpsIdAndFacing(_OBJECT* object, int32_t opsId, int32_t lockThread, int16_t heading);
// The object takes a new run-time key from the key counter (entered in the opsid map unless
// destroyed, and in the opsid grid while filed there and active).
void takeNewRunTimeKey(_OBJECT* object);

}  // namespace zq
