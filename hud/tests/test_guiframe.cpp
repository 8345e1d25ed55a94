// Tests of the interface frame's pieces: where the corners and edges of a rectangle land, the
// alpha, a missing list; and the panel frame over a grid of cells: a lone cell gets its four edges
// and corners, cells inside a panel none, cells off the screen are not looked at.
#include "hud/guiframe.h"
#include "behaviour/tests/minimaptestworld.h"
#include "objects/tests/objecttestworld.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;

namespace {

class GuiFrameTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        pipe.install();
        forgetGuiFrameSprites();
        g_resGfx.freeAll();
        pipe.addNamedList("guiframe", 10);
    }
    void TearDown() override
    {
        forgetGuiFrameSprites();
        g_resGfx.freeAll();
        pipe.uninstall();
        ObjectWorldTest::TearDown();
    }
    std::vector<std::string> pieces(int32_t inset, float alpha, uint32_t mask, FrameRect rect)
    {
        return pipe.record([&] { drawGuiFramePieces(*pipe.engine, inset, alpha, mask, rect); });
    }
    std::vector<std::string> grid(const std::vector<uint16_t>& cells, int32_t width, int32_t x, int32_t y,
                                  int32_t scale = 16)
    {
        const int32_t height = width > 0 ? int32_t(cells.size()) / width : 0;
        return pipe.record([&] { drawGuiFrame(*pipe.engine, cells.data(), width, height, x, y, scale); });
    }
    static std::vector<std::string> sprites(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                     [](const std::string& line) { return line.rfind("sprite ", 0) == 0; });
        return out;
    }

    test::PipeWorld pipe;
};

TEST_F(GuiFrameTest, PiecesLandWhereThePanelsCornersSitAndEdgesStretchBetween)
{
    // The command menu's ornament: the top-left corner around a 128 x 64 box drawn 1 pixel inside
    // lands 6 to the left and 4 above the box.
    EXPECT_EQ(pieces(1, 1.0f, kFramePieceTopLeft, {2, 67, 130, 131}),
              (std::vector<std::string>{"blend 6", "colour FFFFFFFF", "sprite guiframe.6 at -4,63"}));
    struct Case {
        uint32_t mask;
        std::vector<std::string> drawn;
    };
    // The rectangle (100, 50)-(300, 150) with no inset.
    const Case cases[] = {
        {kFramePieceTopRight, {"sprite guiframe.7 at 281,45"}},
        {kFramePieceBottomLeft, {"sprite guiframe.9 at 93,134"}},
        {kFramePieceBottomRight, {"sprite guiframe.8 at 281,134"}},
        // Edges under the corners: the top one 200 wide from the left side (8-pixel test sprites).
        {kFramePieceTop | kFramePieceTopLeft, {"scale 25,1", "sprite guiframe.1 at 100,45", "pop scale",
                                               "sprite guiframe.6 at 93,45"}},
        {kFramePieceLeft, {"scale 1,12.5", "sprite guiframe.4 at 93,50", "pop scale"}},
        {kFramePieceRight, {"scale 1,12.5", "sprite guiframe.2 at 281,50", "pop scale"}},
        {kFramePieceBottom, {"scale 25,1", "sprite guiframe.3 at 100,134", "pop scale"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> drawn = pieces(0, 1.0f, c.mask, {100, 50, 300, 150});
        drawn.erase(drawn.begin(), drawn.begin() + 2);
        EXPECT_EQ(drawn, c.drawn) << "mask " << c.mask;
    }
    // All eight pieces, a negative inset growing the rectangle.
    const std::vector<std::string> all = sprites(pieces(-10, 1.0f, kFramePiecesAll, {100, 50, 300, 150}));
    EXPECT_EQ(all.size(), 8u);
    EXPECT_NE(std::find(all.begin(), all.end(), "sprite guiframe.6 at 83,35"), all.end());
}

TEST_F(GuiFrameTest, AlphaIsClampedAndNothingIsDrawnAtZeroOrWithoutTheList)
{
    EXPECT_TRUE(pieces(0, 0.0f, kFramePiecesAll, {0, 0, 100, 100}).empty());
    EXPECT_TRUE(pieces(0, -1.0f, kFramePiecesAll, {0, 0, 100, 100}).empty());
    EXPECT_TRUE(pieces(0, 1.0f, 0, {0, 0, 100, 100}).empty());
    EXPECT_EQ(pieces(0, 0.5f, kFramePieceTopLeft, {0, 0, 100, 100})[1], "colour 80FFFFFF");
    EXPECT_EQ(pieces(0, 3.0f, kFramePieceTopLeft, {0, 0, 100, 100})[1], "colour FFFFFFFF");
    // A list of fewer pieces: the missing ones are left out, the others drawn.
    forgetGuiFrameSprites();
    g_resGfx.freeAll();
    pipe.addNamedList("guiframe", 7);
    EXPECT_EQ(sprites(pieces(0, 1.0f, kFramePiecesAll, {0, 0, 100, 100})).size(), 5u) << "four edges, one corner";
    forgetGuiFrameSprites();
    g_resGfx.freeAll();
    EXPECT_TRUE(sprites(pieces(0, 1.0f, kFramePiecesAll, {0, 0, 100, 100})).empty());
}

TEST_F(GuiFrameTest, ALoneCellIsFramedAllRoundAndAPanelOnlyAtItsOutline)
{
    // One cell at grid (1, 0): four edges a quarter cell thick, four corners.
    const std::vector<std::string> lone = grid({0, 5, 0}, 3, 100, 50);
    EXPECT_EQ(sprites(lone),
              (std::vector<std::string>{"sprite guiframe.1 at 116,50", "sprite guiframe.2 at 128,50",
                                        "sprite guiframe.3 at 116,62", "sprite guiframe.4 at 116,50",
                                        "sprite guiframe.6 at 116,50", "sprite guiframe.7 at 128,50",
                                        "sprite guiframe.8 at 128,62", "sprite guiframe.9 at 116,62"}));
    EXPECT_EQ(lone[2], "scale 2,0.5");
    // A 3 x 3 panel: the centre cell has no open side, the border twelve edges, four corners.
    const std::vector<std::string> panel = sprites(grid({1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 0, 0));
    EXPECT_EQ(panel.size(), 16u);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), "sprite guiframe.6 at 0,0"), 1);
    for (const std::string& line : panel)
        EXPECT_EQ(line.find(" at 16,16"), std::string::npos) << line;
}

TEST_F(GuiFrameTest, CellsOffTheScreenAreSkippedAndBadGridsDrawNothing)
{
    // A 200 x 1 strip of filled cells at x = -1600: only the cells from screen x 0 on are drawn.
    const std::vector<uint16_t> strip(200, 1);
    for (const std::string& line : sprites(grid(strip, 200, -1600, 0))) {
        const int32_t x = std::stoi(line.substr(line.find(" at ") + 4));
        EXPECT_GE(x, -16) << line;
        EXPECT_LE(x, 800) << line;
    }
    // The grid's last cell ends the strip: its right edge is drawn when it is on the screen.
    const std::vector<std::string> end = sprites(grid(strip, 200, -2400, 0));
    EXPECT_NE(std::find(end.begin(), end.end(), "sprite guiframe.2 at 796,0"), end.end());
    EXPECT_TRUE(grid({1, 1}, 2, 0, 0, 0).empty());
    EXPECT_TRUE(grid({}, 0, 0, 0).empty());
    EXPECT_TRUE(pipe.record([&] { drawGuiFrame(*pipe.engine, nullptr, 4, 4, 0, 0, 16); }).empty());
}

}  // namespace
