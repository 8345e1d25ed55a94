// The interaction overlay: the hover events, the cursor's choice (edges, the detail panel, a
// command that cannot be carried out), the cursor animation's pace, the sprite table, the
// selection rectangle's highlight and the detail panel a double-click opens.
#include "hud/tests/igmousetest.h"

#include "behaviour/economy/resnetworks.h"
#include "gfx/engine/partycolors.h"
#include "hud/overlaypreviews.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"

#include "gfx/engine/gfxpipecmd.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"
#include "gui/tests/testfonts.h"
#include "objects/records/objext.h"
#include "behaviour/drawing/screengeometry.h"
#include "commands/orders/groupcmdutils.h"
#include "movement/formation.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// The recorder is installed as a plain function without an object of its own, so its list lives at
// file level and SetUp empties it.
std::vector<std::pair<int32_t, int32_t>> g_hoverEvents;

// A pair holds the object number first and the event second, the reverse of the parameters.
bool recordHover(int16_t event, _OBJECT* object)
{
    g_hoverEvents.emplace_back(object->sObjNr, event);
    return true;
}

// The overlay is drawn through a real engine on a null device. Tests read the commands left in the
// engine's pipe, along with the overlay's own state, instead of pixels.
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
        // The cursor list gets 87 blank sprites of 80 x 80, so that the big cursor sprites have
        // something to draw.
        for (size_t i = 0; i < 87; ++i)
            cursors->setAt(i, TestFonts::block(80, 80));
        ASSERT_TRUE(g_resGfx.add("GUI_BigCursors", cursors));
        g_hoverEvents.clear();
        SetHoverEventCall(recordHover);
    }
    void TearDown() override
    {
        // The hook is taken out first, so that nothing in the rest of the teardown reaches the
        // recorder.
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
        // The cursor animation advances by this time, so a test sets its pace through the
        // argument.
        g_hud.realFrameMs = realMs;
        // The recorded commands stay readable after endPipe. They must be read before clearPipe,
        // which also keeps them out of the next pass.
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
    // A soldier stands at y 300 and is pointed at 5 pixels higher, on its body.
    mouseAt(200, 295);
    frame();
    // The second pass over the same object must not send the enter event again.
    frame();
    mouseAt(500, 295);
    frame();
    frame();
    // This point is empty ground: the second soldier gets its leave event and no other object an
    // enter.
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
    // The four edges give cursors 7 to 10 for left, right, top and bottom. In the corner 5,5 the
    // top wins over the left, and an open detail panel wins over the edge at the same point
    // 10,300.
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
    // Locking an object selects it, which makes empty ground under the mouse a place to move to.
    lockObject(unit);
    mouseAt(500, 300);
    std::vector<uint32_t> colors = frame();
    EXPECT_EQ(g_overlay.cursor, kCursorMove);
    EXPECT_FALSE(g_overlay.impossible);
    EXPECT_EQ(std::count(colors.begin(), colors.end(), kCursorImpossibleColor), 0);

    // The cursor number stays the move cursor; just the impossible and forbidden marks and the
    // colour change. Code that looks at the number alone cannot tell the two states apart.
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
    // The times are chosen around the step of 105 ms, so that both a lost rest and a step taken
    // too early would show.
    for (int32_t ms : {50, 50, 4, 1, 104, 210})
        frame(ms);
    // 50 + 50 + 4 = 104: no step; +1: one; +104: still one (104 kept); +210: three.
    EXPECT_EQ(g_overlay.cursorAnim & 7, 3);
    // The sum is 419 = 3 * 105 + 104, so 104 ms must remain for the next frame.
    EXPECT_EQ(g_overlay.cursorAnimAcc, (50 + 50 + 4 + 1 + 104 + 210) % kCursorAnimStepMs);
}

TEST_F(OverlayTest, TheSelectionRectangleHighlightsWhatItWouldSelect)
{
    _OBJECT* inside = soldier(200, 200);
    soldier(600, 500);
    // The drag is set up by writing its state directly. The rectangle runs from the press point
    // 100,100 to the mouse at 300,300, so the soldier at 600,500 lies outside.
    g_igMouse.selectionRectDrag = true;
    g_igMouse.leftPressX = 100;
    g_igMouse.leftPressY = 100;
    g_hud.mouseButtons = 1;
    mouseAt(300, 300);
    frame();
    EXPECT_EQ(g_overlay.cursor, kCursorSelectionRect);
    // The size is asserted before the first entry is read, which would be out of bounds in an
    // empty set.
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
    // The flag is a request that the next overlay pass carries out and clears, so the panel opens
    // once.
    g_igMouse.openDetailAtMouse = true;
    frame();
    EXPECT_FALSE(g_igMouse.openDetailAtMouse);
    EXPECT_EQ(FakeDetailPanel::opened, std::vector<int32_t>{unit->sObjNr});
    // The panel is open now, so this pass chooses the detail panel's cursor over the one for the
    // unit.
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
    // Cursors 0 and 17 count through the same row of small sprites, 792 plus the animation step:
    // step 5 gives 797 and step 3 gives 795. The unknown cursor 99 falls back to 792. Cursors 1
    // and 13 share sprite 21, but 1 alone has a ring, so the ring belongs to the cursor and not to
    // the sprite.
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

TEST(CursorSpriteTest, TheTimedActionsCountdownTakesOneOfEightSpritesByItsProgress)
{
    // One sprite per eighth, from 32 to 39: 0.124 is still in the first eighth, 0.125 opens the
    // second, and 0.5 gives 32 + 4 = 36. A full or larger progress stays on the last sprite, and a
    // negative one means that no action runs.
    const std::pair<float, int32_t> cases[] = {{-1.0f, -1},  {0.0f, 32},  {0.124f, 32}, {0.125f, 33},
                                               {0.5f, 36},   {0.99f, 39}, {1.0f, 39},   {1.5f, 39}};
    for (const auto& [progress, sprite] : cases)
        EXPECT_EQ(TimedActionSprite(progress), sprite) << progress;
}

TEST_F(OverlayTest, ARunningTimedActionDrawsItsCountdownBesideTheCursor)
{
    const uint32_t keptColor = g_gfxPartyColors.colors[kLocal];
    // A colour set for the test lets the countdown be found by its colour in the pipe; the old one
    // is put back at the end.
    g_gfxPartyColors.colors[kLocal] = 0xFF204060;
    const uint32_t party = PartyColorOf(kLocal);
    mouseAt(400, 300);
    std::vector<uint32_t> colors = frame();
    // The cursor itself may use the party colour, so the count without a countdown is taken first
    // and the later ones are measured against it.
    const auto without = std::count(colors.begin(), colors.end(), party);
    g_hud.timedActionProgress = 0.5f;
    colors = frame();
    EXPECT_EQ(std::count(colors.begin(), colors.end(), party), without + 1) << "the countdown sprite in the party colour";
    g_hud.timedActionProgress = -1.0f;
    colors = frame();
    EXPECT_EQ(std::count(colors.begin(), colors.end(), party), without) << "none once it ran out";
    g_hud.timedActionProgress = -1.0f;
    g_gfxPartyColors.colors[kLocal] = keptColor;
}

TEST_F(OverlayTest, TheDevelopersBoxShowsTheWatchAndTheMapPointAndTheFrameTextUnderTheMouse)
{
    // A pass like frame, but answering the drawn texts. The commands hold pointers, so the texts
    // are copied into strings before the pipe is cleared.
    const auto texts = [&] {
        std::vector<std::string> drawn;
        engine->beginPipe();
        DrawInteractionOverlay(*engine);
        engine->endPipe();
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWTEXT)
                drawn.emplace_back(CGfxPipeCmd::asPtr<const char>(cmd->lParamA));
        engine->clearPipe();
        return drawn;
    };
    // The map point is the view plus the mouse: 1000 + 100 and 2000 + 120 give 1100,2120.
    mouseAt(100, 120);
    g_hud.viewX = 1000;
    g_hud.viewY = 2000;
    EXPECT_TRUE(texts().empty()) << "no watch, no draw flag";
    g_hud.debugWatchText = "hp 40";
    EXPECT_EQ(texts(), std::vector<std::string>{"hp 40"});
    g_hud.debugDrawFlags = kHudDebugMapPoint;
    g_hud.shapesUnderMouse = 2;
    // The watch, the map point and the shape count go out as a single text with line breaks, not
    // as three texts.
    EXPECT_EQ(texts(), std::vector<std::string>{"hp 40\nmap 1100,2120\nshapes 2"});
    g_hud.debugWatchText.clear();
    // With the watch gone, the text must not start with an empty line.
    EXPECT_EQ(texts(), std::vector<std::string>{"map 1100,2120\nshapes 2"});
    // The frame text is read while the detail panel is shown and its draw flag is set.
    g_hud.debugDrawFlags = kHudDebugFrameText;
    FakeDetailPanel::rows = true;
    InfoPanelCalls calls;
    calls.detailHasRows = &FakeDetailPanel::hasRows;
    // The answer depends on 100,120, so the text appears only if the overlay asks with the mouse's
    // screen position and not with the map point.
    calls.detailFrameTextAt = [](int32_t x, int32_t y) { return x == 100 && y == 120 ? "content w=40" : nullptr; };
    SetInfoPanelCalls(calls);
    EXPECT_EQ(texts(), std::vector<std::string>{"content w=40"});
    // The panel is still open and its text still available, so the cleared flag alone silences the
    // box.
    g_hud.debugDrawFlags = 0;
    EXPECT_TRUE(texts().empty());
}

// The previews under the cursor: a richer type table (a weapon, spacing and radius for the soldier,
// a factory with a rally point, a priced building and a main store) and counters of what was drawn.
constexpr int16_t kFactory = 10;
// It costs 50 in column 80, the price the pending building test pays or fails to pay.
constexpr int16_t kPricedBuilding = 11;
// The soldier's weapon. Its pair in column 129 gives the move preview a minimum range as well as
// an outer one.
constexpr int16_t kShooterWeapon = 12;
// A soldier that commands its squad (column 102).
constexpr int16_t kCommander = 13;

class OverlayPreviewTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // Soldier and commander share their formation cells; the commander adds column 102 and has
        // no weapon. A changed weapon or formation cell alters the circle counts the tests expect.
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 480, {1})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 2, {90})
            .set(kSoldier, 31, {1, 2})
            .set(kSoldier, 94, {kSoldier})
            .set(kSoldier, 3, {kShooterWeapon})
            .set(kSoldier, 24, {12})
            .set(kSoldier, 26, {40})
            .set(kCommander, 98, {3})
            .set(kCommander, 480, {1})
            .set(kCommander, 1, {300})
            .set(kCommander, 31, {1, 2})
            .set(kCommander, 94, {kSoldier})
            .set(kCommander, 24, {12})
            .set(kCommander, 26, {40})
            .set(kCommander, 102, {1})
            .set(kShooterWeapon, 129, {80, 250})
            .set(kWeaponRow, 128, {0, 300})
            .set(kFactory, 98, {4})
            .set(kFactory, 101, {1})
            .set(kPricedBuilding, 98, {4})
            .set(kPricedBuilding, 80, {50})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .load();
        // Relations are program-wide and one test changes them, so they are kept here and put back
        // in TearDown.
        m_savedRelations = g_partyRelations;
    }
    void TearDown() override
    {
        g_partyRelations = m_savedRelations;
        OverlayTest::TearDown();
    }
    // One overlay pass (or the given drawing); answers how often each opcode was recorded.
    template <typename Draw>
    std::map<int16_t, int32_t> record(Draw draw)
    {
        engine->beginPipe();
        draw();
        engine->endPipe();
        std::map<int16_t, int32_t> counts;
        // The colours belong to the latest call alone. A test that needs them has to read them
        // before it records again.
        colors.clear();
        for (const CGfxPipeCmd* cmd : engine->pipe()) {
            // An opcode that was not drawn has no entry. Reading it with [] on a changeable map
            // answers 0; a const map needs count and at.
            ++counts[cmd->sOpcode];
            if (cmd->sOpcode == GFXOP_SETCOLOR)
                colors.push_back(uint32_t(cmd->lParamA));
        }
        engine->clearPipe();
        return counts;
    }
    std::map<int16_t, int32_t> overlay()
    {
        g_hud.realFrameMs = 16;
        return record([&] { DrawInteractionOverlay(*engine); });
    }
    void makeSquad(const std::vector<_OBJECT*>& members)
    {
        // Membership is kept on both sides: the list holds the members, and each member holds the
        // list's handle. The first one passed in is the leader.
        _OBJECTPTRS* list = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
        for (_OBJECT* member : members) {
            addToObjectPtrs(member, list);
            member->hSquad = objectPtrsHandle(list);
        }
    }
    _OBJECT* factory(int16_t party, int16_t rallyX, int16_t rallyY)
    {
        // The factory stands at 400,300 whatever its rally point, so tests can move the point
        // without moving the building.
        _OBJECT* object = create(kFactory, party, 400, 300);
        object->sRallyX = rallyX;
        object->sRallyY = rallyY;
        return object;
    }

    std::vector<uint32_t> colors;
    CPartyRelations m_savedRelations;
};

TEST_F(OverlayPreviewTest, ARallyPointOffScreenShowsAtTheNearestBorderPoint)
{
    struct Case {
        int32_t mapX;
        int32_t mapY;
        int32_t x;
        int32_t y;
        bool clamped;
    };
    // View at (1000, 500), screen 800 x 600: margins 5 left, 26 right, 45 top, 6 bottom.
    const Case cases[] = {
        {1400, 800, 400, 300, false}, {1005, 545, 5, 45, false}, {900, 800, 5, 300, true},
        {2000, 800, 774, 300, true},  {1400, 520, 400, 45, true}, {1400, 1200, 400, 594, true},
        {0, 0, 5, 45, true},
    };
    g_hud.viewX = 1000;
    g_hud.viewY = 500;
    for (const Case& c : cases) {
        const RallyMarkerPlace place = RallyMarkerPlaceOf(c.mapX, c.mapY);
        EXPECT_EQ(place.x, c.x) << c.mapX << "," << c.mapY;
        EXPECT_EQ(place.y, c.y) << c.mapX << "," << c.mapY;
        EXPECT_EQ(place.clamped, c.clamped) << c.mapX << "," << c.mapY;
    }
}

TEST_F(OverlayPreviewTest, RallyMarkersShowForOwnAndAlliedFactoriesOnly)
{
    // (The null device caches no sprites: the marks are counted by the colours they are drawn in.)
    const uint32_t keptColor = g_gfxPartyColors.colors[kLocal];
    // The channels are low enough to be doubled without reaching FF, so the bright and the dim
    // shade stay apart.
    g_gfxPartyColors.colors[kLocal] = 0xFF204060;
    const uint32_t bright = ScaleColorRgb(PartyColorOf(kLocal), 2.0f);
    const uint32_t dim = ScaleColorRgb(PartyColorOf(kLocal), 0.5f);
    const auto shown = [&](uint32_t color) { return std::count(colors.begin(), colors.end(), color); };
    // A selected own factory, rally point on screen: the animated frame and the mark, bright.
    _OBJECT* mine = factory(kLocal, 300, 200);
    // The selection makes this factory's point show, as no object is passed as the one under the
    // mouse.
    lockObject(mine);
    record([&] { DrawRallyMarkers(*engine, nullptr); });
    EXPECT_EQ(shown(bright), 2);
    EXPECT_EQ(shown(dim), 0);
    // Off screen: only the mark, dimmed.
    mine->sRallyX = 5000;
    record([&] { DrawRallyMarkers(*engine, nullptr); });
    EXPECT_EQ(shown(bright), 0);
    EXPECT_EQ(shown(dim), 1);
    // With the selection gone, what is drawn next can come only from the factory under the mouse.
    unlockAllObjects();
    // Another party's factory under the mouse: nothing while hostile, its point while not.
    g_gfxPartyColors.colors[2] = 0xFF604020;
    _OBJECT* theirs = factory(2, 300, 200);
    // The relation is set explicitly in both steps, so the result does not depend on what the
    // parties start with.
    g_partyRelations.setRelation(CPartyRelations::kHostile, kLocal, 2);
    record([&] { DrawRallyMarkers(*engine, theirs); });
    EXPECT_TRUE(colors.empty());
    g_partyRelations.setRelation(CPartyRelations::kNeutral, kLocal, 2);
    record([&] { DrawRallyMarkers(*engine, theirs); });
    // The marker takes the colour of the factory's owner, party 2, not that of the local player.
    EXPECT_EQ(shown(ScaleColorRgb(PartyColorOf(2), 2.0f)), 2);
    // A selected unit without a rally point shows nothing.
    lockObject(soldier(100, 100));
    record([&] { DrawRallyMarkers(*engine, nullptr); });
    EXPECT_TRUE(colors.empty());
    g_gfxPartyColors.colors[kLocal] = keptColor;
}

TEST_F(OverlayPreviewTest, AMoveShowsTheSquadsFormationAndTheWeaponRangeUnlessImpossible)
{
    _OBJECT* a = soldier(200, 300);
    _OBJECT* b = soldier(230, 300);
    _OBJECT* c = soldier(260, 300);
    makeSquad({a, b, c});
    for (_OBJECT* member : {a, b, c})
        lockObject(member);
    // Empty ground to the right of the squad gives the move cursor, which the circle counts below
    // rely on.
    mouseAt(500, 300);
    std::map<int16_t, int32_t> counts = overlay();
    ASSERT_EQ(g_overlay.cursor, kCursorMove);
    // Three slots, two rings each; the range glow and the minimum range.
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLE], 3 * 2 + 2);
    // The 90 dashes of the range.
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLEROTATED], 90);

    // One unit alone: no formation, the range still; a move it cannot make: neither.
    unlockAllObjects();
    _OBJECT* alone = soldier(200, 450);
    lockObject(alone);
    counts = overlay();
    ASSERT_EQ(g_overlay.cursor, kCursorMove);
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLE], 2);
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLEROTATED], 90);
    // The same unit and mouse position as before, so the missing circles come from the unit's flag
    // alone.
    getObjExt(alone)->lFlags |= 0x4000000;
    counts = overlay();
    EXPECT_TRUE(g_overlay.impossible);
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLE], 0);
    EXPECT_EQ(counts[GFXOP_DRAWCIRCLEROTATED], 0);
}

TEST_F(OverlayPreviewTest, ASquadWithACommanderPreviewsItsFormationInDarkerGrey)
{
    // The preview draws its rings at half brightness, so the colours searched for are scaled the
    // same way.
    const uint32_t grey = ScaleColorRgb(kFormationRingGrey, 0.5f);
    const uint32_t dark = ScaleColorRgb(kFormationRingCommander, 0.5f);
    struct Case {
        int16_t leaderType;
        int32_t grey;
        int32_t dark;
    };
    // The rows differ in the leader's type alone. One ring per slot has this shade, so three
    // members give three grey ones or three dark ones, never a mix.
    const Case cases[] = {{kSoldier, 3, 0}, {kCommander, 0, 3}};
    for (const Case& c : cases) {
        // The leader is created first and comes first in the list; the other two are plain
        // soldiers in both rounds.
        _OBJECT* a = create(c.leaderType, kLocal, 200, 300);
        _OBJECT* b = soldier(230, 300);
        _OBJECT* d = soldier(260, 300);
        makeSquad({a, b, d});
        for (_OBJECT* member : {a, b, d})
            lockObject(member);
        mouseAt(500, 300);
        overlay();
        ASSERT_EQ(g_overlay.cursor, kCursorMove) << c.leaderType;
        EXPECT_EQ(std::count(colors.begin(), colors.end(), grey), c.grey) << c.leaderType;
        EXPECT_EQ(std::count(colors.begin(), colors.end(), dark), c.dark) << c.leaderType;
        // Otherwise the first round's squad would still be selected in the second and add its own
        // rings.
        unlockAllObjects();
    }
}

TEST_F(OverlayPreviewTest, AppendedOrdersTurnTheMovePreviewFromTheEndOfTheSquadsOrders)
{
    _OBJECT* a = soldier(200, 300);
    _OBJECT* b = soldier(260, 300);
    makeSquad({a, b});
    // Seen from the squad (west of the point) the formation faces east; from its last order's
    // point (south of the point) it faces north.
    const auto headingFrom = [](float x, float y) {
        return (int32_t(angleBetweenPoints(700.0f, 300.0f, x, y)) + 270) % 360;
    };
    // Taken before an order exists, this is the heading that the case without appending must still
    // give later.
    const int32_t fromSquad = FormationPreviewHeading(a, 700, 300, false);
    _GROUPCMD* order = CGroupCmdUtils::addCmd(GROUPCMD_GO, a);
    ASSERT_NE(order, nullptr);
    // The flag marks the destination as set; the two coordinates are filled in before finishCmd
    // completes the order.
    order->lFlags |= kCmdHasDest;
    order->lDestX = 700;
    order->lDestY = 900;
    CGroupCmdUtils::finishCmd(a);
    EXPECT_EQ(FormationPreviewHeading(a, 700, 300, false), fromSquad) << "not appended: the orders do not count";
    const int32_t appended = FormationPreviewHeading(a, 700, 300, true);
    // The order's point is lowered by the unit's height shift before the angle is taken, so the
    // expected value adds it to 900.
    EXPECT_EQ(appended, headingFrom(700.0f, 900.0f + float(do_obj_getHeightShift(a))));
    // Were both headings equal, the check above could pass without the orders being read.
    EXPECT_NE(appended, fromSquad);
}

TEST_F(OverlayPreviewTest, AFormationLineDragShowsTheLineAndItsArrow)
{
    _OBJECT* a = soldier(200, 300);
    _OBJECT* b = soldier(230, 300);
    makeSquad({a, b});
    lockObject(a);
    lockObject(b);
    // The drag is set up through its state: button value 2 is the right button, and the press
    // point is where the line begins.
    interfaceState().lineDrag = true;
    g_hud.mouseButtons = 2;
    g_igMouse.rightPressX = 300;
    g_igMouse.rightPressY = 300;
    // The drag is 300 pixels long, more than the radius of 100 where the drawn line begins, so
    // there is a line to draw.
    mouseAt(600, 300);
    const std::map<int16_t, int32_t> counts = overlay();
    ASSERT_EQ(g_overlay.cursor, kCursorLine);
    // Five arcs of the arrow; the line from radius 100 to the mouse.
    EXPECT_EQ(counts.count(GFXOP_DRAWCIRCLEROTATED) ? counts.at(GFXOP_DRAWCIRCLEROTATED) : 0, 5);
    EXPECT_EQ(counts.count(GFXOP_DRAWLINE) ? counts.at(GFXOP_DRAWLINE) : 0, 1);
    // Two slots of the line, two rings each.
    EXPECT_EQ(counts.count(GFXOP_DRAWCIRCLE) ? counts.at(GFXOP_DRAWCIRCLE) : 0, 4);
}

TEST_F(OverlayPreviewTest, APendingBuildingTypeStaysOnlyWhileThePartyCanHaveIt)
{
    struct Case {
        const char* name;
        bool network;
        float stock;
        bool freeUnit;
        bool kept;
    };
    // The price is 50: a stock of 49 is refused and exactly 50 is enough. A free unit replaces the
    // payment, but not the network, as the first row shows.
    const Case cases[] = {
        {"no network", false, 0.0f, true, false},
        {"cannot pay", true, 49.0f, false, false},
        {"pays", true, 50.0f, false, true},
        {"a free unit", true, 0.0f, true, true},
    };
    mouseAt(400, 300);
    for (const Case& c : cases) {
        // The networks live for one round. They are installed through a pointer, which is taken
        // back at the round's end before the local object goes away.
        CResNetworks networks;
        setResNetworks(&networks);
        // A free unit granted in an earlier round would let a party without enough stock keep the
        // building.
        g_parties[kLocal].unitsForFree.clear();
        if (c.network) {
            // The store makes the party's main network, which must exist before its stock can be
            // filled on the next line.
            networks.addObject(create(kMainStore, kLocal, 3000, 3000));
            networks.mainOfParty(kLocal)->stock = _PRICE(0.0f, 0.0f, c.stock, 0.0f);
        }
        if (c.freeUnit)
            addPartyFreeUnit(kLocal, kPricedBuilding);
        // The overlay sets the type to 0 when it drops it, so it is chosen afresh for this round.
        interfaceState().pendingBuildingType = kPricedBuilding;
        overlay();
        EXPECT_EQ(interfaceState().pendingBuildingType != 0, c.kept) << c.name;
        setResNetworks(nullptr);
    }
    g_parties[kLocal].unitsForFree.clear();
}

TEST_F(OverlayPreviewTest, TheAimingCursorsDrawTheirGuideBarAboveOrBelowTheAnchor)
{
    // Cursors 28 to 31 have a guide bar: one rectangle with four corner colours. Cursor 27, tested
    // after the loop, lies just outside that range and draws none.
    for (int16_t cursor : {28, 29, 30, 31}) {
        std::map<int16_t, int32_t> counts = record([&] { DrawCursorBars(*engine, cursor, 400, 300); });
        EXPECT_EQ(counts[GFXOP_DRAWRECT], 1) << cursor;
        EXPECT_EQ(counts[GFXOP_SETCOLORS4], 1) << cursor;
        // The two guide sprites, three passes each in grey.
        EXPECT_EQ(std::count(colors.begin(), colors.end(), 0xFF808080u), 6) << cursor;
    }
    EXPECT_EQ(record([&] { DrawCursorBars(*engine, 27, 400, 300); })[GFXOP_DRAWRECT], 0);
}

}  // namespace
