// Tests of object timers, dme entries and the host's messages for them, and of the spawn of an
// event-list line.
#include "animtestworld.h"
#include "behaviour/events/eventspawn.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objecttimers.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/random/random.h"

#include <cstring>
#include <memory>

using namespace zq;
using namespace zq::test;

namespace {

// The first dme column. setDme() adds an offset to it, so one type row can hold several entries
// for a test to switch between.
constexpr int16_t kDmeColumn = 343;
constexpr int16_t kDmeRow = 1;

class ObjectTimerTest : public AnimWorldTest {
protected:
    // A dme cell of the kind and duration firing the event, in column kDmeColumn + offset of the type's row.
    void setDme(int16_t offset, int32_t kind, int32_t duration, int32_t event = 0)
    {
        set(kType, int16_t(kDmeColumn + offset), longs({kind, duration, event, 0}));
    }
};

TEST_F(ObjectTimerTest, StartAndStopMirrorByteForByteEvenForAnUnknownOrStoppedTimer)
{
    beHost();
    // The arguments are the period, repeat, the timer number and whether to mirror. In the message
    // the number comes first, then the period in four little-endian bytes, then repeat.
    do_timer_start(&object(), 0x01020304, true, 2, true);
    EXPECT_EQ(tail(8), (std::vector<uint8_t>{230, 0, 2, 4, 3, 2, 1, 1}));
    EXPECT_TRUE(do_timer_isRunning(&object(), 2));
    EXPECT_EQ(object().timers[2].period, 0x01020304);

    // A full copy of the record, so that the comparison below catches a write anywhere in it and
    // not just in the timers.
    const _OBJECT before = object();
    // The timers run from 0 to 6, so 7 must not be stored. The host still sends it, with 500 =
    // 0x01F4 as F4 01 00 00.
    do_timer_start(&object(), 500, false, 7, true);
    EXPECT_EQ(tail(8), (std::vector<uint8_t>{230, 0, 7, 0xF4, 1, 0, 0, 0}));
    EXPECT_EQ(std::memcmp(&before, &object(), sizeof before), 0);

    do_timer_stop(&object(), 4, true);  // already stopped
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{231, 0, 4}));
    const int32_t length = written();
    // With the mirror flag off the timer stops locally and the buffer does not grow.
    do_timer_stop(&object(), 2, false);
    EXPECT_EQ(written(), length);
    EXPECT_FALSE(do_timer_isRunning(&object(), 2));
}

TEST_F(ObjectTimerTest, PauseResumeAndQueriesKeepToTheSevenTimers)
{
    do_timer_start(&object(), 100, false, 6, false);
    do_timer_pause(&object(), 6);
    EXPECT_TRUE(do_timer_isPaused(&object(), 6));
    // Five times the period, which would fire the timer if pausing did not hold it.
    do_timer_advanceAll(&object(), 500);
    EXPECT_TRUE(firedEvents().empty());
    do_timer_resume(&object(), 6);
    // Elapsed time can be set directly: 90 plus the next 10 reach the period of 100 exactly, and
    // reaching it is enough to fire.
    do_timer_setElapsed(&object(), 6, 90);
    do_timer_advanceAll(&object(), 10);
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, 535}}));
    // Just below the range, just above it, and far outside. Such numbers must read as neither
    // running nor paused, and writing to them must do nothing.
    for (int32_t n : {-1, 7, 100}) {
        EXPECT_FALSE(do_timer_isRunning(&object(), n));
        EXPECT_FALSE(do_timer_isPaused(&object(), n));
        do_timer_setElapsed(&object(), n, 5);  // nothing
    }
}

TEST_F(ObjectTimerTest, EveryTimerFiresItsOwnEvent)
{
    // The periods are staggered as 10, 20 up to 70, so each step of 10 ms fires exactly one timer
    // and the events arrive in timer order.
    for (int32_t n = 0; n < kGeneralTimers; ++n)
        do_timer_start(&object(), 10 * (n + 1), false, n, false);
    for (int32_t i = 0; i < 7; ++i)
        do_timer_advanceAll(&object(), 10);
    std::vector<std::pair<int32_t, int32_t>> expected;
    // Listed by timer number. The values are not consecutive, so an event cannot be computed from
    // the number.
    for (int16_t event : {328, 330, 329, 397, 447, 465, 535})
        expected.emplace_back(0, event);
    EXPECT_EQ(firedEvents(), expected);
}

TEST_F(ObjectTimerTest, ALongStepFiresARepeatingTimerOncePerPeriodAndAOneShotOnce)
{
    do_timer_start(&object(), 1000, true, 0, false);
    do_timer_start(&object(), 1000, false, 1, false);
    do_timer_advanceAll(&object(), 3000);
    // The timers are advanced one after another: timer 0 fires for all three of its periods before
    // timer 1 gets its turn, even though both fell due at 1000.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 328}, {0, 328}, {0, 328}, {0, 330}};
    EXPECT_EQ(firedEvents(), expected);
    do_timer_advanceAll(&object(), 3000);  // the one-shot timer stays expired
    // Four events so far, plus three more from the repeating timer.
    EXPECT_EQ(firedEvents().size(), 7u);
    EXPECT_EQ(firedEvents().back(), (std::pair<int32_t, int32_t>{0, 328}));
}

// A timer's event list that stops its own timer ends it: the rest of a long step fires nothing,
// and neither does any later step.
TEST_F(ObjectTimerTest, ATimerStoppedByItsOwnEventFiresNoFurtherPeriod)
{
    constexpr int32_t kStopTimer1 = 10;  // the event-list action "timer1_stop"
    set(kType, 328, longs({0, kStopTimer1, 0, 0, 0, 0, 0}));
    load();
    // The step below covers ten periods of 100. The event list stops the timer at the first, so
    // the loop over the periods must look at the timer again after each event.
    do_timer_start(&object(), 100, true, 0, false);
    do_timer_advanceAll(&object(), 1000);
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, 328}}));
    EXPECT_FALSE(do_timer_isRunning(&object(), 0));
    do_timer_advanceAll(&object(), 1000);
    EXPECT_EQ(firedEvents().size(), 1u);
}

TEST_F(ObjectTimerTest, AClientAppliesTheHostsTimersAndRefusesUnknownOnes)
{
    beClient();
    applyTimerStart(&object(), 3, 250, 1);
    EXPECT_TRUE(do_timer_isRunning(&object(), 3));
    EXPECT_TRUE(object().timers[3].repeat);
    applyTimerStart(&object(), 9, 250, 1);  // logged, nothing stored
    applyTimerStop(&object(), 3);
    EXPECT_FALSE(do_timer_isRunning(&object(), 3));
    // Nothing but the header is in the buffer: applying a host message must not send anything
    // back.
    EXPECT_EQ(written(), kNetMsgHeaderSize);
}

TEST_F(ObjectTimerTest, DmeSetAndResetMirrorTheColumnByteAndTheRow)
{
    setDme(0, 2, 0);
    load();
    beHost();
    do_dme_set(&object(), kDmeColumn, kDmeRow, false, true);
    // The column travels in a single byte. 343 - 84 = 259 wraps to 3, and the conversion back,
    // checked below, must still arrive at 343.
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{975 & 0xFF, 975 >> 8, uint8_t(kDmeColumn - 84), kDmeRow, 0}));
    EXPECT_EQ(object().sDme, kDmeColumn);
    EXPECT_EQ(object().sDmeRow, kDmeRow);
    EXPECT_FALSE(object().dmeTicker.isRunning());  // no duration: no timing
    EXPECT_EQ(do_dme_getKind(&object()), 2);
    EXPECT_EQ(dmeColumnFromByte(dmeColumnByte(kDmeColumn)), kDmeColumn);

    do_dme_reset(&object(), true);
    // A reset carries no column or row, just the id.
    EXPECT_EQ(tail(2), (std::vector<uint8_t>{976 & 0xFF, 976 >> 8}));
    EXPECT_EQ(object().sDme, 0);
    EXPECT_EQ(do_dme_getKind(&object()), 0);
}

TEST_F(ObjectTimerTest, AReversedFadeContinuesFromTheMirroredPoint)
{
    setDme(0, 3, 1000);
    setDme(1, 4, 1000);
    load();
    do_dme_set(&object(), kDmeColumn, 0, false, false);
    do_dme_step(&object(), 300);
    // The first entry has run 300 of its 1000 ms. The opposite fade therefore starts at 1000 - 300
    // = 700, so the picture does not jump.
    do_dme_set(&object(), kDmeColumn + 1, 0, false, false);
    EXPECT_EQ(object().dmeTicker.elapsed, 700);
    EXPECT_EQ(object().dmeTicker.period, 1000);
}

TEST_F(ObjectTimerTest, KindsAreAdmittedByTheRunningKind)
{
    setDme(0, 13, 1000);
    setDme(1, 12, 1000);
    setDme(2, 16, 1000);
    setDme(3, 11, 1000);
    load();
    // The order of these calls is the test: whether a kind is admitted depends on the one that is
    // running at that moment.
    do_dme_set(&object(), kDmeColumn, 0, false, false);
    do_dme_set(&object(), kDmeColumn + 1, 0, false, false);
    EXPECT_EQ(do_dme_getKind(&object()), 13);  // 12 refused during 13
    do_dme_set(&object(), kDmeColumn + 2, 0, false, false);
    EXPECT_EQ(do_dme_getKind(&object()), 16);  // 16 replaces 13
    do_dme_set(&object(), kDmeColumn + 3, 0, false, false);
    EXPECT_EQ(do_dme_getKind(&object()), 11);  // 11 always

    // Ends the running entry first, so the refusal that follows comes from the destroyed flag and
    // not from the kind.
    do_dme_reset(&object(), false);
    object().bDestroyed = 1;
    do_dme_set(&object(), kDmeColumn + 2, 0, false, false);
    EXPECT_EQ(object().sDme, 0);  // a destroyed object is left alone
    // The fourth argument forces the entry through, even on a destroyed object.
    do_dme_set(&object(), kDmeColumn + 2, 0, true, false);
    EXPECT_EQ(do_dme_getKind(&object()), 16);
}

TEST_F(ObjectTimerTest, TheDmeEventFiresOnTheHostOnlyWhenItsTimeIsUp)
{
    setDme(0, 5, 100, 444);
    load();
    beClient();
    do_dme_set(&object(), kDmeColumn, 0, false, false);
    // The return value tells whether the event fired, not whether the time is up: 150 ms exceed
    // the 100, yet a client answers false.
    EXPECT_FALSE(do_dme_step(&object(), 150));
    EXPECT_TRUE(object().dmeTicker.hasExpired());  // advanced, but a client fires nothing
    EXPECT_TRUE(firedEvents().empty());

    layer.session().client = false;
    // Sets the entry anew, now as host, because its ticker had already expired on the client.
    do_dme_set(&object(), kDmeColumn, 0, false, false);
    EXPECT_FALSE(do_dme_step(&object(), 50));
    // 50 + 50 reach the duration of 100, so the second step fires.
    EXPECT_TRUE(do_dme_step(&object(), 50));
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, 444}}));
}

TEST_F(ObjectTimerTest, AClientAppliesDmeMessagesAndRefusesRowsOutsideTheDatabase)
{
    setDme(0, 2, 0);
    load();
    beClient();
    applyDmeSet(&object(), dmeColumnByte(kDmeColumn), 0);
    EXPECT_EQ(object().sDme, kDmeColumn);
    // Cleared first, so that a column of 0 below means that row 900 was refused and stored
    // nothing.
    applyDmeReset(&object());
    applyDmeSet(&object(), dmeColumnByte(kDmeColumn), 900);
    EXPECT_EQ(object().sDme, 0);
}

TEST_F(ObjectTimerTest, SpecialStatesEndThroughTimerTwo)
{
    object().sGroup = 1;
    object().sState = 42;
    do_timer_start(&object(), 1000, false, 2, false);
    // Ending the state early also stops the timer that would have ended it; otherwise it could
    // fire again into the next state.
    do_obj_endSpecialState(&object());
    EXPECT_EQ(object().sState, 2);
    EXPECT_FALSE(do_timer_isRunning(&object(), 2));
    object().sState = 7;
    do_obj_endSpecialState2(&object());  // timer 2 stopped: no event
    // The state goes back to 2 even without the timer. The single 321 in the list belongs to the
    // first call.
    EXPECT_EQ(object().sState, 2);
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{{0, 321}}));
}

class EventSpawnTest : public ObjectTimerTest {
protected:
    void SetUp() override
    {
        ObjectTimerTest::SetUp();
        // Random numbers and the world are reached through global pointers, so both are set before
        // a test body runs.
        setRandom(&m_random);
        m_world = std::make_unique<CObjectWorld>();
        setObjectWorld(m_world.get());
        m_world->createSectorGrids(4096, 4096);
    }
    void TearDown() override
    {
        // The objects go while the world is still the registered one. The pointer is then cleared
        // before the world is destroyed, so that it never dangles.
        m_world->deleteAllObjects();
        setObjectWorld(nullptr);
        m_world.reset();
        setRandom(nullptr);
        ObjectTimerTest::TearDown();
    }
    // A fixed seed keeps any random choice during a spawn the same from run to run.
    CRandom m_random{3};
    std::unique_ptr<CObjectWorld> m_world;
};

TEST_F(EventSpawnTest, ASpawnLandsAtTheOffsetAndTheHostSendsItsHeight)
{
    set(1, 98, CIdbWriterCell::makeLong(2));
    load(3);
    beHost();
    object().fSubX = 100.0f;
    object().fSubY = 200.0f;
    object().sHeight = 10;
    // The three cells are the offsets in x, y and height: 6, 8 and 5.
    CIDbCellMV offsets(3);
    for (int16_t i = 0; i < 3; ++i)
        offsets.setCell(i, new CIDbCellLong(std::vector<int32_t>{6, 8, 5}[size_t(i)]));
    _OBJECT* spawned = do_event_spawn(object(), 2, &offsets);
    ASSERT_NE(spawned, nullptr);
    // 100 + 6 = 106 across. The vertical offset counts half, so 200 + 8 / 2 = 204, and the height
    // adds up to 10 + 5 = 15.
    EXPECT_EQ(int32_t(objectMapX(*spawned)), 106);
    EXPECT_EQ(int32_t(objectMapY(*spawned)), 204);  // dy halved
    EXPECT_EQ(spawned->sHeight, 15);
    EXPECT_FLOAT_EQ(spawned->fHeight, 15.0f);
    EXPECT_EQ(spawned->sParty, 0);
    EXPECT_EQ(tail(4), (std::vector<uint8_t>{529 & 0xFF, 529 >> 8, 15, 0}));
    // The world's announce setting has to be back at 0 after the spawn, or it would affect
    // whatever is created next.
    EXPECT_EQ(m_world->announce, 0);
    EXPECT_EQ(do_event_spawn(object(), 40, &offsets), nullptr);  // no such row
}

}  // namespace
