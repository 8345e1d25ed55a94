// Tests of the state steps of the unit update (entry, wait countdown, rebuild), the wanted
// height, the building-cell insertion and the lock owner of a group.
#include "animtestworld.h"
#include "behaviour/party/party.h"
#include "behaviour/units/objectupdate.h"
#include "objects/buildings/buildcellinsert.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/groupcmd.h"
#include "objects/orders/locklist.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <memory>

using namespace zq;
using namespace zq::test;

namespace {

using Events = std::vector<std::pair<int32_t, int32_t>>;

class ObjectStateTest : public AnimWorldTest {};

TEST_F(ObjectStateTest, TheEntryStepActivatesAndStartsTheCheckTickers)
{
    load();
    object().sState = kStateEntering;
    runEntryStep(object());
    EXPECT_EQ(object().sState, kStateActiveUnit);
    // Each pair is the object's index and the event. The entry event must precede 504, the one
    // about the ground.
    EXPECT_EQ(firedEvents(), (Events{{0, kEventEntered}, {0, 504}}));
    EXPECT_EQ(object().bSelectable, 1);
    EXPECT_TRUE(object().lObjAttribs3 & (1u << 27));
    // Periods are in milliseconds. The second ticker is also checked for repeating, because a
    // one-shot would check just once.
    EXPECT_EQ(object().timers[kFirstCheckTimer].period, 4000);
    EXPECT_EQ(object().timers[kSecondCheckTimer].period, 1000);
    EXPECT_TRUE(object().timers[kSecondCheckTimer].repeat);
    EXPECT_EQ(object().mainAnim.sStep, 1);

    firedEvents().clear();
    runEntryStep(object());  // an active object only hears about its ground
    EXPECT_EQ(object().sState, kStateActiveUnit);
    EXPECT_EQ(firedEvents(), (Events{{0, 504}}));

    firedEvents().clear();
    object().sState = kStateReentering;
    // The object was made selectable by its first entry. Coming back for a rebuild has to turn
    // that off again.
    object().lObjAttribs2 = 0;
    runEntryStep(object());
    EXPECT_EQ(object().sState, kStateActiveAgain);
    EXPECT_EQ(object().bSelectable, 0);
    EXPECT_EQ(firedEvents(), (Events{{0, kEventReentered}, {0, 504}}));
}

TEST_F(ObjectStateTest, TheBehaviourStepStartsARebuildAndEntersItsObject)
{
    load();
    object().sState = kStateReentering;
    // A leftover value from an earlier rebuild; without it the reset to 0 below would prove
    // nothing.
    object().cRebuildProgress = 9;
    frame(10);
    do_obj_tickBehaviour(&object());
    EXPECT_TRUE(object().lDisplayFlags & (1u << 2));
    EXPECT_EQ(object().cRebuildProgress, 0);
    EXPECT_EQ(object().sState, kStateActiveAgain);
    // The behaviour step may fire other events as well, so the list is searched for 350 instead of
    // being compared as a whole.
    EXPECT_NE(std::find(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{0, 350}),
              firedEvents().end());
}

// State 41: 255 steps over the type's build time while the source is in its party's network; the
// source shows the progress; at 255 the building is active again.
TEST_F(ObjectStateTest, ARebuildGrowsWhileItsSourceIsConnectedAndThenActivates)
{
    set(kType, 4, CIdbWriterCell::makeLong(51));  // 51 s: a step every 200 ms
    load();
    g_parties[1].sMainNetwork = 5;
    auto world = std::make_unique<CObjectWorld>();  // the source is found by reference
    setObjectWorld(world.get());
    _OBJECT& building = *world->mainObject(0);
    _OBJECT& source = *world->mainObject(1);
    // Both need the type whose build time was set above, since these objects come from the world
    // and not from the fixture.
    building.sGroup = source.sGroup = kType;
    building.lUniqueId = 66000;
    source.lUniqueId = 66001;
    source.sParty = 1;
    source.sResNetIndex = 5;
    building.sState = kStateActiveAgain;
    building.lDisplayFlags = kDisplayRebuilding;
    // The reference names the source by its slot and its unique id, so both have to match the
    // object set up above.
    building.guardRef = {1, 0, source.lUniqueId};
    building.lObjAttribs2 = 1u << 26;
    building.lObjAttribs3 = 1u << 22;

    // The build time of 51000 ms over 255 steps makes 200 ms a step. 450 ms therefore yield two
    // steps and leave 50 ms for the next call.
    stepRebuild(building, 450);
    EXPECT_EQ(building.cRebuildProgress, 2);
    EXPECT_EQ(building.lRebuildAccumulator, 50);
    EXPECT_FLOAT_EQ(source.fProgress, 2.0f / 255.0f);

    source.sResNetIndex = -1;  // cut off: the rebuild pauses
    // 400 ms would be worth two steps, so an unchanged progress shows the pause. The held bit is
    // tested in the same way once the connection is back.
    stepRebuild(building, 400);
    EXPECT_EQ(building.cRebuildProgress, 2);
    source.sResNetIndex = 5;
    building.lObjAttribs2 |= 1u << 9;  // held
    stepRebuild(building, 400);
    EXPECT_EQ(building.cRebuildProgress, 2);
    building.lObjAttribs2 &= ~(1u << 9);
    // Neither the steps nor the pauses report anything; the built event belongs to the completion.
    EXPECT_TRUE(firedEvents().empty());

    // One step short of the end, so a single 200 ms frame finishes the rebuild. It goes through
    // the full behaviour step to cover the dispatch by state too.
    building.cRebuildProgress = 254;
    frame(200);
    do_obj_tickBehaviour(&building);
    EXPECT_EQ(building.cRebuildProgress, 255);
    EXPECT_EQ(building.sState, kStateActiveUnit);
    EXPECT_EQ(building.lDisplayFlags & kDisplayRebuilding, 0u);
    // The source had been showing the progress and must be released from it, or it would keep a
    // finished bar.
    EXPECT_FLOAT_EQ(source.fProgress, 0.0f);
    EXPECT_EQ(building.lObjAttribs3 & (1u << 22), 0u);
    EXPECT_TRUE(building.lObjAttribs3 & (1u << 27));
    EXPECT_TRUE(building.lObjAttribs2 & (1u << 29));
    EXPECT_NE(std::find(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{0, kEventBuilt}),
              firedEvents().end());
    g_parties[1].sMainNetwork = -1;
    // The world is destroyed at the end of this scope, so the global pointer has to be taken back
    // first.
    setObjectWorld(nullptr);
}

TEST_F(ObjectStateTest, AWaitCommandCountsDownAndThenLetsTheListMoveOn)
{
    load();
    const uint32_t wait = newGroupCmd(GROUPCMD_WAIT, 0, 0);
    appendCmdToList(&object(), wait);
    // The command is made current by hand, because the wait step works on the current command and
    // not on the head of the list.
    object().hCurrentCmd = wait;
    ASSERT_NE(currentCmdOf(&object()), nullptr);
    object().fWaitingTime = 1.0f;
    // The waiting time is in seconds and the step in milliseconds: 1.0 less 600 ms leaves 0.4, and
    // the next 400 ms bring it to zero. Reaching zero raises the list-changed flag.
    stepWaitCommand(object(), 600);
    EXPECT_FLOAT_EQ(object().fWaitingTime, 0.4f);
    EXPECT_FALSE(object().lObjAttribs2 & kAttr2ListChanged);
    stepWaitCommand(object(), 400);
    EXPECT_TRUE(object().lObjAttribs2 & kAttr2ListChanged);
    freeCmdList(&object(), false);
}

TEST_F(ObjectStateTest, TheWantedHeightFollowsTheFormAndIsSentAsHalfAByte)
{
    set(kType, 30, longs({40}));
    set(kType, 425, longs({100}));
    set(kType, 245, longs({1}));
    load();
    beHost();
    // The object has to be moving, since a flyer at rest is sent to height 0, as the end of the
    // test shows.
    object().fSpeed = 5.0f;
    do_obj_updateHeightWanted(&object());
    EXPECT_EQ(object().sHeightWanted, 40);
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{1, 2, 20}));  // 513, then 40 / 2
    // An unchanged height must not be sent again, so the written length stays the same.
    const int32_t length = written();
    do_obj_updateHeightWanted(&object());
    EXPECT_EQ(written(), length);

    // Mode 1 selects the height of 100, but the boarding bit is set at the same time and holds the
    // old 40. Clearing that bit lets the new height through.
    object().sOperatingMode = 1;
    object().lObjAttribs3 = 1u << 2;  // boarding: the form counts as -1 and keeps the height
    do_obj_updateHeightWanted(&object());
    EXPECT_EQ(object().sHeightWanted, 40);
    object().lObjAttribs3 = 0;
    do_obj_updateHeightWanted(&object());
    EXPECT_EQ(object().sHeightWanted, 100);

    object().fSpeed = 0.0f;  // a parked flyer lands
    do_obj_updateHeightWanted(&object());
    EXPECT_EQ(object().sHeightWanted, 0);
}

TEST_F(ObjectStateTest, ARebuiltBuildingReentersWithAQuarterOfItsEnergyAndADeliveryPoint)
{
    set(kType, 1, longs({400}));
    load();
    beHost();
    object().sState = kStateReentering;
    object().fSubX = 1000.0f;
    object().fSubY = 500.0f;
    onCBuildGridInsert(nullptr, &object());
    // A quarter of the type's 400.
    EXPECT_EQ(object().sEnergy, 100);
    EXPECT_TRUE(object().lObjAttribs3 & (1u << 22));
    EXPECT_EQ(object().sState, kStateActiveAgain);
    // The delivery point lies 384 to the left of and 192 below the building: 1000 - 384 = 616 and
    // 500 + 192 = 692.
    EXPECT_EQ(object().sRallyX, 616);
    EXPECT_EQ(object().sRallyY, 692);
    EXPECT_EQ(object().sDestMode, 20);

    // The same object now goes in as a first entry, which takes the other branch and ends in the
    // ordinary active state.
    object().sState = kStateEntering;
    object().fSubX = 100.0f;
    object().fSubY = 70.0f;
    onCBuildGridInsert(nullptr, &object());
    // 100 / 32 and 70 / 32 rounded down give cell (3, 2).
    EXPECT_EQ(object().sMoveTargetX, 3);  // the 32-unit cell recorded by c_insert
    EXPECT_EQ(object().sMoveTargetY, 2);
    EXPECT_EQ(object().sState, kStateActiveUnit);
}

TEST_F(ObjectStateTest, TheLockOwnerIsSetAndSentForTheObjectAlone)
{
    load();
    beHost();
    // Object 1 is used so that a setter that always wrote to the first object would be noticed.
    setObjectLockParty(&object(1), 3);
    EXPECT_EQ(object(1).sLockParty, 3);
    EXPECT_EQ(tail(4), (std::vector<uint8_t>{102, 0, 3, 0}));
    // A null object has to be tolerated; the check is simply that the call returns.
    setObjectLockParty(nullptr, 3);
}

}  // namespace
