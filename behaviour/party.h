#pragma once
// The party records of the game: party 0 (the world) and the eight player parties. The item
// database's loading sizes their per-type tables, the level start fills them.

#include <cstdint>
#include <vector>

namespace zq {

struct _PARTY {
    uint8_t bRevealAll = 0;
    uint8_t bActive = 0;
    int16_t sSupply = 0;       // supply points in use
    int16_t sSupplyBound = 0;  // supply points bound by objects that charge bound supply
    // One counter per object type.
    std::vector<uint16_t> typeCounters;
    // One bit per object type.
    std::vector<bool> typeBits;
};

inline constexpr int32_t kPartyRecordCount = 9;

extern _PARTY g_parties[kPartyRecordCount];

// The record of a party number; null outside 0..8.
_PARTY* partyRecord(int32_t party);

}  // namespace zq
