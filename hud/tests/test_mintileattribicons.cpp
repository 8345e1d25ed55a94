// The min-tile attribute icons on the null device: which icons a word draws, in which colour and
// blend mode and where, stretched at other scales, and nothing without columns, rows or icons.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hud/mintileattribicons.h"
#include "hud/tests/hudtest.h"

namespace zq::test {
namespace {

// Draws small grids of attribute words and turns the recorded pipe commands into strings, so that
// a test can compare them with a list. The fixture's addIcons registers the sprites and notes
// which pointer belongs to which index; icons then draws a grid and names each drawn sprite
// through that map, so addIcons has to run before a test expects icons. The lookup of the sprite
// list outlives a single draw, which is why it is reset around each test and once in the middle of
// one.
constexpr int32_t kIconCount = 27;

class MinTileAttribIcons : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        MinTileAttribIconsReset();
    }
    void TearDown() override
    {
        MinTileAttribIconsReset();
        HudTest::TearDown();
    }

    // "GUI_Leic" with white blocks at the given indices (all 27 by default).
    void addIcons(std::vector<int32_t> indices = {})
    {
        // An empty vector thus means the full set, not an empty list.
        if (indices.empty())
            for (int32_t i = 0; i < kIconCount; ++i)
                indices.push_back(i);
        auto* list = new CPureGfxList;
        for (int32_t i : indices) {
            list->setAt(size_t(i), TestFonts::block(16, 16));
            // The key is the pointer read back from the list, the same one a draw command carries,
            // so a recorded sprite can be named by its index.
            m_index[list->getAt(size_t(i))] = i;
        }
        ASSERT_TRUE(g_resGfx.add("GUI_Leic", list));
    }

    // Each drawn icon as "<index> <colour> <blend>" with its place when asked for.
    std::vector<std::string> icons(const std::vector<uint32_t>& grid, int32_t columns, int32_t rows, int32_t x,
                                   int32_t y, float scale, bool places = false)
    {
        engine->beginPipe();
        DrawMinTileAttribIcons(*engine, grid.data(), columns, rows, x, y, scale);
        engine->endPipe();
        std::vector<std::string> drawn;
        int32_t blend = -1;
        uint32_t color = 0;
        for (const CGfxPipeCmd* c : engine->pipe()) {
            char line[96];
            const auto* sprite = CGfxPipeCmd::asPtr<PUREGFX>(c->pParamB);
            // Blend and colour commands only update the running state; a draw is written out with
            // the state in force at that point, so the order of the pipe matters.
            switch (c->sOpcode) {
            case GFXOP_SETBLENDFX:
                blend = CGfxPipeCmd::asInt(c->lParamA);
                continue;
            case GFXOP_SETCOLOR:
                color = uint32_t(c->lParamA);
                continue;
            case GFXOP_DRAWPUREGFX:
                // at() throws for a sprite that addIcons did not register, so an unknown picture
                // cannot pass as an icon.
                std::snprintf(line, sizeof line, "%d %08X %d", m_index.at(sprite), color, blend);
                if (places)
                    std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), " at %g,%g", double(c->fX),
                                  double(c->fY));
                break;
            case GFXOP_DRAWRECT:
                std::snprintf(line, sizeof line, "%d %08X %d rect %d,%d %d,%d", m_index.at(sprite), color, blend,
                              c->sX, c->sY, c->sX + c->sW - 1, c->sY + c->sH - 1);
                break;
            default:
                // Another opcode becomes a line of its own, which makes the comparison with the
                // expected icons fail.
                std::snprintf(line, sizeof line, "op %d", c->sOpcode);
            }
            drawn.push_back(line);
        }
        m_lastBlend = blend;
        m_lastColor = color;
        // Counted before the pipe is cleared and with the state commands included, which tells "no
        // icons" from "no commands at all".
        m_commands = engine->pipe().size();
        engine->gfxCachesUnlock();
        engine->clearPipe();
        return drawn;
    }

    std::map<const PUREGFX*, int32_t> m_index;
    int32_t m_lastBlend = -1;
    uint32_t m_lastColor = 0;
    size_t m_commands = 0;
};

using Icons = std::vector<std::string>;

// Bits 14 to 16 pick an icon from 17 to 23: in 0x0081C000 all three are set, which makes 7, and 16
// + 7 = 23 is expected. Its colour hangs on other bits: white in the rows with 0x00400000 or with
// both bits of 0x01800000, red in those with neither or just one of the two.
TEST_F(MinTileAttribIcons, EachWordDrawsItsIconsInTheirColoursAndOrder)
{
    addIcons();
    const char* grey = "80808080 4";
    auto icon = [](int32_t index, const char* look) { return std::to_string(index) + " " + look; };
    const char* red = "FFFF0000 0";
    const char* white = "FFFFFFFF 0";
    const struct {
        uint32_t word;
        Icons wanted;
    } cases[] = {
        {0, {}},
        {0x00003FFFu, {}},
        {0x00004000u, {icon(17, red)}},
        {0x00404000u, {icon(10, grey), icon(17, white)}},
        {0x00800000u, {icon(11, grey)}},
        {0x01000000u, {icon(12, grey)}},
        {0x01800000u, {icon(13, grey)}},
        {0x01804000u, {icon(13, grey), icon(17, white)}},
        {0x01808000u, {icon(13, grey), icon(18, white)}},
        {0x01810000u, {icon(13, grey), icon(20, white)}},
        {0x0081C000u, {icon(11, grey), icon(23, red)}},
        {0x0100C000u, {icon(12, grey), icon(19, red)}},
        {0x80000000u, {icon(0, grey)}},
        {0x90000000u, {icon(0, grey)}},
        {0x10000000u, {icon(0, grey)}},
        {0x00100000u, {icon(26, grey)}},
        {0xFFFFFFFFu,
         {icon(0, grey), icon(15, grey), icon(16, grey), icon(24, grey), icon(1, grey), icon(7, grey), icon(26, grey),
          icon(2, grey), icon(3, grey), icon(4, grey), icon(25, grey), icon(10, grey), icon(13, grey),
          icon(23, white)}},
    };
    for (const auto& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X", c.word);
        SCOPED_TRACE(name);
        // The second call of icons, in the message, runs only when the comparison fails.
        EXPECT_EQ(icons({c.word}, 1, 1, 32, 48, 1.0f), c.wanted) << joined(icons({c.word}, 1, 1, 32, 48, 1.0f));
        EXPECT_EQ(m_lastBlend, 4) << "the grey look is back after every cell";
        EXPECT_EQ(m_lastColor, 0x80808080u);
    }
}

TEST_F(MinTileAttribIcons, CellsLieSixteenPixelsApartRowAfterRow)
{
    addIcons();
    // The empty fifth word still takes up its place: the sixth lands in column 2 of row 1, at 10 +
    // 2 * 16 = 42 and 20 + 16 = 36.
    const Icons drawn = icons({0x00080000u, 0x00040000u, 0x00020000u, 0x02000000u, 0, 0x00200000u}, 3, 2, 10, 20, 1.0f,
                              true);
    EXPECT_EQ(drawn, (Icons{"2 80808080 4 at 10,20", "3 80808080 4 at 26,20", "4 80808080 4 at 42,20",
                            "25 80808080 4 at 10,36", "7 80808080 4 at 42,36"}));
}

TEST_F(MinTileAttribIcons, OtherScalesStretchEachIconOverItsScaledCell)
{
    addIcons();
    // Cells grow to 32 pixels, so column 1 runs from 10 + 32 = 42 to 73, both ends included.
    const Icons drawn = icons({0, 0x20000000u, 0x40000000u, 0x00004000u}, 2, 2, 10, 20, 2.0f);
    EXPECT_EQ(drawn, (Icons{"1 80808080 4 rect 42,20 73,51", "24 80808080 4 rect 10,52 41,83",
                            "17 FFFF0000 0 rect 42,52 73,83"}));
    EXPECT_EQ(icons({0x20000000u}, 1, 1, 10, 20, 0.5f), (Icons{"1 80808080 4 rect 10,20 17,27"}));
}

TEST_F(MinTileAttribIcons, NoColumnsNoRowsOrNoGridDrawNothing)
{
    addIcons();
    const std::vector<uint32_t> grid(4, 0xFFFFFFFFu);
    for (auto [columns, rows] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 2}, std::pair{2, -3}}) {
        EXPECT_TRUE(icons(grid, columns, rows, 0, 0, 1.0f).empty());
        EXPECT_EQ(m_commands, 0u) << columns << " x " << rows;
    }
    engine->beginPipe();
    DrawMinTileAttribIcons(*engine, nullptr, 2, 2, 0, 0, 1.0f);
    engine->endPipe();
    EXPECT_TRUE(engine->pipe().empty());
    engine->clearPipe();
}

TEST_F(MinTileAttribIcons, AMissingListDrawsNothingThenOrLater)
{
    const std::vector<uint32_t> grid(4, 0xFFFFFFFFu);
    EXPECT_TRUE(icons(grid, 2, 2, 0, 0, 1.0f).empty());
    EXPECT_EQ(m_commands, 0u);
    addIcons();
    EXPECT_TRUE(icons(grid, 2, 2, 0, 0, 1.0f).empty()) << "the failed lookup is remembered";
    MinTileAttribIconsReset();
    // An all-ones word draws 14 icons, as in the last row of the word table, and the grid holds
    // four.
    EXPECT_EQ(icons(grid, 2, 2, 0, 0, 1.0f).size(), 4u * 14u) << "found once looked up again";
}

TEST_F(MinTileAttribIcons, IconsTheListDoesNotHoldDrawNothing)
{
    addIcons({0, 17});
    // The word also asks for icon 10, which this list lacks. Icon 17 still comes out white,
    // because the colour follows the word's bits and not the icons found.
    EXPECT_EQ(icons({0x90404000u}, 1, 1, 0, 0, 1.0f), (Icons{"0 80808080 4", "17 FFFFFFFF 0"}));
    EXPECT_EQ(m_lastColor, 0x80808080u);
}

}  // namespace
}  // namespace zq::test
