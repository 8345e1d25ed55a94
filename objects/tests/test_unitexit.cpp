// Tests of a produced unit leaving its building (refusals, rally point or rally target, the key,
// the extension record's angle) and of centring a party's view.
#include "behaviour/events/events.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgids.h"
#include "grouptestworld.h"
#include "movement/routeserver.h"
#include "objects/buildings/unitexit.h"
#include "objects/interface/viewcentre.h"
#include "objects/records/objext.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

// Releases a produced unit from a building and checks where it is sent, what is recorded on it and
// which events fire. Each test starts with a tank standing in for the building at (1000, 1000),
// its rally point straight below, and a soldier of the same party in state 2, ready to be
// released. Tests then change the state, the rally target or the building's vector 1 before
// calling releaseProducedUnit. The route server is emptied before and after each test, as its
// queue outlives the fixture. The last test uses the same world for the view messages.
class UnitExitTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        routeServer().clear();
        building = create(kTank, 1, 1000, 1000);
        // With no anchor offset the map point is exactly (1000, 1000), so the directions to the
        // rally points come out as whole right angles.
        building->sAnchorX = building->sAnchorY = 0;
        building->fSubX = building->fSubY = 1000.0f;
        building->sRallyX = 1000;
        building->sRallyY = 1300;  // straight down (+y)
        unit = create(kSoldier, 1, 1000, 1000);
        unit->sState = 2;
        // Cleared last, so that events fired while the two objects were created cannot satisfy
        // fired().
        firedEvents().clear();
    }
    void TearDown() override
    {
        routeServer().clear();
        GroupWorldTest::TearDown();
    }
    bool fired(const _OBJECT* object, int32_t event) const
    {
        // Events are recorded by object number, not by pointer, and a match anywhere in the list
        // counts.
        for (const auto& [number, e] : firedEvents())
            if (number == object->sObjNr && e == event)
                return true;
        return false;
    }

    _OBJECT* building = nullptr;
    _OBJECT* unit = nullptr;
};

TEST_F(UnitExitTest, AUnitThatCannotTakeOrdersStays)
{
    unit->sState = 1;
    EXPECT_FALSE(releaseProducedUnit(building, unit));
    unit->sState = 2;
    // The state is right again here, so the path index alone causes the second refusal.
    unit->sPathIndex = 1;
    EXPECT_FALSE(releaseProducedUnit(building, unit));
    // A refusal must come before any order is written: the unit has not taken the building's rally
    // point.
    EXPECT_NE(unit->sMoveTargetY, 1300);
    EXPECT_FALSE(releaseProducedUnit(nullptr, unit));
}

TEST_F(UnitExitTest, WithoutRallyTargetTheUnitHeadsForTheBuildingsRallyPoint)
{
    // The key carries the bound-supply flag. Release must take the flag off and file the unit
    // again under the plain 70000, which the lookup at the end proves.
    unit->sOpsId = 70000 | kOpsIdBoundSupply;
    ASSERT_TRUE(releaseProducedUnit(building, unit));
    EXPECT_EQ(unit->sState, 2);
    EXPECT_EQ(unit->sMoveTargetX, 1000);
    EXPECT_EQ(unit->sMoveTargetY, 1300);
    EXPECT_EQ(unit->sRouteX, 1000);
    EXPECT_EQ(unit->sRouteY, 1300);
    EXPECT_EQ(unit->bSelectable, 1);
    const _OBJEXT* ext = objExtOf(unit);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->lFlags & (1u << 11));
    // Straight down (+y) counts as 0 degrees, to which a fixed 270 is added.
    EXPECT_EQ(ext->sAngle, 0 + 270);
    EXPECT_EQ(unit->sOpsId, 70000);
    EXPECT_EQ(world().opsIds.find(70000), unit);
    EXPECT_FALSE(fired(building, kEventUnitSentToRallyTarget));
}

// Late in a game a unit leaving its factory still walks off at once: its route steps are due now,
// not after as long again as the time played.
TEST_F(UnitExitTest, AUnitLeavingLateInTheGameAsksForItsWalkNow)
{
    setGameTime(600000);
    ASSERT_TRUE(releaseProducedUnit(building, unit));
    const std::vector<_ROUTESTEP> steps = routeServer().queue();
    // Without this check an empty queue would let the loop below pass with nothing tested.
    ASSERT_FALSE(steps.empty());
    // The step's time is a wait counted from now, so zero or less means due; the game time itself
    // used as a wait would read 600000.
    for (const _ROUTESTEP& step : steps)
        EXPECT_LE(step.time, 0) << "a route step waits " << step.time << " ms";
}

TEST_F(UnitExitTest, ALiveSelectableRallyTargetTakesTheUnitToItsOwnRallyPoint)
{
    _OBJECT* target = create(kTank, 1, 2000, 500);
    target->sState = 2;
    target->sRallyX = 2100;
    target->sRallyY = 500;  // +x from the building's point: 90 degrees
    setRefFromObject(building->rallyTarget, target);
    ASSERT_TRUE(releaseProducedUnit(building, unit));
    EXPECT_EQ(unit->sMoveTargetX, 2100);
    EXPECT_EQ(unit->sMoveTargetY, 500);
    // The unit is put on the target's own map point and walks to the rally point from there, not
    // from the building.
    EXPECT_FLOAT_EQ(objectMapX(*unit), objectMapX(*target));
    EXPECT_FLOAT_EQ(objectMapY(*unit), objectMapY(*target));
    EXPECT_TRUE(fired(building, kEventUnitSentToRallyTarget));
}

TEST_F(UnitExitTest, ANotSelectableOrGoneRallyTargetOnlyLendsItsPoint)
{
    _OBJECT* target = create(kTank, 1, 2000, 500);
    target->sState = 1;  // not selectable while entering
    target->sRallyX = 1000;
    target->sRallyY = 700;
    setRefFromObject(building->rallyTarget, target);
    ASSERT_TRUE(releaseProducedUnit(building, unit));
    EXPECT_EQ(unit->sMoveTargetY, 700);
    // Straight up (-y) is 180 degrees; the sum is kept at 450 and not reduced below 360.
    EXPECT_EQ(objExtOf(unit)->sAngle, 180 + 270);
    EXPECT_FALSE(fired(building, kEventUnitSentToRallyTarget));

    // Once the target is flagged as deleted, even its point no longer counts and the building's
    // own (1000, 1300) applies. A fresh unit is needed because the first already has its orders.
    target->bDeleted = 1;
    _OBJECT* second = create(kSoldier, 1, 1000, 1000);
    second->sState = 2;
    ASSERT_TRUE(releaseProducedUnit(building, second));
    EXPECT_EQ(second->sMoveTargetY, 1300);
}

// The building's vector 1 lists the units it produced that wait outside. A released unit joins the
// first of them that still stands, has its stance and no command list; reaching itself in the list
// first, it joins nobody.
TEST_F(UnitExitTest, AReleasedUnitJoinsTheFirstWaitingUnitOfItsStanceUnlessListedBeforeIt)
{
    _OBJECT* gone = create(kSoldier, 1, 960, 1300);
    _OBJECT* otherStance = create(kSoldier, 1, 1000, 1300);
    // The other soldiers keep the stance they were created with, so this one alone differs from
    // the released units.
    otherStance->sOperatingMode = 1;
    _OBJECT* listed = create(kSoldier, 1, 1000, 1000);
    listed->sState = 2;
    _OBJECT* waiting = create(kSoldier, 1, 1040, 1300);
    for (_OBJECT* o : {gone, otherStance, listed, waiting})
        do_col_add(building, 1, o, false);
    gone->bDeleted = 1;
    sweep();
    ASSERT_EQ(do_obj_getColCount(building, 1), 4) << "the vector keeps its stale entry";

    // The walk passes the deleted unit and the one of another stance, then meets the released unit
    // itself and stops before reaching the waiting one.
    ASSERT_TRUE(releaseProducedUnit(building, listed));
    EXPECT_EQ(squadListOf(listed), nullptr) << "listed before the waiting unit of its stance";
    EXPECT_EQ(squadListOf(waiting), nullptr);

    // This unit is not in the vector, so the walk gets as far as listed, which now qualifies, and
    // never reaches waiting.
    ASSERT_TRUE(releaseProducedUnit(building, unit));
    ASSERT_NE(squadListOf(unit), nullptr);
    EXPECT_EQ(squadListOf(unit), squadListOf(listed)) << "the first of its stance that stands";
    EXPECT_EQ(squadListOf(otherStance), nullptr);
    EXPECT_EQ(squadListOf(waiting), nullptr);
}

TEST_F(UnitExitTest, TheHostTellsTheViewCentreAndTheLocalPartysViewMoves)
{
    installGameShell(&shell);
    beHost();
    setScrollCenterPos(300, 200, 1);
    setScrollCenterPos(500, 600, 2);
    // The shell belongs to the fixture, so it must not stay installed beyond the test.
    installGameShell(nullptr);
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{NETMSG_SETSCROLLCENTERPOS, NETMSG_SETSCROLLCENTERPOS}));
    // The last twelve bytes are the second message, low byte first: the leading word 72, party 2,
    // then 0x1F4 = 500 and 0x258 = 600.
    EXPECT_EQ(tail(12), (std::vector<uint8_t>{72, 0, 2, 0, 0xF4, 1, 0, 0, 0x58, 2, 0, 0}));
    EXPECT_EQ(shell.presentation, (std::vector<std::string>{"centre 300,200"}));
}

}  // namespace
