// Tests of the default unit update: timers, toxin, the energy bar, roles, the sprite effect, the
// movement trace, a dead body's drift, the micro-AI ticker and the movement step's start and stop
// events.
#include "animtestworld.h"
#include "behaviour/combat/push.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/units/microai.h"
#include "behaviour/units/objectupdate.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgids.h"
#include "movement/movcmdqueue.h"
#include "objects/processing/objectentry.h"
#include "objects/motion/movementstep.h"
#include "objects/drawing/objectgfx.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>
#include <string>

using namespace zq;
using namespace zq::test;

namespace {

// Global because the log hook is a plain function without a context argument. It outlives the
// single test, so SetUp empties it.
std::string g_log;

void collectLog(const char* text)
{
    g_log += text;
}

// Counterpart of longs for columns that hold floats, such as 91, 16 and 14 below: one list cell
// with one float cell per value.
CIdbWriterCell floats(const std::vector<float>& values)
{
    Cells cells;
    for (float v : values)
        cells.push_back(CIdbWriterCell::makeFloat(v));
    return CIdbWriterCell::makeList(cells);
}

// The log hook, the debug object and the path of the unit are undone in TearDown, before the base
// class takes its world down, so that no test leaves them to the next one.
class ObjectUpdateTest : public AnimWorldTest {
protected:
    void SetUp() override
    {
        AnimWorldTest::SetUp();
        g_log.clear();
        setLogOutputHook(&collectLog);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        debugSetObject(-1);
        freeObjectPath(object());
        AnimWorldTest::TearDown();
    }

    // Counts by event number alone, whichever object fired it. The count adds up over the whole
    // test unless firedEvents() is cleared in between.
    int32_t count(int32_t event) const
    {
        return int32_t(std::count_if(firedEvents().begin(), firedEvents().end(),
                                     [event](const auto& fired) { return fired.second == event; }));
    }
    // A type with 100 energy points at full health.
    void loadWithEnergy(int32_t maxEnergy = 100)
    {
        set(kType, 1, longs({maxEnergy}));
        load();
        // The bar starts level with the energy, so a later difference comes from the test itself.
        // Both fields are unsigned 16-bit numbers, which leaves room for the 60000 used below.
        object().sEnergy = uint16_t(maxEnergy);
        object().sDisplayedEnergy = uint16_t(maxEnergy);
    }
};

TEST_F(ObjectUpdateTest, RepeatingTimersFireOncePerPeriodAndOneShotsOnceUntilRestarted)
{
    object().timers[0].start(400, true);
    object().timers[1].start(400, false);
    // 1500 ms hold three periods of 400 ms and leave 300 ms over. The repeating timer fires event
    // 328 three times and keeps the rest; the one-shot timer fires event 330 once and ends.
    do_timer_advanceAll(&object(), 1500);
    EXPECT_EQ(count(328), 3);
    EXPECT_EQ(object().timers[0].elapsed, 300);
    EXPECT_EQ(count(330), 1);

    // The kept 300 ms make 1800 ms, which is four more periods and seven in total. Without the
    // carried rest there would be only three more.
    do_timer_advanceAll(&object(), 1500);
    EXPECT_EQ(count(328), 7);  // 300 + 1500 ms
    EXPECT_EQ(count(330), 1);
    object().timers[1].restart();
    do_timer_advanceAll(&object(), 400);
    EXPECT_EQ(count(330), 2);
}

TEST_F(ObjectUpdateTest, ToxinCountsHalvingSharesOfWholeHundreds)
{
    loadWithEnergy();
    // Of 250 only two whole hundreds count. The first acts for the full 1000 ms and the second for
    // half of it, in thousandths of an energy point: 6000 / 1000 = 6 points off 100. The 50 left
    // over stay in the body.
    object().sToxinAmount = 250;
    object().sToxinStrength = -4;
    frame(1000);
    do_obj_tickToxin(&object());
    EXPECT_EQ(object().sEnergy, 94);  // 1000 x -4 + 500 x -4 = -6000
    EXPECT_EQ(object().sToxinAmount, 50);

    // The remaining 50 are less than one hundred, so even five seconds neither cost energy nor use
    // up toxin.
    frame(5000);
    do_obj_tickToxin(&object());
    EXPECT_EQ(object().sEnergy, 94);
    EXPECT_EQ(object().sToxinAmount, 50);
}

TEST_F(ObjectUpdateTest, ToxinOfALongIntervalSaturatesInsteadOfOverflowing)
{
    loadWithEnergy(60000);
    // 327 periods of one share at full strength: about -1.07e10 thousandths, beyond 32 bits.
    object().sToxinAmount = 32700;
    // The loss is over ten million points against 60000. A sum wrapped to 32 bits could come out
    // as a small loss or even a gain, so the step has to end at exactly 0 energy.
    object().sToxinStrength = -32767;
    frame(327000);
    do_obj_tickToxin(&object());
    EXPECT_EQ(object().sEnergy, 0);
    EXPECT_EQ(object().sToxinAmount, 0);

    // Too little toxin per period for a whole hundred: nothing happens.
    object().sEnergy = 60000;
    // 32000 spread over 1000 periods of one second is 32 per period, below the hundred that a
    // share needs. The amount is kept as well as the energy.
    object().sToxinAmount = 32000;
    frame(1000000);
    do_obj_tickToxin(&object());
    EXPECT_EQ(object().sEnergy, 60000);
    EXPECT_EQ(object().sToxinAmount, 32000);
}

TEST_F(ObjectUpdateTest, TheBarJumpsUpOnHealingAndDrainsDownAfterDamage)
{
    set(kType, 36, longs({0, 10}));  // a full bar drains in 10 tenths
    loadWithEnergy();
    object().sEnergy = 30;
    setGameTime(0);
    frame(100);  // two 100-ms marks: the one at 0 and the one at 100
    // 100 points in one second are 10 points per 100-ms mark, so two marks take the bar from 100
    // to 80.
    do_obj_tickEnergyBar(&object());
    EXPECT_EQ(object().sDisplayedEnergy, 80);
    // Five of these ten frames bring the bar from 80 to 30. The other five show that it stops at
    // the real energy and does not drain past it.
    for (int32_t i = 0; i < 10; ++i) {
        frame(100);
        do_obj_tickEnergyBar(&object());
    }
    EXPECT_EQ(object().sDisplayedEnergy, 30);

    object().sEnergy = 90;
    // No new frame comes before this call: a rise needs no drain marks and is shown at once.
    do_obj_tickEnergyBar(&object());
    EXPECT_EQ(object().sDisplayedEnergy, 90);
}

TEST_F(ObjectUpdateTest, WithoutADrainTimeTheBarShowsTheEnergyAtOnce)
{
    loadWithEnergy();
    object().sEnergy = 30;
    // Column 36 is not set in this test, so there is no rate to drain by, and the loss of 70
    // points shows in a single call.
    frame(100);
    do_obj_tickEnergyBar(&object());
    EXPECT_EQ(object().sDisplayedEnergy, 30);
}

TEST_F(ObjectUpdateTest, AClientRunsNoBehaviourStepButItsTimersFire)
{
    load();
    beClient();
    object().timers[0].start(100, true);
    frame(100);
    // On a client this call returns without firing the timer event 328 or the behaviour event 350.
    // The timers belong to do_obj_tick, which runs on clients too.
    do_obj_tickBehaviour(&object());
    EXPECT_EQ(count(328), 0);
    EXPECT_EQ(count(350), 0);
    do_obj_tick(&object());
    EXPECT_EQ(count(328), 1);

    // Cleared so that the counts below cover only the second half, where the machine is no client.
    firedEvents().clear();
    layer.session().client = false;
    frame(100);
    do_obj_tick(&object());
    // Both calls run in the same frame. If the behaviour step advanced the timers as well, event
    // 328 would be counted twice.
    do_obj_tickBehaviour(&object());
    EXPECT_EQ(count(328), 1);  // once per period on each machine
    EXPECT_EQ(count(350), 1);
}

TEST_F(ObjectUpdateTest, TheUpdateStepsTheSpriteEffectByTheFrameTime)
{
    load();
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_FADEIN);
    storeObjectGfxEffect(object(), effect);
    // The effect is read back from the object's record, not from the local variable, so the test
    // covers both the step and its storing. A 35-ms frame must leave 5 in word 2.
    frame(35);
    do_obj_tick(&object());
    EXPECT_EQ(objectGfxEffect(object()).words[2], 5u);
}

TEST_F(ObjectUpdateTest, TheMovementTraceFollowsOnlyTheDebugObject)
{
    load();
    setObjectPath(object(), {{100.0f, 0.0f}, {200.0f, 0.0f}});
    frame(100);
    do_obj_tick(&object());
    // The control run: the same unit moves along the same path but is not the debug object, so the
    // trace marker must be missing.
    EXPECT_EQ(g_log.find("]]]"), std::string::npos);

    // The trace is chosen by object index, and 0 is the index of the test's unit. The frame time
    // of 100 ms must then appear in the text.
    debugSetObject(0);
    frame(100);
    do_obj_tick(&object());
    EXPECT_NE(g_log.find("]]]"), std::string::npos);
    EXPECT_NE(g_log.find("remplen:"), std::string::npos);
    EXPECT_NE(g_log.find("[+ 100 ms]"), std::string::npos);
}

// A push on the host moves the object through the tick by v * v / (2 a) and leaves it at rest; a
// destroyed object's push drifts as its body does.
TEST_F(ObjectUpdateTest, APushedObjectMovesAndComesToRest)
{
    set(kType, 91, floats({1.0f, 2.0f, 0.0f}));
    load();
    beHost();
    const float startX = object().fSubX;
    const float startY = object().fSubY;
    do_obj_push(&object(), 10.0f, 0.0f, 1.0f);
    const float v = object().fPushX;
    // The deceleration is 2 per second, so a speed of 7.6 or more needs at least 3.8 seconds to
    // stop. That makes the check after 20 ticks (2 s) meaningful, while all 80 ticks (8 s) are
    // enough for speeds up to 16.
    ASSERT_GE(v, 7.6f);
    for (int32_t i = 0; i < 20; ++i) {
        frame(100);
        do_obj_tick(&object());
    }
    EXPECT_GT(object().fSubX, startX);
    EXPECT_GT(object().fPushX, 0.0f) << "still moving after two seconds";
    for (int32_t i = 0; i < 60; ++i) {
        frame(100);
        do_obj_tick(&object());
    }
    EXPECT_NEAR(object().fSubX - startX, v * v / (2.0f * 2.0f), 0.01f);
    // The push had no y part, so y must be unchanged to the last bit and not just nearly equal.
    EXPECT_EQ(object().fSubY, startY);
    EXPECT_EQ(object().fPushX, 0.0f);
    const float rest = object().fSubX;
    frame(100);
    do_obj_tick(&object());
    EXPECT_EQ(object().fSubX, rest);

    object().bDestroyed = 1;
    object().fPushX = 4.0f;
    // For a destroyed object the push speed is handed over to the movement vector and cleared, so
    // that the movement is not applied twice.
    do_obj_stepPush(&object(), 100);
    EXPECT_EQ(object().fPushX, 0.0f);
    EXPECT_FLOAT_EQ(readRecordView<float>(object(), kMovementVectorX), 4.0f);
    // The body first moves with its old speed, 4 x 1 s, and only then slows by 2 to 2.
    do_obj_tickDead(&object(), 1000);
    EXPECT_FLOAT_EQ(object().fSubX, rest + 4.0f);
    EXPECT_FLOAT_EQ(readRecordView<float>(object(), kMovementVectorX), 2.0f);
}

TEST_F(ObjectUpdateTest, ADeadBodyDriftsUntilItsDecelerationStopsItAndGoesAfterItsDeathDme)
{
    set(kType, 91, floats({0.0f, 50.0f, 0.0f, 1.0f}));
    load();
    object().bDestroyed = 1;
    writeRecordView(object(), kMovementVectorX, 100.0f);
    // Position first, then speed: one second at 100 moves the body by 100, and the deceleration of
    // 50 leaves 50.
    do_obj_tickDead(&object(), 1000);
    EXPECT_FLOAT_EQ(object().fSubX, 100.0f);
    EXPECT_FLOAT_EQ(readRecordView<float>(object(), kMovementVectorX), 50.0f);
    do_obj_tickDead(&object(), 1000);
    // The second tick adds the last 50 and brings the speed to 0. This third one must neither move
    // the body nor turn the speed negative and pull it back.
    do_obj_tickDead(&object(), 1000);
    EXPECT_FLOAT_EQ(object().fSubX, 150.0f);
    EXPECT_FLOAT_EQ(readRecordView<float>(object(), kMovementVectorX), 0.0f);
    // Lying still is not enough for deletion; without the dying DME the body stays.
    EXPECT_EQ(object().bDeleted, 0);

    object().sDme = kDmeDying;
    object().dmeTicker.start(500, false);
    do_obj_tickDead(&object(), 100);
    EXPECT_EQ(object().bDeleted, 0);
    // The body is kept while the ticker of its dying DME runs. Once the 500 ms are over, the next
    // dead tick marks it deleted.
    object().dmeTicker.advance(500);
    do_obj_tickDead(&object(), 100);
    EXPECT_EQ(object().bDeleted, 1);
}

TEST_F(ObjectUpdateTest, AnIdleOffensiveSquadFallsBackToTheDefensiveDelay)
{
    set(kType, 108, longs({1}));
    load();
    do_obj_enableMicroAi(&object(), 3000, 1200);
    _OBJEXT* ext = objExtOf(&object());
    ASSERT_NE(ext, nullptr);
    // Running with the second delay, 1200, is what makes the mode offensive; the assertion below
    // confirms it, so the later defensive mode is a real change.
    ext->microAiTicker.start(1200, true);
    ASSERT_EQ(do_obj_getMicroAiMode(&object()), kMicroAiOffensive);
    // Timer 10 with its period of 1000 ms paces the once-a-second checks, so the frame of 1000 ms
    // triggers exactly one.
    object().timers[10].start(1000, true);
    frame(1000);
    do_obj_tickChecks(&object());
    EXPECT_EQ(do_obj_getMicroAiMode(&object()), kMicroAiDefensive);
    EXPECT_EQ(ext->microAiTicker.period, 3000);
    // The frame's 1000 ms still count after the period has changed. They are less than both 1200
    // and 3000, so no micro-AI period ends in this frame.
    EXPECT_EQ(ext->microAiTicker.elapsed, 1000);
    // This fixture's own TearDown frees the path but not the extension record, so the test
    // releases it.
    freeObjExt(&object());
}

TEST_F(ObjectUpdateTest, AttackMarkersAreSetOnceASecondAndFallBy1000)
{
    load();
    object().sAlert[3] = 1500;
    object().timers[10].start(1000, true);
    // One millisecond short of the period of timer 10: the marker must not change yet.
    frame(999);
    do_obj_tickChecks(&object());
    EXPECT_EQ(object().sAlert[3], 1500);
    frame(1);
    do_obj_tickChecks(&object());
    EXPECT_EQ(object().sAlert[3], 500);
    frame(1000);
    do_obj_tickChecks(&object());
    // 500 less 1000 stops at 0; the marker never goes negative.
    EXPECT_EQ(object().sAlert[3], 0);
}

TEST_F(ObjectUpdateTest, TheMovementStepFiresStartAndStopOnceAndDropsThePassedPath)
{
    set(kType, 16, floats({0.0f, 1000.0f}));
    set(kType, 14, floats({1000.0f}));
    load();
    _OBJECT& unit = object();
    unit.fGpeSpeedFactor = 1.0f;
    unit.fWantedSpeed = 100.0f;
    setObjectPath(unit, {{50.0f, 0.0f}});
    // Takes the only point off the path as the current target. The step below then has somewhere
    // to go, while the path's storage is still held.
    ASSERT_TRUE(do_obj_popPathPoint(unit, false));
    MovCmdBuffer<16> queue;
    applyMovementStep(unit, queue.queue(), 100, 0);
    EXPECT_EQ(count(kEventStartsMoving), 1);
    EXPECT_GT(unit.line.fValues[1], unit.line.fValues[0]);
    EXPECT_FLOAT_EQ(unit.line3D.fValues[3], 2.0f * unit.line.fValues[3]);
    // At a speed of 100 the 50 units take about half a second, so 20 more steps of 100 ms go well
    // past the arrival. They would reveal a second start or stop event.
    for (int32_t i = 0; i < 20; ++i)
        applyMovementStep(unit, queue.queue(), 100, 100 * (i + 1));
    EXPECT_EQ(count(kEventStartsMoving), 1);
    EXPECT_EQ(count(kEventStopsMoving), 1);
    EXPECT_NEAR(unit.fSubX, 50.0f, 0.5f);
    EXPECT_EQ(unit.hPathPoints, 0u);

    beClient();
    unit.fWantedSpeed = 100.0f;
    setObjectPath(unit, {{0.0f, 0.0f}});
    // Set before the unit arrives, as the arrival is the moment at which the path would be
    // dropped.
    unit.lObjAttribs4 |= 1u << 22;
    ASSERT_TRUE(do_obj_popPathPoint(unit, false));
    for (int32_t i = 0; i < 20; ++i)
        applyMovementStep(unit, queue.queue(), 100, 0);
    // The events are not cleared before the client part, so the count of 1 is still the one from
    // the first drive.
    EXPECT_EQ(count(kEventStartsMoving), 1);  // clients fire neither
    EXPECT_NE(unit.hPathPoints, 0u);          // bit 22 keeps the path
}

// The host's speed review along a path changes the wanted speed and reports it to the clients at
// once (the immediate stream), whose copies take their speeds from the host; a client reports
// nothing.
TEST_F(ObjectUpdateTest, TheHostsSpeedReviewReportsTheNewWantedSpeed)
{
    set(kType, 2, longs({80}));
    set(kType, 16, floats({0.0f, 1000.0f}));
    set(kType, 14, floats({1000.0f}));
    load();
    _OBJECT& unit = object();
    unit.fGpeSpeedFactor = 1.0f;
    // The speed of the last wanted-speed report in the immediate stream; -1 without one.
    const auto reported = [this] {
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
        int32_t speed = -1;
        // Messages lie back to back behind the header. Each starts with a two-byte id, low byte
        // first, and its length leads to the next one.
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            // A length of zero or less would keep the loop on the same spot for ever.
            if (length <= 0)
                break;
            if ((msg[0] | (msg[1] << 8)) == NETMSG_IMC_SETNORMALSPEEDWANTED)
                speed = msg[2];
            at += length;
        }
        return speed;
    };
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "client");
        layer.session().host = host;
        layer.session().client = !host;
        // Without this the client round would find the report that the host round left in the
        // stream.
        layer.reset(NetStream::Immediate);
        unit.fSpeed = unit.fWantedSpeed = 10.0f;  // under way
        setObjectPath(unit, {{500.0f, 0.0f}});
        ASSERT_TRUE(do_obj_popPathPoint(unit, false));
        MovCmdBuffer<16> queue;
        // The queued speed-control command is what brings the review into this step.
        ASSERT_TRUE(insertMovCmd(queue.queue(), 10, MOVCMD_SPEEDCONTROL, 0.0f));
        applyMovementStep(unit, queue.queue(), 100, 0);
        // One check for both rounds: the host must have left the starting value of 10, and the
        // client must still have it.
        EXPECT_EQ(unit.fWantedSpeed != 10.0f, host) << unit.fWantedSpeed;
        // The report carries the whole part of the speed, hence the cut to an integer; -1 means
        // that nothing was sent.
        EXPECT_EQ(reported(), host ? int32_t(unit.fWantedSpeed) : -1);
    }
}

}  // namespace

TEST_F(ObjectUpdateTest, TheGroupMoveTickerRunsOutAfterItsSecond)
{
    load();
    _ticker& groupMove = object().timers[kGroupMoveTicker];
    groupMove.start(1000, false);
    frame(600);
    // This ticker is advanced by the checks and not by do_obj_tick: 600 ms leave it running, and
    // the next 400 ms complete its 1000.
    do_obj_tickChecks(&object());
    EXPECT_TRUE(groupMove.isActive());
    frame(400);
    do_obj_tickChecks(&object());
    EXPECT_FALSE(groupMove.isActive()) << "the route server takes the unit as an obstacle again";
}
