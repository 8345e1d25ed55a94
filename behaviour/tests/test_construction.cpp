// Tests of the construction of a building in 32 steps: builders' work turned into build points,
// the energy of the steps passed, the step events, completion, a client's view and the build status
// as the peers see it.
#include "animtestworld.h"
#include "behaviour/buildings/construction.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/party/party.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/session/localparty.h"
#include "objects/interface/gameevents.h"
#include "objects/processing/objectentry.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int32_t kMaxEnergy = 1000;

class ConstructionTest : public AnimWorldTest {
protected:
    // A class-1 building of 32 s build time (a step per 1000 build points) and 1000 energy, under
    // construction in state 41 in a world of its own.
    _OBJECT& building(int32_t buildSeconds = 32)
    {
        set(kType, 4, CIdbWriterCell::makeLong(buildSeconds));
        set(kType, 1, CIdbWriterCell::makeLong(kMaxEnergy));
        set(kType, 98, CIdbWriterCell::makeLong(1));
        load();
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        _OBJECT& b = *m_world->mainObject(0);
        b.sGroup = kType;
        b.sParty = 1;
        b.lUniqueId = 66000;
        b.sState = kStateActiveAgain;
        b.sNextState = kStateActiveUnit;
        b.sOpsId = -1;
        b.sMaxEnergy = kMaxEnergy;
        b.lObjAttribs3 = 1u << 22;
        for (_ANIMCNT& counter : b.animChannels)
            counter.sMode = -1;
        return b;
    }
    void TearDown() override
    {
        setObjectWorld(nullptr);
        AnimWorldTest::TearDown();
    }
    int32_t count(int32_t event) const
    {
        return int32_t(std::count(firedEvents().begin(), firedEvents().end(), std::pair<int32_t, int32_t>{0, event}));
    }

    std::unique_ptr<CObjectWorld> m_world;
};

// The weights grow with the step and sum to 1.
TEST_F(ConstructionTest, TheStepWeightsSumToOne)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < kConstructionSteps; ++i) {
        sum += constructionWeight(i);
        if (i > 0) {
            EXPECT_GT(constructionWeight(i), constructionWeight(i - 1));
        }
    }
    EXPECT_EQ(constructionWeight(0), 0.0f);
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_NEAR(constructionWeight(31) / constructionWeight(1), std::pow(31.0f, 1.2f), 1e-3f);
}

// Pending work in hundreds: k shares a second, each adding half the one before, 100 k taken.
TEST_F(ConstructionTest, PendingWorkBecomesHalvingSharesOfBuildPoints)
{
    struct Case {
        int16_t work;
        int32_t ms;
        int32_t points;
        int16_t left;
    };
    const Case cases[] = {
        {250, 1000, 1500, 50},   // k = 2: 1000 + 500
        {300, 1000, 1750, 0},    // k = 3: never 3000
        {600, 2000, 3500, 0},    // two periods of k = 3
        {99, 1000, 0, 99},       // less than a share waits
        {250, 999, 0, 250},      // no period passed yet
    };
    for (const Case& c : cases) {
        _OBJECT& b = building(3200);  // long enough that no step completes
        b.sBuildWork = c.work;
        stepConstruction(b, nullptr, c.ms);
        EXPECT_EQ(b.lBuildPointsReceived, c.points) << c.work << " in " << c.ms;
        EXPECT_EQ(b.sBuildWork, c.left) << c.work << " in " << c.ms;
        EXPECT_EQ(b.timers[kWorkTimer].period, 1000);
        EXPECT_EQ(gpeHasKey(&b, 13), c.points != 0) << c.work;
        TearDown();
        SetUp();
    }
}

// Each step passed raises the energy by its weight's share of 3/4 of the maximum plus 1 and fires
// event 361; the host applies the points.
TEST_F(ConstructionTest, StepsPassedAddEnergyAndFireTheStepEvent)
{
    beHost();
    _OBJECT& b = building();
    b.sEnergy = 250;
    do_obj_addBuildStatus(&b, 3500);  // steps 1, 2 and 3
    stepConstruction(b, nullptr, 0);
    int32_t gain = 0;
    for (int32_t i = 1; i <= 3; ++i)
        gain = int32_t(float(gain) + float(kMaxEnergy) * 0.75f * constructionWeight(i) + 1.0f);
    EXPECT_EQ(b.sEnergy, 250 + gain);
    EXPECT_EQ(count(kEventBuildStep), 3);
    EXPECT_EQ(b.lBuildPointsApplied, 3500);
    EXPECT_EQ(b.sState, kStateActiveAgain);
    EXPECT_EQ(tail(2), (std::vector<uint8_t>{uint8_t(b.sEnergy & 0xFF), uint8_t(b.sEnergy >> 8)}));
    firedEvents().clear();
    stepConstruction(b, nullptr, 0);  // nothing new
    EXPECT_EQ(count(kEventBuildStep), 0);
}

// Build points jumping to the full build time bring all the energy at once and complete the
// building without step events.
TEST_F(ConstructionTest, AJumpToTheFullTimeCompletesWithoutStepEvents)
{
    _OBJECT& b = building();
    b.sEnergy = 0;
    b.lObjAttribs2 = 1u << 26;
    b.timers[kWorkTimer].start(1000, true);
    const int16_t localBefore = getLocalSlotParty();
    setLocalParty(1);
    gameEvents().clear();
    do_obj_addBuildStatus(&b, 32000);
    stepConstruction(b, nullptr, 0);
    EXPECT_EQ(count(kEventBuildStep), 0);
    EXPECT_EQ(count(kEventBuilt), 1);
    EXPECT_EQ(b.sState, kStateActiveUnit);
    EXPECT_EQ(b.bSelectable, 1);
    EXPECT_EQ(b.lObjAttribs3 & (1u << 22), 0u);
    EXPECT_TRUE(b.lObjAttribs3 & (1u << 27));
    EXPECT_TRUE(b.lObjAttribs2 & (1u << 29));
    EXPECT_FALSE(b.timers[kWorkTimer].isRunning());
    EXPECT_GT(b.sEnergy, 0.74 * kMaxEnergy);
    EXPECT_LE(b.sEnergy, kMaxEnergy);
    ASSERT_EQ(gameEvents().count(), 1);
    EXPECT_EQ(gameEvents().events()[0].type, kGameEventConstructionDone);
    EXPECT_EQ(gameEvents().events()[0].value, kType);
    gameEvents().clear();
    setLocalParty(localBefore);
}

// Without a build time the first build points complete the building, and its ratio is whole.
TEST_F(ConstructionTest, ABuildTimeOfZeroCompletesAtTheFirstPoints)
{
    _OBJECT& b = building(0);
    EXPECT_EQ(do_obj_getBuildRatio(&b), 1.0f);
    EXPECT_EQ(do_obj_getFullBuildAmount(&b), 1);
    stepConstruction(b, nullptr, 500);
    EXPECT_EQ(b.sState, kStateActiveAgain);  // nothing received yet
    b.sBuildWork = 100;
    stepConstruction(b, nullptr, 500);
    EXPECT_EQ(b.lBuildPointsReceived, 1000);
    EXPECT_EQ(b.sState, kStateActiveUnit);
    EXPECT_EQ(count(kEventBuilt), 1);
    EXPECT_EQ(count(kEventBuildStep), 0);
}

// A client shows the energy of the steps but leaves completion to the host's messages.
TEST_F(ConstructionTest, AClientShowsTheEnergyButNeverCompletes)
{
    beClient();
    _OBJECT& b = building();
    b.sEnergy = 0;
    do_obj_addBuildStatus(&b, 32000);
    stepConstruction(b, nullptr, 0);
    EXPECT_GT(b.sEnergy, 0);
    EXPECT_EQ(b.sState, kStateActiveAgain);
    EXPECT_EQ(b.bSelectable, 0);
    EXPECT_TRUE(firedEvents().empty());
    EXPECT_EQ(b.lBuildPointsApplied, 0);
}

// The build status is the build points received: the host mirrors each total (152), the client's
// action lands on it, and the construction queries read it.
TEST_F(ConstructionTest, TheBuildStatusIsTheBuildPointsReceived)
{
    beHost();
    _OBJECT& b = building();
    b.lCounter = 777;  // the ms counter beside it stays
    do_obj_addBuildStatus(&b, 0x01020304);
    EXPECT_EQ(b.lBuildPointsReceived, 0x01020304);
    EXPECT_EQ(b.lCounter, 777);
    EXPECT_EQ(tail(4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(do_obj_getBuildStatus(&b), 0x01020304);
    EXPECT_EQ(do_obj_getFullBuildAmount(&b), 32000);
}

}  // namespace
