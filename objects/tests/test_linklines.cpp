// Tests of the link line's layers: widths and colours by style, strength and activity, and the
// scroll of the tiled style by the game time.
#include "behaviour/party/partycolors.h"
#include "objects/drawing/linklines.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

// Checks which layers linkLineLayers produces for a link line and how the tiled style moves with
// time. The expected colours come from party 1's entries in two global tables, so the fixture
// saves both before each test, puts known values in and writes the old ones back afterwards, even
// when an assertion has ended the test early.
class LinkLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        colour = g_partyColors[1];
        factor = g_partyColorFactor4[1];
        g_partyColors[1] = 0xFF102030;
        g_partyColorFactor4[1] = 2.0f;  // the ring colour: 0xFF204060
    }
    void TearDown() override
    {
        g_partyColors[1] = colour;
        g_partyColorFactor4[1] = factor;
    }
    uint32_t colour = 0;
    float factor = 0;
};

TEST_F(LinkLineTest, LayersFollowStyleStrengthAndActivity)
{
    struct Case {
        int32_t style;
        float strength;
        bool active;
        std::vector<int32_t> widths;
        uint32_t firstColour;
        bool tiled;
    };
    // F is the strength. In the second row the width is 16 / 4 = 4 and the ring colour 0xFF204060
    // is scaled by 4 / 2 = 2, which gives the same 0xFF4080C0 as the active row with strength 2.
    const Case cases[] = {
        {0, 2.0f, true, {24}, 0xFF4080C0, false},                     // 48 / F, ring x F
        {0, 4.0f, false, {4}, 0xFF4080C0, false},                     // 16 / F, ring x F / 2
        {1, 2.0f, false, {8, 8, 20, 32, 1}, 0xFF204060, false},       // four grey layers
        {2, 1.0f, true, {48, 10, 5, 16, 24, 24, 8}, 0xFF204060, false},
        {2, 1.0f, false, {16, 8}, 0xFF102030, false},
        {3, 2.0f, true, {32, 3, 5}, 0xFF204060, true},                // tiled, ring colour only
        {3, 2.0f, false, {16, 3}, 0xFF204060, true},
    };
    for (const Case& c : cases) {
        const LinkLine line{1, c.style, 0, 0, 100, 0, c.strength, c.active};
        const std::vector<LinkLineLayer> layers = linkLineLayers(line, 0, 0);
        std::vector<int32_t> widths;
        for (const LinkLineLayer& layer : layers)
            widths.push_back(layer.width);
        EXPECT_EQ(widths, c.widths) << c.style << " " << c.strength << " " << c.active;
        ASSERT_FALSE(layers.empty());
        EXPECT_EQ(layers[0].colour, c.firstColour) << c.style;
        EXPECT_EQ(layers[0].tiled, c.tiled);
        EXPECT_EQ(layers[0].blend, 1);
    }
}

TEST_F(LinkLineTest, TheTiledStyleScrollsWithTheGameTime)
{
    const LinkLine line{1, 3, 0, 0, 100, 0, 1.0f, true};
    const std::vector<LinkLineLayer> at = linkLineLayers(line, 15000, 0);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_FLOAT_EQ(at[0].scroll, 0.5f);
    EXPECT_FLOAT_EQ(at[0].meshScale, 0.75f);
    // Only the fraction of the scroll is kept: 15000 / 3333 is about 4.5005, and the four whole
    // tiles fall away.
    EXPECT_NEAR(at[2].scroll, 15000.0f / 3333.0f - 4.0f, 1e-4);
    EXPECT_EQ(at[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(linkLineGlowColour(line), 0xFF204060u);
}

}  // namespace
