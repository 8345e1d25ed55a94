// The game-event list: who keeps an event, expiry by the keep time, positions and the saved form.
#include "objects/interface/gameevents.h"

#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

// gameEvents() is one list shared by the whole process, so it is emptied before and after each
// test; otherwise events would leak into the next one.
class GameEventsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        test::ObjectWorldTest::SetUp();
        test::TypeTable().set(1, 98, {3}).load();
        gameEvents().clear();
    }
    void TearDown() override
    {
        gameEvents().clear();
        test::ObjectWorldTest::TearDown();
    }
};

TEST_F(GameEventsTest, TheLocalPartyKeepsItsEventsForTheKeepTime)
{
    CGameEvents events;
    // The values are x, y, ops id, kind, value and time. An ops id of -1 means that the event
    // carries its own position.
    events.append({1, 2, -1, 2, 10, 1000});
    events.append({3, 4, -1, 3, 11, 5000});
    // With a keep time of 20000 ms the event of time 1000 ends at 21000, so it must survive one
    // millisecond earlier.
    events.expire(20999);
    EXPECT_EQ(events.count(), 2);
    events.expire(21000);  // time + keep time not later than now
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.events()[0].value, 11);

    addGameEvent(kGameEventConstructionDone, 7, 1, 100, 200);  // party 1 is the local party here
    addGameEvent(kGameEventConstructionDone, 8, 2, 100, 200);
    ASSERT_EQ(gameEvents().count(), 1);
    EXPECT_EQ(gameEvents().events()[0].value, 7);
    EXPECT_EQ(gameEvents().events()[0].time, getGameTime());
}

TEST_F(GameEventsTest, ObjectBoundEventsNeedTheOpsIdsObject)
{
    _OBJECT* unit = createMainObject(world(), 1, 1, 300, 400);
    ASSERT_NE(unit, nullptr);
    unit->sOpsId = 55;
    unit->sAnchorX = 4;
    unit->sAnchorY = -8;
    // Only id 55 is registered, so the event for 56 is dropped when it is added.
    objectWorld().opsIds.insert(55, unit);
    addGameEventForOpsId(kGameEventProductLeft, 55, 1, 3);
    addGameEventForOpsId(kGameEventProductLeft, 56, 1, 3);
    ASSERT_EQ(gameEvents().count(), 1);
    int32_t x = 0, y = 0;
    // The position is worked out when asked for: 300 + 4 = 304 and 400 - 8 = 392.
    ASSERT_TRUE(getGameEventPos(gameEvents().events()[0], x, y));
    EXPECT_EQ(x, 304) << "the object's map point: its position plus the anchor offset";
    EXPECT_EQ(y, 392);
    // The id map still leads to the unit, so the lookup must also compare the unit's own id before
    // it answers.
    unit->sOpsId = 0;  // the object no longer carries it
    EXPECT_FALSE(getGameEventPos(gameEvents().events()[0], x, y));
    EXPECT_TRUE(getGameEventPos(_GAMEEVENT{7, 8, -1, 2, 0, 0}, x, y));
    EXPECT_EQ(x, 7);
}

TEST_F(GameEventsTest, TheSavedFormRoundTripsAndNeedsItsMarks)
{
    CGameEvents events;
    events.append({1, 2, -1, 2, 10, 1000});
    events.append({-1, -1, 77, 1, 4, 2000});
    _datastream stream(64);
    events.write(stream);
    // "gev" (2 + 3), keep time, count, 2 x 20 bytes, "/gev" (2 + 4)
    EXPECT_EQ(stream.getSize(), 5 + 4 + 4 + 2 * kGameEventBytes + 6);
    stream.rewind();
    CGameEvents loaded;
    // Reading replaces the contents: the count afterwards is 2, not 3.
    loaded.append({9, 9, 9, 9, 9, 9});
    ASSERT_TRUE(loaded.read(stream));
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.events()[1].opsId, 77);
    EXPECT_EQ(loaded.events()[1].time, 2000);
    EXPECT_EQ(loaded.keepTime(), kGameEventKeepMs);

    _datastream foreign(16);
    // Text other than the opening mark makes the read fail.
    foreign.writeText("xyz");
    foreign.rewind();
    EXPECT_FALSE(loaded.read(foreign));
}

}  // namespace
}  // namespace zq
