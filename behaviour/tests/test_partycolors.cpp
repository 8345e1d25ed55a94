// The party colours handed to the graphics engine: its min-tile colour of a party is the base
// colour brightened by the party's second factor; the scaled colours, the start factors and the
// vivid and neutral shades.
#include <gtest/gtest.h>

#include "behaviour/party/partycolors.h"
#include "gfx/engine/partycolors.h"

#include <iterator>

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

// Saves the colour table and the factors and puts them back.
class PartyShades : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::copy(std::begin(g_partyColors), std::end(g_partyColors), colors);
        std::copy(std::begin(g_partyColorFactor1), std::end(g_partyColorFactor1), factor1);
        resetNeutralColorReference();
    }
    void TearDown() override
    {
        std::copy(std::begin(colors), std::end(colors), g_partyColors);
        std::copy(std::begin(factor1), std::end(factor1), g_partyColorFactor1);
        resetNeutralColorReference();
        updateAllNeutralColorShades();
        updateAllPartyColorShades();
    }
    uint32_t colors[9] = {};
    float factor1[9] = {};
};

TEST_F(PartyShades, TheStartFactorsFollowTheTable)
{
    const float third[9] = {2.5f, 6.0f, 2.5f, 3.4285714f, 2.5f, 1.5f, 2.5f, 2.5f, 2.5f};
    const float fourth[9] = {1.0f, 2.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t p = 0; p < 9; ++p) {
        EXPECT_FLOAT_EQ(g_partyColorFactor1[p], 2.0f) << p;
        EXPECT_FLOAT_EQ(g_partyColorFactor3[p], third[p]) << p;
        EXPECT_FLOAT_EQ(g_partyColorFactor4[p], fourth[p]) << p;
    }
}

TEST_F(PartyShades, ScaledColoursClampEachChannel)
{
    g_partyColors[4] = 0xFF90A0B0;
    EXPECT_EQ(partyColorScaledC(4), 0xFFFFFFFFu);
    // Party 1 (0xFF000A14): C doubles it, B multiplies it by its fourth factor 2.5.
    EXPECT_EQ(partyColorScaledC(1), 0xFF001428u);
    EXPECT_EQ(partyColorScaledB(1), 0xFF001932u);
    EXPECT_EQ(partyColorScaledC(9), 0u);
    EXPECT_EQ(partyColorScaledB(-1), 0u);
}

TEST_F(PartyShades, VividAndNeutralShades)
{
    updateAllNeutralColorShades();
    updateAllPartyColorShades();
    // Party 0's base colour is a pure grey (black): both shades keep it.
    EXPECT_EQ(getVividShade(0), 0xFF000000u);
    EXPECT_EQ(getNeutralShade(0), 0xFF000000u);
    // Party 8's grey too.
    EXPECT_EQ(getVividShade(8), 0xFF282828u);
    EXPECT_EQ(getNeutralShade(8), 0xFF282828u);
    // Party 3 (dark red): full red at half lightness.
    EXPECT_EQ(getVividShade(3), 0xFFFF0000u);
    // Party 2 (dark green): full green.
    EXPECT_EQ(getVividShade(2), 0xFF00FF00u);
    // Neutral: party 1's colour times 6 (0xFF003C78) gives saturation 1 and lightness 60 / 255; a
    // colour keeps its hue with that saturation and lightness: party 1 comes out as that colour
    // (up to the truncation of the conversion).
    const uint32_t neutral1 = getNeutralShade(1);
    EXPECT_EQ(neutral1 & 0xFFFF0000u, 0xFF000000u);
    EXPECT_NEAR(double((neutral1 >> 8) & 0xFF), 60.0, 1.0);
    EXPECT_NEAR(double(neutral1 & 0xFF), 120.0, 1.0);
    EXPECT_EQ(getNeutralShade(3) & 0xFF00FFFFu, 0xFF000000u) << "red keeps its hue";
    EXPECT_GT((getNeutralShade(3) >> 16) & 0xFF, 0x70u);
    EXPECT_EQ(getVividShade(9), 0u);
}

TEST_F(PartyShades, SettingAColourDerivesBothShadesAndReachesTheEngine)
{
    g_gfxPartyColors = GfxPartyColors();
    updateAllNeutralColorShades();
    do_party_setColor(5, 0xFF0000FF);
    EXPECT_EQ(getVividShade(5), 0xFF0000FFu);
    EXPECT_EQ(getNeutralShade(5) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GT(getNeutralShade(5) & 0xFF, 0u);
    EXPECT_EQ(g_gfxPartyColors.colors[5], 0xFF0000FFu);
    g_gfxPartyColors = GfxPartyColors();
}

}  // namespace
}  // namespace zq
