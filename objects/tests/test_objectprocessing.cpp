// Tests of the object-list runner, the second window, the fog ring, party visibility, the drawing
// pass and the object screen geometry.
#include "behaviour/buildings/complexes.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/party/party.h"
#include "commands/tests/fakeshell.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/tile.h"
#include "objects/placed/opstable.h"
#include "objects/processing/objectprocessing.h"
#include "objects/processing/objectsight.h"
#include "objects/processing/visibility.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// One handler call as the handler saw it: the clock is read inside the call, because
// processObjectList puts the global clock back before the test can look.
struct Turn {
    int16_t number;
    int32_t before;
    int32_t elapsed;
};
std::vector<Turn> g_turns;

void recordTurn(_OBJECT* object)
{
    g_turns.push_back({object->sObjNr, getGameTimeBefore(), getGameTimeElapsed()});
}

int32_t g_draws = 0;
void countDraw(_OBJECT*)
{
    ++g_draws;
}

constexpr int16_t kUnitType = 1;
constexpr int16_t kBuildingType = 2;
constexpr int16_t kSmallBuildingType = 3;

// Fixture with one registered process handler and one draw handler. Both append to file-level
// globals, so SetUp clears those before each test, and the clock starts at 0 so that expected
// times can be written as plain sums of ticks.
class ProcessingTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        installGameShell(&shell);
        TypeTable().set(kUnitType, 98, {3}).set(kBuildingType, 98, {1}).set(kSmallBuildingType, 98, {4}).load();
        processHandle = uint32_t(handlerTable().add(HandlerKind::Process, &recordTurn, "recordTurn"));
        drawHandle = uint32_t(handlerTable().add(HandlerKind::Draw, &countDraw, "countDraw"));
        g_turns.clear();
        g_draws = 0;
        setGameTime(0);
    }
    void TearDown() override
    {
        // Parties, fog maps, shell and clock live outside the object world, so they are put back
        // by hand; otherwise a party enabled here would still be enabled in the next test.
        for (int32_t p = 0; p < kPartyRecordCount; ++p) {
            enableParty(p, false);
            g_parties[p].bRevealAll = 0;
        }
        createFowMaps(0, 0);
        installGameShell(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    // allocObject takes whole 16-bit coordinates, so the float position is written again
    // afterwards to keep fractions and values such as 813.0 exactly as the test gave them.
    _OBJECT* alloc(int16_t party, int16_t type = kUnitType, float x = 100.0f, float y = 100.0f)
    {
        _OBJECT* object = world().allocObject(party, type, int16_t(x), int16_t(y), processHandle, drawHandle,
                                              &world().mainUsed, &world().mainFree);
        object->fSubX = x;
        object->fSubY = y;
        return object;
    }

    test::FakeShell shell;
    uint32_t processHandle = 0;
    uint32_t drawHandle = 0;
};

// The window is half open and wraps at 1000, and the phase is reduced modulo 1000 too. From 1990
// to 2030 it covers 990 to 999 and 0 to 29, so 30 is out; 1995 counts as 995 and 66139 as 139.
// When both times are equal the window is empty.
TEST(SecondWindowTest, EachPhaseFallsInOnceASecond)
{
    struct Case {
        int32_t before, now, phase;
        bool inside;
    };
    const Case cases[] = {
        {1990, 2030, 990, true}, {1990, 2030, 999, true}, {1990, 2030, 0, true},   {1990, 2030, 29, true},
        {1990, 2030, 30, false}, {1990, 2030, 989, false}, {1990, 2030, 1995, true}, {2000, 2000, 0, false},
        {2000, 2000, 500, false}, {100, 140, 100, true},   {100, 140, 140, false},  {100, 140, 66139, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInSecondWindow(c.before, c.now, c.phase), c.inside) << c.before << " " << c.now << " " << c.phase;
}

// 66000 % 32 is 16, so the first id with remainder 5 is 21 further on, and the third would be
// 66085, past the 70 objects allocated.
TEST_F(ProcessingTest, ModulusThirtyTwoRunsOnlyTheMatchingUniqueIds)
{
    for (int32_t i = 0; i < 70; ++i)
        alloc(1);
    advanceGameTime(40);
    processObjectList(world(), &world().cvpList, 5, 32);
    ASSERT_FALSE(g_turns.empty());
    for (const Turn& turn : g_turns)
        EXPECT_EQ(uint32_t(world().mainObject(turn.number)->lUniqueId) % 32, 5u);
    EXPECT_EQ(g_turns.size(), 2u);  // ids 66000..66069: 66021 and 66053
    EXPECT_FALSE(world().inProcessing);
}

// With modulus 32 an object has its turn once in 32 ticks, so its handler must be given the time
// since its own last turn: 32 * 40 = 1280. Afterwards the clock shows the last tick again, from
// 1240 with 40 elapsed.
TEST_F(ProcessingTest, ASlowMemberSeesTheWholeIntervalAndTheClockIsRestored)
{
    _OBJECT* object = alloc(1);
    for (int32_t tick = 0; tick < 32; ++tick)
        advanceGameTime(40);
    // The object's own remainder is passed, so this call is sure to reach it whatever id it
    // received.
    processObjectList(world(), &world().cvpList, uint32_t(object->lUniqueId) % 32, 32);
    ASSERT_EQ(g_turns.size(), 1u);
    EXPECT_EQ(g_turns[0].elapsed, 1280);
    EXPECT_EQ(g_turns[0].before, 0);
    EXPECT_EQ(object->lLastProcessTime, 1280);
    EXPECT_EQ(getGameTimeElapsed(), 40);
    EXPECT_EQ(getGameTimeBefore(), 1240);
}

// Modulus 1 with remainder 0 matches any id, so a missing turn can come only from the skip
// conditions.
TEST_F(ProcessingTest, RemovedStateFiftyOneAndFrozenPartyMembersAreSkipped)
{
    _OBJECT* removed = alloc(1);
    _OBJECT* parked = alloc(1);
    _OBJECT* frozen = alloc(1);
    _OBJECT* runs = alloc(1);
    removed->bDeleted = 1;
    parked->sState = 51;
    // Bit 25 is tried on an object that is on the party list; the assertion below confirms that
    // the set-up really is that case.
    frozen->lObjAttribs3 |= 1u << 25;
    ASSERT_TRUE(isInObjectPtrs(&world().partyList, frozen));
    advanceGameTime(40);
    processObjectList(world(), &world().cvpList, 0, 1);
    ASSERT_EQ(g_turns.size(), 1u);
    EXPECT_EQ(g_turns[0].number, runs->sObjNr);
}

// The ring has 8192 places. A tick of 1600 is cut to 4 * 8192 = 32768 steps, which brings the
// position back to 0. The uncapped 40 gives 1311, which fits 8192 steps in 250 units of time
// (1310.72).
TEST_F(ProcessingTest, ALongTickIsCappedToFourTurnsOfTheRing)
{
    advanceGameTime(1600);
    EXPECT_EQ(updateFogRing(world(), &world().partyList), 32768);
    EXPECT_EQ(world().fogRingPos, 0);
    advanceGameTime(40);
    EXPECT_EQ(updateFogRing(world(), &world().partyList), 1311);
}

TEST_F(ProcessingTest, TheFogRingRevealsAroundPartyMembers)
{
    createFowMaps(2048, 2048);
    enableParty(1, true);
    enableParty(2, true);
    TypeTable().set(kUnitType, 98, {3}).set(kUnitType, 22, {256}).load();
    _OBJECT* unit = alloc(1, kUnitType, 1000.0f, 1000.0f);
    unit->lObjAttribs3 |= kAttr3ShowsSight;  // what the unit's first state sets
    // At the rate seen in the test above, 250 units make one full turn of the ring, so the unit's
    // slot is passed wherever the ring starts.
    advanceGameTime(250);
    updateFogRing(world(), &world().partyList);
    EXPECT_FALSE(partyFowMap(1)->isDarkAt(1000, 1000));
    EXPECT_TRUE(partyFowMap(2)->isDarkAt(1000, 1000));
}

class VisibilityTest : public ProcessingTest {
protected:
    void SetUp() override
    {
        ProcessingTest::SetUp();
        createFowMaps(4096, 4096);
        enableParty(1, true);
        enableParty(2, true);
    }
};

TEST_F(VisibilityTest, OwnRevealAllAndMaplessPartiesAlwaysSee)
{
    _OBJECT* unit = alloc(2, kUnitType, 2000.0f, 2000.0f);
    updateObjectVisibility(unit, 2);
    EXPECT_EQ(unit->partyVisibility[2], 1);
    updateObjectVisibility(unit, 1);
    EXPECT_EQ(unit->partyVisibility[1], 0);  // dark cells: an enemy does not see it
    g_parties[1].bRevealAll = 1;
    updateObjectVisibility(unit, 1);
    EXPECT_EQ(unit->partyVisibility[1], 1);
    // Reveal-all is switched off again first, so that the 1 expected below can come only from
    // party 1 being disabled.
    g_parties[1].bRevealAll = 0;
    enableParty(1, false);
    updateObjectVisibility(unit, 1);
    EXPECT_EQ(unit->partyVisibility[1], 1);
}

// Height lifts the tested point by height / 1.176. Unlifted, the point is 100 from the circle's
// centre and inside radius 300; with 1176 it moves from y 2000 to y 1000, far outside.
TEST_F(VisibilityTest, AUnitIsSeenWhereItsLiftedPointIsNotDark)
{
    _OBJECT* unit = alloc(2, kUnitType, 2000.0f, 2000.0f);
    partyFowMap(1)->revealCircle(0, 2000, 1900, 300, false);
    updateObjectVisibility(unit, 1);
    EXPECT_EQ(unit->partyVisibility[1], 1);
    unit->fHeight = 1176.0f;  // lifted 1000 units up: dark there
    updateObjectVisibility(unit, 1);
    EXPECT_EQ(unit->partyVisibility[1], 0);
}

TEST_F(VisibilityTest, ABuildingIsSeenWhenACornerIsExploredThoughItsCentreIsNot)
{
    // Its complex: one snap tile over its objects' area, diamond size 1 and no snap offset.
    CIdString names;
    CIdString::build(names, {{"SMALL", kSmallBuildingType}});
    setObjectTypeNames(&names);
    complexResetCaches();
    // The table is global, unlike the names and the tile, so the groups added here have to be
    // cleared at the end of the test.
    CTileGroups& table = g_tileGroupTables[CTileGroups::kTableCount - 1];
    _TILE plate;
    plate.width = 128;
    plate.height = 64;
    CTileGroup* complex = table.add("Complex_SMALL");
    // The complex pointer is used after further add calls, so the table must leave earlier groups
    // where they are when it grows.
    for (const char* name : {"c_snap", "c_objects"}) {
        CTileGroup* sub = table.add(name);
        sub->parent = complex;
        sub->addTile(&plate);
        complex->subGroups.push_back(sub);
    }
    _OBJECT* building = alloc(2, kSmallBuildingType, 2048.0f, 2048.0f);
    CFOWMap& map = *partyFowMap(1);
    updateObjectVisibility(building, 1);
    EXPECT_EQ(building->partyVisibility[1], 0);
    // The west corner (2048 - 64, 2048) starts at cell (16, 17); the centre at (17, 17).
    map.set(16, 17, 127);
    // The centre's own cell stays at 255 while its neighbours drop to 127. The centre point
    // therefore fails the explored test, and the visible result has to come from a corner.
    map.set(17, 17, 255);
    map.set(16, 18, 127);
    map.set(17, 18, 127);
    EXPECT_FALSE(map.isExploredAt(2048, 2048));
    updateObjectVisibility(building, 1);
    EXPECT_EQ(building->partyVisibility[1], 1);

    // Only the small type was given a name and a complex, so this one takes its extent from its
    // class. The reveals have radius 0 and lie 160 below the centre, then 128 to the right of that
    // point and 128 further down.
    _OBJECT* large = alloc(2, kBuildingType, 1024.0f, 1024.0f);  // class 1: 320 x 160
    map.revealCircle(0, 1024, 1024 + 160, 0, true);
    map.revealCircle(0, 1024 + 128, 1024 + 160, 0, true);
    map.revealCircle(0, 1024, 1024 + 288, 0, true);
    updateObjectVisibility(large, 1);
    EXPECT_EQ(large->partyVisibility[1], 1);
    // Clean-up is reached even after a failed check, because this test uses EXPECT and never
    // ASSERT. The names must be unregistered before the local they point to goes out of scope.
    table.clear();
    complexResetCaches();
    setObjectTypeNames(nullptr);
}

class DrawTest : public ProcessingTest {};

// drawObjectList returns the number of info bars, while g_draws counts draw handler calls. The
// dedicated server loses the bar but still calls the handler, so the second pass raises g_draws to
// 2.
TEST_F(DrawTest, ADedicatedServerDrawsNoInfoBars)
{
    shell.gameView = {0, 0, 800, 600};
    _OBJECT* selected = alloc(1);
    selected->bSelected = 1;
    addToObjectPtrs(selected, &world().lockList);
    EXPECT_EQ(drawObjectList(world(), &world().drawList, false), 1);
    EXPECT_EQ(g_draws, 1);
    shell.dedicated = true;
    EXPECT_EQ(drawObjectList(world(), &world().drawList, false), 0);
    EXPECT_EQ(g_draws, 2);
}

// Three handler calls against one bar: the object off screen and the one not marked visible are
// still passed to their handlers, and position and visibility decide only about the bar.
TEST_F(DrawTest, ShowAllBarsDrawsSelectableVisibleObjectsOnScreen)
{
    shell.gameView = {0, 0, 800, 600};
    shell.pressedBindings = {kBindingShowAllBars};
    _OBJECT* seen = alloc(1);
    seen->bSelectable = 1;
    updateObjectVisibility(seen, 1);
    _OBJECT* offScreen = alloc(1, kUnitType, 5000.0f, 5000.0f);
    offScreen->bSelectable = 1;
    _OBJECT* unseen = alloc(2);
    unseen->bSelectable = 1;
    _OBJECT* inactive = alloc(1);
    inactive->bSelectable = 1;
    // Bit 26 keeps the object out of the pass altogether, so it adds neither a bar nor a handler
    // call.
    inactive->lObjAttribs3 |= 1u << 26;
    EXPECT_EQ(drawObjectList(world(), &world().drawList, false), 1);
    EXPECT_EQ(g_draws, 3);  // the inactive one is not drawn
}

class GeometryTest : public ProcessingTest {};

// The lower limit is 600 plus the margin of 128, so 728. A y of 813 less 85.03 gives 727.97 and
// passes; 815 gives 729.97 and fails.
TEST_F(GeometryTest, AHighObjectIsOnScreenByItsShiftedPoint)
{
    shell.gameView = {0, 0, 800, 600};
    _OBJECT* object = alloc(1, kUnitType, 400.0f, 600.0f + 128.0f + 85.0f);
    object->fHeight = 100.0f;  // shifted up by 85.03
    EXPECT_TRUE(do_obj_isOnScreen(object, 128));
    object->fSubY = 600.0f + 128.0f + 87.0f;
    EXPECT_FALSE(do_obj_isOnScreen(object, 128));
    object->fSubY = 300.0f;
    EXPECT_TRUE(do_obj_isOnScreen(object, 0));
    // The grid attribute hides an object whose position is on screen, and a nonzero
    // g_debugDisplayVar overrides that. The variable is global, so it is set back to 0 at the end.
    object->lObjAttribs4 |= kAttr4InBuildingGrid;
    EXPECT_FALSE(do_obj_isOnScreen(object, 128));
    g_debugDisplayVar = 1;
    EXPECT_TRUE(do_obj_isOnScreen(object, 128));
    g_debugDisplayVar = 0;
}

// An object that is not selectable gets 5 units to each side and its box width of 6 is ignored. A
// selectable one uses half its box width, 20, around the point lifted by 117.6 / 1.176 = 100.
TEST_F(GeometryTest, ScreenRectanglesBySelectabilityAndCache)
{
    _OBJECT* object = alloc(1, kUnitType, 100.0f, 200.0f);
    std::fill(std::begin(object->lScreenRect), std::end(object->lScreenRect), kUnsetScreenCoord);
    object->sBoxWidth = 6;
    ScreenRect rect;
    do_obj_getScreenRect(object, rect);
    EXPECT_EQ(rect.left, 95);
    EXPECT_EQ(rect.right, 105);
    EXPECT_EQ(rect.top, 195);
    EXPECT_EQ(rect.bottom, 205);

    object->bSelectable = 1;
    object->sBoxWidth = 40;
    object->fHeight = 117.6f;
    do_obj_getScreenRect(object, rect);
    EXPECT_EQ(rect.left, 80);
    EXPECT_EQ(rect.top, 80);  // centred 100 units up
    EXPECT_EQ(rect.bottom, 120);

    // Once the stored rectangle is set it is returned as it stands, without regard to position,
    // height or box width.
    const int32_t cached[4] = {1, 2, 3, 4};
    std::copy(std::begin(cached), std::end(cached), object->lScreenRect);
    do_obj_getScreenRect(object, rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);
    // The object's x is 100 and the two left edges fit a margin of 128: 200 - 128 = 72 lies left
    // of it, 229 - 128 = 101 lies right of it.
    EXPECT_TRUE(do_obj_isScreenPointInRect(object, {200, 0, 300, 0}));
    EXPECT_FALSE(do_obj_isScreenPointInRect(object, {229, 0, 300, 0}));
}

// Column 435 picks the source of the height. Unset, the object's own sHeight counts (588 / 1.176 =
// 500); 1 takes column 30 (1176 gives 1000); 2 gives no shift. The result is negative because up
// is towards smaller y.
TEST_F(GeometryTest, HeightShiftByColumn435)
{
    TypeTable().set(kUnitType, 98, {3}).set(kBuildingType, 435, {1}).set(kBuildingType, 30, {1176})
        .set(kSmallBuildingType, 435, {2}).load();
    _OBJECT* unit = alloc(1, kUnitType);
    unit->sHeight = 588;
    EXPECT_FLOAT_EQ(do_obj_getHeightShift(unit), -500.0f);
    EXPECT_FLOAT_EQ(do_obj_getHeightShift(alloc(1, kBuildingType)), -1000.0f);
    EXPECT_FLOAT_EQ(do_obj_getHeightShift(alloc(1, kSmallBuildingType)), 0.0f);
    _OBJECT* other = alloc(1, kUnitType, 103.0f, 104.0f);
    EXPECT_FLOAT_EQ(do_obj_getDistance(unit, other), 5.0f);
}

}  // namespace
