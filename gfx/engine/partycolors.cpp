// The engine's party colour table.
#include "gfx/engine/partycolors.h"

#include <algorithm>

namespace zq {

// Holds the shared party colour table and computes brightness-scaled colours from it.
GfxPartyColors g_gfxPartyColors;

uint32_t partyColorScaledA(int32_t n)
{
    if (n < 0 || n >= kGfxPartyCount)
        return 0;
    const uint32_t colour = g_gfxPartyColors.colors[n];
    const float factor = g_gfxPartyColors.factors[n];
    uint32_t out = colour & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float channel = static_cast<float>((colour >> shift) & 0xFF) * factor;
        // Clamped before the shift so no channel spills into the next: 200 at factor 1.5 gives
        // 300, stored as 255.
        out |= static_cast<uint32_t>(std::clamp(channel, 0.0f, 255.0f)) << shift;
    }
    return out;
}

}  // namespace zq
