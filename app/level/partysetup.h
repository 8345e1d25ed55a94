#pragma once
// The party set-up of a level start: the relations of the neutral party 0, each player party's
// object list, level values, per-type counters and bits, and the fog-of-war maps of the enabled
// parties, sized from the map's size in tiles.

#include <cstdint>

namespace zq {

// Fog-of-war maps span width × 16 + 1 by height × 16 + 1 map units of a map measured in tiles.
inline constexpr int32_t kFowUnitsPerTile = 16;

// The fog-of-war extent of a map side of that many tiles; 0 (no map) for 0 tiles or less and for
// a side too large to measure.
int32_t FowMapUnits(int32_t tiles);

// Switches a party on or off: its fog-of-war map is deleted and, for an enabled party other than
// 0, made anew for the current map size.
void EnableParty(int32_t party, bool enabled);

// The party set-up at level start, in order: relations reset (a host records each of party 0's
// relations as a game message), parties 1 to 8 get a new empty object list, their level values,
// zeroed counters and every type bit set; the enabled ones get new fog-of-war maps; party 0 loses
// its map and is enabled.
void CreateFowMaps();

}  // namespace zq
