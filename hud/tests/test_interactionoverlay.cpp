// The interaction overlay: the hover events, the cursor's choice (edges, the detail panel, a
// command that cannot be carried out), the cursor animation's pace, the sprite table, the
// selection rectangle's highlight and the detail panel a double-click opens.
#include "hud/tests/igmousetest.h"

#include "gfx/engine/gfxpipecmd.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"
#include "gui/tests/testfonts.h"
#include "objects/records/objext.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

std::vector<std::pair<int32_t, int32_t>> g_hoverEvents;

bool recordHover(int16_t event, _OBJECT* object)
{
    g_hoverEvents.emplace_back(object->sObjNr, event);
    return true;
}

class OverlayTest : public IgMouseTest {
protected:
    void SetUp() override
    {
        IgMouseTest::SetUp();
        auto device = std::make_unique<zqgapi_bm_null>();
        engine = std::make_unique<CGfxEngine>(std::move(device));
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        auto* cursors = new CPureGfxList;
        for (size_t i = 0; i < 87; ++i)
            cursors->setAt(i, TestFonts::block(80, 80));
        ASSERT_TRUE(g_resGfx.add("GUI_BigCursors", cursors));
        g_hoverEvents.clear();
        SetHoverEventCall(recordHover);
    }
    void TearDown() override
    {
        SetHoverEventCall(nullptr);
        g_resGfx.freeAll();
        // The overlay's cursor list forgets the freed list.
        g_resFinderGfx.resetAll();
        engine.reset();
        IgMouseTest::TearDown();
    }
    // One overlay pass; answers the colours it set, in order.
    std::vector<uint32_t> frame(int32_t realMs = 16)
    {
        g_hud.realFrameMs = realMs;
        engine->beginPipe();
        DrawInteractionOverlay(*engine);
        engine->endPipe();
        std::vector<uint32_t> colors;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_SETCOLOR)
                colors.push_back(uint32_t(cmd->lParamA));
        engine->clearPipe();
        return colors;
    }

    std::unique_ptr<CGfxEngine> engine;
};

TEST_F(OverlayTest, MovingFromOneObjectToAnotherFiresLeaveThenEnterOnceEach)
{
    _OBJECT* a = soldier(200, 300);
    _OBJECT* b = soldier(500, 300);
    mouseAt(200, 295);
    frame();
    frame();
    mouseAt(500, 295);
    frame();
    frame();
    mouseAt(650, 100);
    frame();
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {a->sObjNr, kEventHoverEnter}, {a->sObjNr, kEventHoverLeave}, {b->sObjNr, kEventHoverEnter},
        {b->sObjNr, kEventHoverLeave}};
    EXPECT_EQ(g_hoverEvents, expected);
}

TEST_F(OverlayTest, TheCursorShowsTheEdgesAndTheDetailPanel)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool detailPanel;
        int16_t cursor;
    };
    const Case cases[] = {
        {10, 300, false, 7},   {795, 300, false, 8}, {400, 5, false, 9},
        {400, 590, false, 10}, {5, 5, false, 9},     {10, 300, true, kCursorDetailPanel},
    };
    for (const Case& c : cases) {
        mouseAt(c.x, c.y);
        FakeDetailPanel::rows = c.detailPanel;
        frame();
        EXPECT_EQ(g_overlay.cursor, c.cursor) << c.x << "," << c.y;
    }
}

TEST_F(OverlayTest, ACommandThatCannotBeCarriedOutShowsItsCursorDarkGrey)
{
    _OBJECT* unit = soldier(200, 300);
    lockObject(unit);
    mouseAt(500, 300);
    std::vector<uint32_t> colors = frame();
    EXPECT_EQ(g_overlay.cursor, kCursorMove);
    EXPECT_FALSE(g_overlay.impossible);
    EXPECT_EQ(std::count(colors.begin(), colors.end(), kCursorImpossibleColor), 0);

    getObjExt(unit)->lFlags |= 0x4000000;  // the unit cannot move
    colors = frame();
    EXPECT_EQ(g_overlay.cursor, kCursorMove);
    EXPECT_TRUE(g_overlay.impossible);
    EXPECT_TRUE(g_overlay.forbidden);
    // The cursor in dark grey and the forbidden sign over it, never the party colour.
    EXPECT_GE(std::count(colors.begin(), colors.end(), kCursorImpossibleColor), 2);
}

TEST_F(OverlayTest, TheCursorAnimationStepsOncePer105Milliseconds)
{
    mouseAt(400, 300);
    for (int32_t ms : {50, 50, 4, 1, 104, 210})
        frame(ms);
    // 50 + 50 + 4 = 104: no step; +1: one; +104: still one (104 kept); +210: three.
    EXPECT_EQ(g_overlay.cursorAnim & 7, 3);
    EXPECT_EQ(g_overlay.cursorAnimAcc, (50 + 50 + 4 + 1 + 104 + 210) % kCursorAnimStepMs);
}

TEST_F(OverlayTest, TheSelectionRectangleHighlightsWhatItWouldSelect)
{
    _OBJECT* inside = soldier(200, 200);
    soldier(600, 500);
    g_igMouse.selectionRectDrag = true;
    g_igMouse.leftPressX = 100;
    g_igMouse.leftPressY = 100;
    g_hud.mouseButtons = 1;
    mouseAt(300, 300);
    frame();
    EXPECT_EQ(g_overlay.cursor, kCursorSelectionRect);
    ASSERT_EQ(g_overlay.highlight.entries().size(), 1u);
    EXPECT_EQ(g_overlay.highlight.entries()[0].sObjNr, inside->sObjNr);
    // Released: the set is rebuilt empty.
    g_igMouse.selectionRectDrag = false;
    g_hud.mouseButtons = 0;
    frame();
    EXPECT_TRUE(g_overlay.highlight.entries().empty());
}

TEST_F(OverlayTest, ADoubleClickOpensTheDetailPanelOfTheObjectUnderTheMouse)
{
    _OBJECT* unit = soldier(200, 300);
    mouseAt(200, 295);
    g_igMouse.openDetailAtMouse = true;
    frame();
    EXPECT_FALSE(g_igMouse.openDetailAtMouse);
    EXPECT_EQ(FakeDetailPanel::opened, std::vector<int32_t>{unit->sObjNr});
    frame();
    EXPECT_EQ(g_overlay.cursor, kCursorDetailPanel);
}

TEST(CursorSpriteTest, TheTableGivesSpritesSizesAndRings)
{
    struct Case {
        int16_t cursor;
        uint32_t timeMs;
        int16_t anim;
        int32_t sprite;
        int32_t size;
        bool ring;
    };
    const Case cases[] = {
        {1, 0, 0, 21, 80, true},        {2, 120, 0, 2, 80, false},     {4, 0, 0, 20, 80, false},
        {6, 1250, 0, 42, 80, true},     {7, 0, 0, 23, 80, false},      {13, 0, 0, 21, 80, false},
        {14, 1800, 0, 53, 80, true},    {17, 0, 3, 795, 40, false},    {20, 0, 0, 2, 40, false},
        {21, 450, 0, 29, 80, true},     {25, 0, 7, 963, 40, false},    {34, 0, 0, 79, 80, false},
        {0, 0, 5, 797, 40, false},      {99, 0, 0, 792, 40, false},
    };
    for (const Case& c : cases) {
        const CursorSprite s = CursorSpriteOf(c.cursor, c.timeMs, c.anim, false);
        EXPECT_EQ(s.sprite, c.sprite) << c.cursor;
        EXPECT_EQ(s.size, c.size) << c.cursor;
        EXPECT_EQ(s.ring, c.ring) << c.cursor;
    }
    // The delivery cursor: a ring only when impossible, and its second sprite on top.
    EXPECT_FALSE(CursorSpriteOf(26, 0, 0, false).ring);
    EXPECT_TRUE(CursorSpriteOf(26, 0, 0, true).ring);
    EXPECT_EQ(CursorSpriteOf(26, 300, 0, false).top, 76);
}

}  // namespace
