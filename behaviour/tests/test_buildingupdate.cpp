// Tests of the building update: the activity machine of a factory that stands guard, research
// periods and their end, the tile-command gate, the build status of a building that builds itself,
// and the effect update.
#include "animtestworld.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/buildings/products.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/groundtargets.h"
#include "commands/session/localparty.h"
#include "map/level/leveltilecommands.h"
#include "objects/interface/gameevents.h"
#include "objects/orders/buildlist.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <memory>
#include <set>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kProduct = 2;
constexpr int16_t kItem = 3;

class BuildingUpdateTest : public AnimWorldTest {
protected:
    // A building of the test type (class 4) with the columns, active in state 2, in a world of its
    // own; object 1 of the world is a finished product for it to hold.
    _OBJECT& building(const std::vector<int16_t>& columns)
    {
        set(kType, 98, CIdbWriterCell::makeLong(4));
        set(kType, 1, CIdbWriterCell::makeLong(1000));
        for (int16_t column : columns)
            set(kType, column, CIdbWriterCell::makeLong(1));
        set(kProduct, 1, CIdbWriterCell::makeLong(100));
        set(kItem, 4, CIdbWriterCell::makeLong(500));
        load(4);
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        for (int16_t i = 0; i < 2; ++i) {
            _OBJECT& o = *m_world->mainObject(i);
            o.lUniqueId = 66000 + i;
            o.sParty = 1;
            o.sState = kStateActiveUnit;
            o.sResNetIndex = 5;
            for (_ANIMCNT& counter : o.animChannels)
                counter.sMode = -1;
        }
        m_world->mainObject(1)->sGroup = kProduct;
        _OBJECT& b = *m_world->mainObject(0);
        b.sGroup = kType;
        g_parties[1].sMainNetwork = 5;
        return b;
    }
    void TearDown() override
    {
        setTileCommandRequest(TileCommandRequest{});
        g_parties[1].sMainNetwork = -1;
        setObjectWorld(nullptr);
        AnimWorldTest::TearDown();
    }
    void tick(_OBJECT& b, int32_t ms)
    {
        frame(ms);
        ProcessDefault(&b);
    }
    bool fired(int32_t event) const
    {
        return std::find(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{0, event}) !=
               firedEvents().end();
    }

    std::unique_ptr<CObjectWorld> m_world;
};

// A factory that stands guard: it deploys for its build list, opens when the product is finished,
// releases, stands down after ten seconds without a target, closes and is ready again.
TEST_F(BuildingUpdateTest, AGuardingFactoryCyclesThroughItsActivities)
{
    _OBJECT& b = building({104, 353});
    b.lObjAttribs2 |= kAttr2ProducesFromList;
    ASSERT_TRUE(addUnit2BuildList(kProduct, &b, 0, 0));
    do_obj_setActivity(-1, kActivityReady, &b, 0);
    do_obj_setActivity(-1, kActivityReady, &b, 0);  // the same activity again fires nothing

    std::vector<int16_t> seen{b.sActivity};
    for (int32_t i = 0; i < 40 && seen.size() < 8; ++i) {
        tick(b, 40);
        if (b.sActivity == kActivityDeployed)
            do_col_add(&b, 0, m_world->mainObject(1), false);  // the product is finished
        if (b.sActivity == kActivityReleasing)
            b.timers[kEngagementTimer].start(10000, false), b.timers[kEngagementTimer].elapsed = 9990;
        if (b.sActivity != seen.back())
            seen.push_back(b.sActivity);
    }
    EXPECT_EQ(seen, (std::vector<int16_t>{4, 30, 7, 1015, 5, 1010, 3, 4}));
    const std::set<int32_t> activityEvents{297, 298, 301, 302, 309, 386, 387};
    std::vector<int32_t> events;
    for (const auto& [objNr, event] : firedEvents()) {
        if (objNr == 0 && activityEvents.count(event))
            events.push_back(event);
    }
    EXPECT_EQ(events, (std::vector<int32_t>{302, 386, 301, 298, 309, 297, 302}));
    EXPECT_TRUE(fired(kEventDeployed));
    EXPECT_TRUE(fired(kEventUndeployed));
    EXPECT_EQ(b.sState, kStateActiveUnit);
    EXPECT_TRUE(b.lObjAttribs2 & kAttr2ProducesFromList);
    EXPECT_EQ(b.lObjAttribs4 & (1u << 27), 0u);
    EXPECT_EQ(b.sAimDirection, 4);
}

// The entry the build-list step starts names the type the deploy makes (the products themselves
// are made in the sample building test, where the pool can create them).
TEST_F(BuildingUpdateTest, TheDeployMakesTheTypeOfTheStartedEntry)
{
    _OBJECT& b = building({104});
    b.lObjAttribs2 |= kAttr2ProducesFromList;
    ASSERT_TRUE(addUnit2BuildList(kProduct, &b, 0, 0));
    do_obj_setActivity(-1, kActivityReady, &b, 0);
    EXPECT_EQ(b.sSpecialCounters[7], 0);
    for (int32_t i = 0; i < 4 && b.sActivity != kActivityDeployed; ++i)
        tick(b, 40);
    EXPECT_EQ(b.sActivity, kActivityDeployed);
    EXPECT_EQ(b.sSpecialCounters[7], kProduct);
}

// Idle with a next activity and a period: after the period the next activity begins.
TEST_F(BuildingUpdateTest, IdleLeadsToItsNextActivityAfterItsPeriod)
{
    _OBJECT& b = building({});
    do_obj_setActivity(kActivityClosing, kActivityIdle, &b, 10000);
    for (int32_t i = 0; i < 249; ++i)
        tick(b, 40);
    EXPECT_EQ(b.sActivity, kActivityIdle);
    tick(b, 40);
    EXPECT_EQ(b.sActivity, kActivityClosing);
    EXPECT_TRUE(fired(297));
}

// Research of an item whose column 4 is 500: 100 periods of 5000 ms, then the item is enabled for
// the party, the lab is idle and the party hears of it.
TEST_F(BuildingUpdateTest, ResearchRunsAHundredPeriodsOfItsTimeAndEnablesTheItem)
{
    _OBJECT& b = building({});
    EXPECT_EQ(do_type_getResearchPeriodMs(kItem), 5000);
    b.sActivity = kActivityResearch;
    b.lObjAttribs4 |= 1u << 15;
    do_obj_setResearchItem(&b, kItem);
    g_parties[1].itemStates.assign(8, 0);
    const int16_t localBefore = getLocalSlotParty();
    setLocalParty(1);
    gameEvents().clear();
    tick(b, 40);  // starts the timer
    EXPECT_EQ(b.timers[kResearchTimer].period, 5000);
    EXPECT_TRUE(b.timers[kResearchTimer].repeat);
    for (int32_t i = 0; i < 99; ++i)
        tick(b, 5000);
    EXPECT_EQ(b.sActivity, kActivityResearch);
    EXPECT_NEAR(b.fProgress, 0.99f, 1e-6f);
    b.sResNetIndex = 6;  // off the party's network: no progress
    tick(b, 5000);
    EXPECT_NEAR(b.fProgress, 0.99f, 1e-6f);
    b.sResNetIndex = 5;
    tick(b, 5000);
    EXPECT_EQ(b.sActivity, kActivityIdle);
    EXPECT_EQ(b.fProgress, 0.0f);
    EXPECT_EQ(getItemEnableState(kItem, 1), kItemStateEnabled);
    EXPECT_TRUE(fired(kEventResearchDone));
    EXPECT_EQ(b.lObjAttribs4 & (1u << 15), 0u);
    ASSERT_EQ(gameEvents().count(), 1);
    EXPECT_EQ(gameEvents().events()[0].type, kGameEventResearched);
    EXPECT_EQ(gameEvents().events()[0].value, kItem);
    gameEvents().clear();
    setLocalParty(localBefore);
    g_parties[1].itemStates.clear();
}

// A research item without column 4 never ends.
TEST_F(BuildingUpdateTest, ResearchWithoutATimeNeverEnds)
{
    _OBJECT& b = building({});
    b.sActivity = kActivityResearch;
    do_obj_setResearchItem(&b, kProduct);
    for (int32_t i = 0; i < 10; ++i)
        tick(b, 100000);
    EXPECT_EQ(b.sActivity, kActivityResearch);
    EXPECT_EQ(b.fProgress, 0.0f);
}

// While a tile command hands a removal request over, buildings stand still; mode 0 lets them run.
TEST_F(BuildingUpdateTest, ARunningTileCommandHoldsTheUpdate)
{
    _OBJECT& b = building({});
    do_obj_setActivity(kActivityClosing, kActivityIdle, &b, 1000);
    firedEvents().clear();
    for (int32_t mode : {2, 1}) {
        setTileCommandRequest(TileCommandRequest{mode});
        tick(b, 2000);
        EXPECT_EQ(b.sActivity, kActivityIdle) << mode;
        EXPECT_TRUE(firedEvents().empty()) << mode;
    }
    setTileCommandRequest(TileCommandRequest{});
    tick(b, 2000);
    EXPECT_TRUE(fired(350));
    EXPECT_NE(b.sActivity, kActivityIdle);
}

// A building that builds itself (column 352) gains 1000 build points for every whole second in
// state 41 and keeps the rest; its construction completes it.
TEST_F(BuildingUpdateTest, ASelfBuildingBuildingGainsASecondEachSecond)
{
    set(kType, 4, CIdbWriterCell::makeLong(3));
    _OBJECT& b = building({352});
    b.sState = kStateActiveAgain;
    b.sNextState = kStateActiveUnit;
    b.sOpsId = -1;
    tick(b, 1500);
    EXPECT_EQ(b.lBuildPointsReceived, 1000);
    EXPECT_EQ(b.lCounter, 500);
    tick(b, 700);
    EXPECT_EQ(b.lBuildPointsReceived, 2000);
    EXPECT_EQ(b.lCounter, 200);
    EXPECT_EQ(b.sState, kStateActiveAgain);
    tick(b, 1000);
    EXPECT_EQ(b.sState, kStateActiveUnit);
    EXPECT_TRUE(fired(kEventBuilt));
}

// The effect update moves the effect, runs its timers and fires the host's tick event.
TEST_F(BuildingUpdateTest, TheEffectUpdateRunsTimersAndTheTickEvent)
{
    _OBJECT& e = building({});
    e.timers[0].start(100, true);
    frame(250);
    ProcessDefaultClass6(&e);
    EXPECT_TRUE(fired(350));
    EXPECT_EQ(std::count(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{0, 328}), 2);
}

}  // namespace
