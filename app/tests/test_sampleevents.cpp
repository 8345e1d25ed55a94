// The sample beacon of the generated item database reacting to its events: animation states,
// timers, a delayed dme entry, a spawn and parameter and random cells.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/typedata/itemdbloader.h"
#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/events/events.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objecttimers.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

namespace zq {
namespace {

constexpr int16_t kBeacon = 40;
constexpr int16_t kSmoke = 225;

class SampleEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ASSERT_TRUE(LoadItemDb());
        setRandom(&random);
        world = std::make_unique<CObjectWorld>();
        setObjectWorld(world.get());
        world->createSectorGrids(4096, 4096);
        eventService().clearQueue();
        firedEvents().clear();
        setGameTime(0);
    }
    void TearDown() override
    {
        eventService().clearQueue();
        world->deleteAllObjects();
        setObjectWorld(nullptr);
        setRandom(nullptr);
        setGameTime(0);
        platform::setCurrentDir(previous);
    }
    _OBJECT* beacon(uint16_t randomWord)
    {
        _OBJECT* object = createMainObject(*world, 1, kBeacon, 400, 300);
        if (object)
            object->wRandom = randomWord;
        return object;
    }
    int32_t countOfType(int16_t type)
    {
        int32_t count = 0;
        for (int16_t n = 0; n < 4096; ++n)
            if (const _OBJECT* object = world->mainObject(n); object && object->lUniqueId != -1 && object->sGroup == type)
                ++count;
        return count;
    }

    std::string previous;
    CRandom random{5};
    std::unique_ptr<CObjectWorld> world;
};

TEST_F(SampleEvents, AHitBeaconFlashesStartsItsTimersSpawnsSmokeAndFadesLater)
{
    _OBJECT* object = beacon(4);  // random word modulo 2 is 0: the spawn line runs
    ASSERT_NE(object, nullptr);
    object->lLongValue = 700;
    EXPECT_TRUE(do_event_fire(object, 339, false));
    EXPECT_EQ(object->sAnimState, 252);
    EXPECT_EQ(object->timers[0].period, 1000);
    EXPECT_EQ(object->timers[1].period, 700);  // the parameter cell read the long value
    EXPECT_EQ(countOfType(kSmoke), 1);
    EXPECT_EQ(eventService().pendingCount(), 1u);

    do_event_processQueue(501);
    EXPECT_EQ(object->sDme, 343);
    EXPECT_EQ(do_dme_getKind(object), 3);
}

TEST_F(SampleEvents, TheFlashPlaysOnceFiresItsFrameAndEndEventsAndFallsBackToIdle)
{
    _OBJECT* object = beacon(1);
    ASSERT_NE(object, nullptr);
    do_event_fire(object, 339, false);
    EXPECT_EQ(countOfType(kSmoke), 0);  // odd random word: no spawn
    firedEvents().clear();
    for (int32_t i = 0; i < 4; ++i) {
        advanceGameTime(50);
        do_animstate_advance(object, false);
    }
    EXPECT_EQ(object->sAnimState, 251);
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{object->sObjNr, 329}, {object->sObjNr, 330}}));
    advanceGameTime(200);
    do_animstate_advance(object, false);
    EXPECT_EQ(channelFrame(*object, 0), 1);
    EXPECT_FLOAT_EQ(object->fChannelOffsets[0][0], 1.0f);
}

TEST_F(SampleEvents, TheTickListHoldsIdleOnlyForTheBeaconsThatDrawTheRightChoice)
{
    int32_t idle = 0;
    for (uint16_t word = 0; word < 4; ++word) {
        _OBJECT* object = beacon(word);
        ASSERT_NE(object, nullptr);
        do_event_fire(object, 350, true);
        do_event_fire(object, 350, true);  // the same object draws the same choice every time
        idle += object->sAnimState == 251 ? 1 : 0;
    }
    EXPECT_EQ(idle, 2);
}

}  // namespace
}  // namespace zq
