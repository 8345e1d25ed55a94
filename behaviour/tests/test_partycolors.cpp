// The party colours handed to the graphics engine: its min-tile colour of a party is the base
// colour brightened by the party's second factor.
#include <gtest/gtest.h>

#include "behaviour/party/partycolors.h"
#include "gfx/engine/partycolors.h"

namespace zq {
namespace {

TEST(PartyColors, InstalledIntoTheGraphicsEngineWithTheirFactors)
{
    g_gfxPartyColors = GfxPartyColors();
    installGfxPartyColors();
    struct Case {
        int32_t party;
        uint32_t scaled;
    };
    // Each channel times 2.5, cut to an integer and at most 255; alpha kept.
    const Case cases[] = {{0, 0xFF000000}, {3, 0xFF570000}, {7, 0xFF195796}, {8, 0xFF646464}};
    for (const Case& c : cases)
        EXPECT_EQ(partyColorScaledA(c.party), c.scaled) << "party " << c.party;

    // A changed colour reaches the engine when installed again.
    const uint32_t saved = g_partyColors[5];
    g_partyColors[5] = 0x80FF4020;
    installGfxPartyColors();
    EXPECT_EQ(partyColorScaledA(5), 0x80FFA050u);
    g_partyColors[5] = saved;
    g_gfxPartyColors = GfxPartyColors();
}

}  // namespace
}  // namespace zq
