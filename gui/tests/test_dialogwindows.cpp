// The in-game dialog windows: slot geometry, wrapping, writing and closing, and what a frame draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/engine/partycolors.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"
#include "gui/tests/fakepresentation.h"
#include "gui/textwindows/dialogwindows.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

// Checks the dialog windows by opening and writing to numbered slots and reading back their text,
// their geometry or the draw commands that a layout records. The engine runs on the null graphics
// interface, so drawing ends as commands in its pipe and nothing reaches a screen. Positions are
// worked out by the layout, so a test calls it before it measures, while text can be read straight
// after writing. The dialogs refer to the engine and are therefore made after it and destroyed
// before it.
class DialogWindows : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        // The base class sets up first; its engine is then replaced by one of the screen size that
        // the expected coordinates assume.
        NullEngineTest::SetUp();
        // The dialogs are laid out for a 1024 x 768 screen.
        engine = std::make_unique<CGfxEngine>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(engine->init(nullptr, false, 1024, 768, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        dialogs = std::make_unique<CDialogWindows>(*engine, nullptr);
    }
    void TearDown() override
    {
        // The dialogs hold on to the engine, so they go before the base class takes the engine
        // down.
        dialogs.reset();
        NullEngineTest::TearDown();
    }
    std::vector<std::string> lines(int32_t slot)
    {
        std::vector<std::string> out;
        // A closed slot has no window and gives an empty list, whereas an open window without text
        // gives one empty line, since the last line is included here.
        const CDialogWindow* w = dialogs->window(slot);
        for (int32_t i = 0; w && i <= w->lastLine(); ++i)
            out.push_back(w->lineText(i));
        return out;
    }
    // The rectangles (left, top, width, height) of the drawRect commands one layout records.
    std::vector<std::vector<int>> layoutRects()
    {
        // Commands are recorded between beginPipe and endPipe. Clearing the pipe afterwards keeps
        // one layout's commands out of the next count.
        engine->beginPipe();
        dialogs->layout();
        std::vector<std::vector<int>> rects;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWRECT)
                rects.push_back({cmd->sX, cmd->sY, cmd->sW, cmd->sH});
        engine->endPipe();
        engine->clearPipe();
        return rects;
    }

    test::ScopedFakeWindowing windowing;
    std::unique_ptr<CDialogWindows> dialogs;
};

TEST_F(DialogWindows, CornerSlotsSitBesideTheirIconsAt1024Pixels)
{
    for (int32_t slot : {0, 1, 2, 3, 4, 5})
        dialogs->open(slot);
    // Slot 4 gets text and slot 5 stays empty; the last two checks expect a frame on the first and
    // none on the second.
    dialogs->write(4, "top");
    // Called for the layout alone, which sets the positions; the rectangles are not needed.
    layoutRects();
    const struct {
        int32_t slot, x, y, width, height;
    } expected[] = {
        {0, 138, 105, 371, 128}, {1, 514, 105, 371, 128}, {2, 138, 768 - 5 - 100 - 128, 371, 128},
        {3, 514, 535, 371, 128}, {4, 150, 50, 824, 20},   {5, 100, 768 - 95, 824, 20},
    };
    // Slots 0 and 1 share a row: 138 + 371 plus a gap of 5 is 514. For the lower row 768 - 5 - 100
    // - 128 is 535, the same top as slot 3.
    for (const auto& e : expected) {
        const CDialogWindow& w = *dialogs->window(e.slot);
        EXPECT_EQ(w.outerLeft(), e.x) << e.slot;
        EXPECT_EQ(w.outerTop(), e.y) << e.slot;
        EXPECT_EQ(w.outerWidth(), e.width) << e.slot;
        EXPECT_EQ(w.outerHeight(), e.height) << e.slot;
    }
    EXPECT_TRUE(dialogs->window(4)->isFramed());
    EXPECT_FALSE(dialogs->window(5)->isFramed());
}

TEST_F(DialogWindows, IconSquaresInThePartyColourWithTheirShadow)
{
    g_gfxPartyColors.colors[1] = 0xFF2050F0;
    dialogs->open(0);
    dialogs->open(1);
    const std::vector<std::vector<int>> rects = layoutRects();
    // Each framed window: shadow and gradient; each icon: shadow and square.
    ASSERT_EQ(rects.size(), 8u);
    // The order is window shadow, window gradient, icon shadow, icon square, and then the same for
    // the next slot. Index 2 is thus the first icon's shadow, 2 pixels off its square at index 3,
    // and index 7 the second icon's square at 514 + 371 + 5 = 890.
    EXPECT_EQ(rects[2][0], 5 + 2);
    EXPECT_EQ(rects[2][1], 105 + 2);
    EXPECT_EQ(rects[3][0], 5);
    EXPECT_EQ(rects[7][0], 890);
    EXPECT_EQ(engine->color(0), 0xFF2050F0u) << "the square's top corners";
    EXPECT_EQ(engine->color(2), 0x00404040u);
    // The party colours are global and outlive the test, so the entry is put back to 0.
    g_gfxPartyColors.colors[1] = 0;
}

TEST_F(DialogWindows, TheIconSpriteIsLookedUpOnceByName)
{
    CPureGfxList list;
    list.setAt(0, pureGfx_new(2, 8, 8));
    pureGfx_compress(list.getAt(0));
    ASSERT_TRUE(g_resGfx.add("GUI_DialogIcon", &list));
    dialogs->open(2);
    engine->beginPipe();
    dialogs->layout();
    // Each comparison adds 1 for a sprite command and 0 for another.
    int sprites = 0;
    for (const CGfxPipeCmd* cmd : engine->pipe())
        sprites += cmd->sOpcode == GFXOP_DRAWPUREGFX;
    engine->endPipe();
    engine->clearPipe();
    // The resource table was given the address of a local list, so the entry must be gone before
    // the list is destroyed.
    g_resGfx.remove("GUI_DialogIcon");
    EXPECT_EQ(sprites, 2) << "the icon and its offset copy";
}

TEST_F(DialogWindows, TextWrapsAfterTheLastBlankAndLongWordsBreak)
{
    dialogs->open(0);
    // 371 - 2 * 5 = 361 visible pixels: 45 characters of 8 pixels.
    const std::string first = std::string(30, 'a') + " " + std::string(10, 'b') + " ";
    // The first part has 30 + 1 + 10 + 1 = 42 characters and ten more would exceed 45, so the line
    // breaks after the last blank, which stays on the upper line.
    dialogs->write(0, (first + std::string(10, 'c')).c_str());
    EXPECT_EQ(lines(0), (std::vector<std::string>{first, std::string(10, 'c')}));

    dialogs->clear(0);
    // A word without blanks is cut where the line is full: 45, then 44, then the remaining 11
    // characters.
    dialogs->write(0, std::string(100, 'x').c_str());
    EXPECT_EQ(lines(0), (std::vector<std::string>{std::string(45, 'x'), std::string(44, 'x'), std::string(11, 'x')}));
}

TEST_F(DialogWindows, BackslashNBreaksLinesAndClosedSlotsTakeNothing)
{
    dialogs->open(3);
    // The text holds a backslash followed by n as two characters, not a line feed. That pair
    // breaks the line, while the single backslash at the end is kept as text.
    dialogs->write(3, "one\\ntwo\\");
    EXPECT_EQ(lines(3), (std::vector<std::string>{"one", "two\\"}));
    dialogs->write(2, "nobody");
    dialogs->write(7, "nobody");
    EXPECT_EQ(dialogs->window(2), nullptr);
    dialogs->close(3);
    EXPECT_EQ(dialogs->window(3), nullptr);
    dialogs->write(3, "late");
    dialogs->open(1);
    // With the dedicated flag set, even an open slot takes no text.
    windowing.environment.dedicated = true;
    dialogs->write(1, "server");
    EXPECT_EQ(lines(1), (std::vector<std::string>{""}));
}

TEST_F(DialogWindows, OpeningAgainReplacesTheWindowAndItsText)
{
    dialogs->open(0);
    dialogs->write(0, "old");
    dialogs->open(0);
    EXPECT_EQ(lines(0), (std::vector<std::string>{""}));
    // Slots run from 0 to 5; these two lie just outside on either side and must leave slot 0
    // usable.
    dialogs->open(-1);
    dialogs->open(6);
    // Writes more line breaks than the window keeps, so the last line index must stop at kLines -
    // 1.
    for (int i = 0; i < 60; ++i)
        dialogs->write(0, "line\\n");
    EXPECT_EQ(dialogs->window(0)->lastLine(), CDialogWindow::kLines - 1);
}

}  // namespace
}  // namespace zq
