#pragma once
// Map-layer state that initialisation puts in order before any level is loaded.

#include <cstdint>

#include "zqgen_lib/gamefuncs.h"

namespace zq {

inline constexpr int32_t kTileSetSlotCount = 63;

// Makes the list heads of the 63 tile-set slots empty.
void resetTileSetSlots();
// Clears the nine party records (flags, totals, lists).
void resetAllParties();

}  // namespace zq
