#pragma once
// Release of the command-menu marker objects: every record of types 98 and 97 goes back from the
// marker pool's used list to its free list, and the interface is asked to refresh.

#include <cstdint>

namespace zq {

inline constexpr int16_t kMarkerMenuItemType = 98;
inline constexpr int16_t kMarkerMenuType = 97;
// The interface-refresh bit that asks the in-game mouse handling to refresh.
inline constexpr uint32_t kMouseRefreshBit = 0x100;

void freeMarkerObjects();

}  // namespace zq
