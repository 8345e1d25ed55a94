#pragma once
// The party colour table the engine draws party-coloured min-tiles with: nine ARGB colours and a
// brightness factor per party (1 by default). The game fills it from its party colours at start-up;
// tests fill it themselves.

#include <cstdint>

namespace zq {

inline constexpr int32_t kGfxPartyCount = 9;

struct GfxPartyColors {
    uint32_t colors[kGfxPartyCount] = {};
    float factors[kGfxPartyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The party of the local player, whose colour the party-coloured sprite effects take.
    int32_t localParty = 0;
};

extern GfxPartyColors g_gfxPartyColors;

// Colour n with red, green and blue multiplied by factor n, each clamped to 255, alpha kept;
// 0 for a number outside the table.
uint32_t partyColorScaledA(int32_t n);

}  // namespace zq
