// Tests of the cult's units and buildings on small worlds: the cultists' conversion of a squad, the
// wall mine's and siege machine's countdowns, the air mine's states, the spawn pit's breeding and
// the reserve's resource conversion.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgids.h"
#include "map/level/currentlevel.h"
#include "objects/drawing/objectgfx.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kTarget = 20;      // class 3, supply 10, no conversion class
constexpr int16_t kStrongTarget = 21;  // the same with conversion class 2
constexpr int16_t kReserve = 691;
constexpr int16_t kCultist = 707;
constexpr int16_t kSiege = 719;
constexpr int16_t kAirMine = 851;
constexpr int16_t kPit = 853;
constexpr int16_t kSpawn = 854;
constexpr int16_t kWallMine = 978;
constexpr int16_t kReserveItem = 1004;
constexpr int16_t kColVulnerable = 106;
constexpr int16_t kColUnitEnergyFactor = 413;
constexpr int16_t kPointedTarget = 22;  // a unit with one gfx point
// The two shot rows carry an event handler of their own, so events fired on such an object and its
// running timers reach the handler without the test calling it by name.
constexpr int16_t kAirMineShot = 30;
constexpr int16_t kScoutShot = 31;

// Builds on the group world with the type rows of the cult's objects, parties 1 and 2 as mutual
// enemies and a blank 256 by 256 attribute grid. Most tests call a handler directly with an event
// or request number and then read the object's fields, timers and recorded events, so no game tick
// has to run between the steps.
class CultHandlerTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kTarget, 98, {3})
            .set(kTarget, 1, {300})
            .set(kTarget, 29, {10})
            .set(kStrongTarget, 98, {3})
            .set(kStrongTarget, 1, {300})
            .set(kStrongTarget, 29, {10})
            .set(kStrongTarget, 468, {2})
            .set(kCultist, 98, {3})
            .set(kCultist, 1, {200})
            .set(kCultist, kColHandlerParams, {50})
            .set(kCultist, kColHandlerParams2, {60000})
            .set(kWallMine, 98, {4})
            .set(kWallMine, 1, {200})
            .set(kWallMine, kColVulnerable, {1})
            .set(kWallMine, kColHandlerParams, {64, 100})
            .set(kSiege, 98, {3})
            .set(kSiege, 1, {500})
            .set(kSiege, kColVulnerable, {1})
            .set(kAirMine, 98, {4})
            .set(kAirMineShot, kColEventHandler,
                 {handlerTable().add(HandlerKind::Event, &evtCuAirmineW1, "evtCuAirmineW1")})
            .set(kAirMineShot, kColHandlerParams, {100})
            .set(kScoutShot, kColEventHandler, {handlerTable().add(HandlerKind::Event, &evtCuScoutW2, "evtCuScoutW2")})
            .set(kScoutShot, kColHandlerParams, {100, 100})
            .set(kPointedTarget, 98, {3})
            .set(kPointedTarget, 1, {300})
            .set(kPit, 98, {4})
            .set(kPit, kColHandlerParams, {5, 3000, 2, 100, 200})
            .set(kSpawn, 98, {3})
            .set(kSpawn, 9, {0, -10})
            .set(kReserve, 98, {5})
            .set(kReserveItem, 250, {1})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {5000})
            .setFloat(kSettingsRow, kColUnitEnergyFactor, 1.0f)
            .load();
        // The size comes from the item table, so this has to follow load(). State 0 for each entry
        // means an item counts as not enabled until a test raises it.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
        g_partyRelations.reset();
        // A relation is stored per direction, so hostility needs both calls: one for how 1 sees 2
        // and one for how 2 sees 1.
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        fillDirectionTables();
        m_ground.create32(256, 256);
        // The grid is handed over by address and belongs to the fixture, so TearDown has to unset
        // it before the fixture is destroyed.
        setCurrentAttributeGrid(&m_ground);
    }
    void TearDown() override
    {
        setCurrentAttributeGrid(nullptr);
        resNetworks().deleteAll();
        g_partyRelations.reset();
        GroupWorldTest::TearDown();
    }
    // The record holds pairs of object number and event. The count runs since the record was last
    // cleared, so a test that wants a single step's events clears it first.
    int32_t count(int32_t event, const _OBJECT* object)
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(),
                                     [&](const auto& e) { return e.second == event && e.first == object->sObjNr; }));
    }
    // The first member leads and the others are appended to its group, 30 units apart in a row:
    // three members from x 1000 stand at 1000, 1030 and 1060. With n of 0 the result is empty, so
    // callers that use member 0 must ask for at least one.
    std::vector<_OBJECT*> squad(int16_t type, int16_t party, int32_t n, int16_t x, int16_t y)
    {
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            members.push_back(create(type, party, int16_t(x + 30 * i), y));
            if (i > 0)
                appendToCmdGroup(members.back(), members[0], false, false, false);
        }
        return members;
    }

    CMemRectBuffer m_ground;
};

// Conversion is all or nothing for the squad: thirteen steps leave the party unchanged and the
// fourteenth moves both members over. The loop expects the same fourteen steps with and without a
// conversion class.
TEST_F(CultHandlerTest, ThreeCultistsConvertATwoMemberSquadOnTheFourteenthStep)
{
    for (const int16_t type : {kTarget, kStrongTarget}) {
        SCOPED_TRACE(type);
        // Units of the first round stay in the world, so the second round plays 1000 units further
        // down, out of their way.
        const int16_t y = type == kTarget ? 1000 : 2000;
        std::vector<_OBJECT*> cultists = squad(kCultist, 1, 3, 1000, y);
        std::vector<_OBJECT*> targets = squad(type, 2, 2, 1300, y);
        _OBJECT* leader = cultists[0];
        leader->sOperatingMode = 1;
        // The link goes to the second member on purpose. The lock is then checked on the first
        // member and the party on both, which shows that the conversion works on the whole squad
        // and not just on the linked unit.
        setLinkedObject(leader, targets[1]);
        evtCuCultist(leader, 381);
        EXPECT_TRUE(do_timer_isRunning(leader, 0));
        EXPECT_TRUE(do_timer_isRunning(cultists[1], 1)) << "the others join after a random delay";
        for (int32_t step = 1; step <= 13; ++step)
            evtCuCultist(leader, 328);
        EXPECT_EQ(targets[0]->sParty, 2);
        EXPECT_TRUE(targets[0]->lObjAttribs2 & kAttr2Locked) << "locked from the first step";
        evtCuCultist(leader, 328);
        EXPECT_EQ(targets[0]->sParty, 1);
        EXPECT_EQ(targets[1]->sParty, 1);
    }
}

// Request 20 asks whether the command is available and 21 carries it out. Event 330 ends the delay
// and starts the steps on timer 0, and each 328 is one such step.
TEST_F(CultHandlerTest, AWallMineAskedTwiceCountsDownFromFourOnce)
{
    _OBJECT* mine = create(kWallMine, 1, 1000, 1000);
    EXPECT_EQ(reqCuWallmine(mine, nullptr, 20, 0).asInteger(), 1);
    reqCuWallmine(mine, nullptr, 21, 0);
    EXPECT_EQ(mine->sSpecialCounters[8], 4);
    EXPECT_TRUE(do_timer_isRunning(mine, 1));
    // Set by hand so that a restart would show: had the second request begun the countdown again,
    // the counter would read 4 instead of 3.
    mine->sSpecialCounters[8] = 3;  // one step gone
    reqCuWallmine(mine, nullptr, 21, 0);
    EXPECT_EQ(mine->sSpecialCounters[8], 3) << "a second request only fires 356";
    // The record was not cleared, so the 2 covers both requests numbered 21, while the query
    // numbered 20 added nothing.
    EXPECT_EQ(count(356, mine), 2);
    // Back to the full count, so that the steps below play a whole countdown: three of 2000 ms
    // each make 6 s, with the mine still alive after the second.
    mine->sSpecialCounters[8] = 4;
    evtCuWallmine(mine, 330);
    EXPECT_TRUE(do_timer_isRunning(mine, 0));
    EXPECT_EQ(mine->timers[0].period, 2000);
    evtCuWallmine(mine, 328);
    evtCuWallmine(mine, 328);
    EXPECT_GT(mine->sEnergy, 0);
    evtCuWallmine(mine, 328);
    EXPECT_EQ(mine->sEnergy, 0) << "6 s after the delay";
    EXPECT_EQ(count(557, mine), 1);

    // The siege machine arms every member of its squad with 11.
    std::vector<_OBJECT*> machines = squad(kSiege, 1, 3, 1500, 1500);
    // Put to the middle member, not the leader, so the loop below proves that the request spreads
    // through the squad from wherever it arrives.
    reqCuSiegemachine(machines[1], nullptr, 21, 0);
    for (_OBJECT* machine : machines)
        EXPECT_EQ(machine->sSpecialCounters[8], 11);
}

// The mine walks through its activities in a ring: 299 gives 4, 381 gives 1030, 357 gives 1031,
// 303 gives 1032 and 396 leads back to 4. Event 381 moves it on only from 4; in 1031 it leaves the
// activity alone.
TEST_F(CultHandlerTest, TheAirMineArmsOnlyFromReady)
{
    _OBJECT* mine = create(kAirMine, 1, 1000, 1000);
    evtCuAirmine(mine, 299);
    EXPECT_EQ(mine->sActivity, 4);
    evtCuAirmine(mine, 381);
    EXPECT_EQ(mine->sActivity, 1030);
    EXPECT_EQ(count(356, mine), 1);
    evtCuAirmine(mine, 357);
    EXPECT_EQ(mine->sActivity, 1031);
    EXPECT_TRUE(mine->lObjAttribs4 & (1u << 27));
    // The bit is raised by hand so that its clearing by the refused 381 can be seen.
    mine->lObjAttribs3 |= 1u << 5;
    firedEvents().clear();
    evtCuAirmine(mine, 381);
    EXPECT_EQ(mine->sActivity, 1031) << "not ready: it stops firing";
    EXPECT_EQ(count(382, mine), 1);
    EXPECT_FALSE(mine->lObjAttribs3 & (1u << 5));
    evtCuAirmine(mine, 303);
    EXPECT_EQ(mine->sActivity, 1032);
    evtCuAirmine(mine, 396);
    EXPECT_EQ(mine->sActivity, 4);
}

// A target type whose one gfx point lies 800 units east of its position.
const MeshVertex kEastPoint[] = {{8000, 0, 0}};

// Only the pointed target's gfx set has a point; other types and sets get an empty result. The raw
// 8000 in the array stands for 800 world units.
TypePoints eastPoint(int16_t type, TypePointSet set)
{
    return type == kPointedTarget && set == TypePointSet::Gfx ? TypePoints{kEastPoint, 1} : TypePoints{};
}

// The homing shots steer by their timers as the tick runs them: the air mine's shot to the
// target's aiming point (its gfx point), the scout's shot to the target's position.
TEST_F(CultHandlerTest, TheAirMinesShotSteersToTheTargetsAimingPointAndTheScoutsToItsPosition)
{
    // Installed before the aiming point is asked for, and taken out at the end because the lookup
    // outlives the test.
    setTypePointLookup(&eastPoint);
    _OBJECT* target = create(kPointedTarget, 2, 1000, 1400);  // south of the shots
    ASSERT_NE(target, nullptr);
    target->sAimTurnPeriod = -1;
    // Direction 0 leaves the model unturned, so the point stays due east and the aim is 1000 + 800
    // = 1800.
    target->sDriveDirection = 0;
    const GfxAimPoint aim = gfxAimPoint(0, *target);
    ASSERT_NEAR(aim.x, 1800.0f, 0.01f);
    struct Case {
        int16_t type;
        // The y is held doubled, as the direction calculation wants it. The scout's target at y
        // 1400 gives 2800, and the shot's own y of 1000 is taken off as 2000, leaving the vector
        // (0, 800).
        float x, y2;  // where the shot must head
    };
    const Case cases[] = {
        {kAirMineShot, aim.x, aim.y2},
        {kScoutShot, 1000.0f, 2800.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        _OBJECT* shot = create(c.type, 1, 1000, 1000);
        ASSERT_NE(shot, nullptr);
        setTargetObject(shot, target);
        do_event_fire(shot, 299, false);  // entered: heads off and starts its steering timers
        for (int32_t t = 0; t < 6000; t += 100)
            do_timer_advanceAll(shot, 100);
        // Each steering step turns one 32nd; it settles within one step of the wanted direction.
        const int32_t wanted = CDirection32::vectorToDir32(c.x - 1000.0f, c.y2 - 2000.0f) & 31;
        // Directions wrap at 32, so the plain difference can overstate the gap: heading 31 against
        // a wanted 0 gives 31, and the smaller of 31 and 1 is the true distance of one step.
        const int32_t off = std::abs((shot->sDriveDirection & 31) - wanted);
        EXPECT_LE(std::min(off, 32 - off), 1) << "heading " << shot->sDriveDirection << ", wanted " << wanted;
    }
    // Guards the tolerance above. Each shot may be off by one step, so the two wanted directions
    // must differ by at least three, or a shot steering to the wrong point could still pass.
    const int32_t apart = std::abs((CDirection32::vectorToDir32(aim.x - 1000.0f, aim.y2 - 2000.0f) & 31) -
                                   (CDirection32::vectorToDir32(0.0f, 800.0f) & 31));
    EXPECT_GE(std::min(apart, 32 - apart), 3) << "the aiming point lies well off the position's direction";
    setTypePointLookup(nullptr);
}

// The pit's row allows five alive and two per breeding, so a step adds the smaller of 2 and the
// free places: 0 at five alive, 1 at four and 2 at three.
TEST_F(CultHandlerTest, TheSpawnPitBreedsUpToItsMostAliveByTwoAtATime)
{
    _OBJECT* pit = create(kPit, 1, 1000, 1000);
    evtCuSpawnfreak(pit, 299);
    EXPECT_EQ(pit->timers[0].period, 3000);
    struct Case {
        int32_t alive;
        int32_t bred;
    };
    _OBJECT* bred = nullptr;
    for (const Case c : {Case{5, 0}, Case{4, 1}, Case{3, 2}}) {
        // Emptying the collection leaves the earlier spawn standing in the world, yet the pit
        // breeds again, so the limit goes by the collection.
        do_col_clear(pit, 0, false);
        for (int32_t i = 0; i < c.alive; ++i)
            do_col_add(pit, 0, create(kSpawn, 1, 1100, 1000), false);
        firedEvents().clear();
        evtCuSpawnfreak(pit, 328);
        EXPECT_EQ(do_obj_getColCount(pit, 0), c.alive + c.bred) << c.alive;
        // One event per breeding step, not per spawn: the round that adds two still counts 1.
        EXPECT_EQ(count(356, pit), c.bred > 0 ? 1 : 0) << c.alive;
        // New spawn joins at the end, so the index equal to the old count is the first one bred in
        // this round.
        if (c.bred > 0)
            bred = getRefObjectLive(do_col_get(pit, 0, c.alive));
    }
    ASSERT_NE(bred, nullptr);
    EXPECT_EQ(getRefObjectLive(bred->parentRef), pit);
    // The spawn row's column 9 holds -10, which puts the spawn 10 below the pit's y of 1000; 5 up
    // from there is 1005.
    EXPECT_FLOAT_EQ(bred->fSubY, 1005.0f) << "10 below the anchor, 5 up";

    // The pit's death puts its spawn on a fuse.
    evtCuSpawnfreak(pit, 295);
    EXPECT_EQ(do_obj_getColCount(pit, 0), 0);
    EXPECT_TRUE(do_timer_isRunning(bred, 1));
}

TEST_F(CultHandlerTest, TheReserveConvertsOnlyWhenItsItemIsEnabled)
{
    _OBJECT* store = mainStore(1);
    CResNetwork* network = resNetworks().network(store->sResNetIndex);
    ASSERT_NE(network, nullptr);
    // Only green is in stock, which lets the last request, 1002 for red, find nothing to convert.
    network->stock = _PRICE(300, 0, 0, 0);
    _OBJECT* reserve = create(kReserve, 1, 1000, 1000);
    reserve->bSelectable = 1;
    EXPECT_EQ(reqCuReserve(reserve, nullptr, 20, 0).asInteger(), -1);
    reqCuReserve(reserve, nullptr, 21, 1001);
    // The command is refused inside request 21 too, and not just reported as unavailable by
    // request 20: the 300 stay untouched.
    EXPECT_FLOAT_EQ(network->stock.fGreen, 300.0f);
    // State 2 enables the item for party 1, the reserve's owner; the same two requests now answer
    // 1 and use up the green stock.
    g_parties[1].itemStates[kReserveItem] = 2;
    EXPECT_EQ(reqCuReserve(reserve, nullptr, 20, 0).asInteger(), 1);
    reqCuReserve(reserve, nullptr, 21, 1001);
    EXPECT_FLOAT_EQ(network->stock.fGreen, 0.0f);
    EXPECT_EQ(count(356, reserve), 1);
    reqCuReserve(reserve, nullptr, 21, 1002);
    EXPECT_EQ(count(356, reserve), 1) << "nothing red in stock: no event";
}

}  // namespace
