#pragma once
// The party records of the game: party 0 (the world) and the eight player parties. The item
// database's loading sizes their per-type tables, the level start fills them.

#include <cstdint>
#include <vector>

namespace zq {

struct _PARTY {
    // One counter per object type.
    std::vector<uint16_t> typeCounters;
    // One bit per object type.
    std::vector<bool> typeBits;
};

inline constexpr int32_t kPartyRecordCount = 9;

extern _PARTY g_parties[kPartyRecordCount];

}  // namespace zq
