/*
 * Drives tickers, transitions, the random pool and game time with hand-picked steps and compares
 * the state after each one. Ticker and transition cases feed a local object through advance(),
 * where every call builds on the state left by the last, so the order of the lines matters. The
 * pool and game time cases work on global state instead, and at their end set the generator back
 * to null and the time to 0.
 */
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/random/randompool.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/ticker.h"
#include "zqgen_lib/time/transfunc.h"
#include "zqgen_lib/time/transition.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(Ticker, RepeatingCountsPeriodsAndKeepsRemainder)
{
    _ticker ticker;
    ticker.start(100, true);
    // 250 over a period of 100 gives 2 ticks and leaves 50 in elapsed; the next 50 completes a
    // third period exactly and leaves 0.
    EXPECT_EQ(ticker.advance(250), 2);
    EXPECT_EQ(ticker.elapsed, 50);
    EXPECT_EQ(ticker.getTicks(), 2);
    EXPECT_EQ(ticker.advance(50), 1);
    EXPECT_EQ(ticker.elapsed, 0);
    EXPECT_EQ(ticker.advance(10), 0);
    // getTicks() holds the result of the latest advance() alone, so a step that completes no
    // period sets it back to 0.
    EXPECT_EQ(ticker.getTicks(), 0);
    EXPECT_FALSE(ticker.hasExpired());
    EXPECT_TRUE(ticker.isActive());
    EXPECT_FLOAT_EQ(ticker.getProgress(), 0.1f);
}

TEST(Ticker, OneShotExpiresOnce)
{
    _ticker ticker;
    ticker.start(100, false);
    EXPECT_EQ(ticker.advance(60), 0);
    EXPECT_FALSE(ticker.hasExpired());
    // 60 + 60 passes the period of 100, which ends the one-shot ticker; after that a step of 500
    // gives 0 ticks, not 5.
    EXPECT_EQ(ticker.advance(60), 1);
    EXPECT_TRUE(ticker.hasExpired());
    EXPECT_FALSE(ticker.isActive());
    EXPECT_FLOAT_EQ(ticker.getProgress(), 1.0f);
    EXPECT_EQ(ticker.advance(500), 0);
    EXPECT_EQ(ticker.getTicks(), 0);
    ticker.restart();
    EXPECT_EQ(ticker.advance(100), 1);
}

TEST(Ticker, PausedOrStoppedDoesNotMove)
{
    _ticker ticker;
    ticker.reset();
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_FALSE(ticker.hasExpired());  // stopped with period 0: -1 < 0
    EXPECT_EQ(ticker.advance(100), 0);
    // The stopped mark -1 must survive advance(), and progress reads 0.0 rather than a negative
    // share.
    EXPECT_EQ(ticker.elapsed, -1);
    EXPECT_FLOAT_EQ(ticker.getProgress(), 0.0f);

    ticker.start(100, true);
    ticker.advance(30);
    ticker.pause();
    EXPECT_TRUE(ticker.isPaused());
    // Time spent paused is lost: elapsed stays 30, so 70 more completes the period after resume().
    EXPECT_EQ(ticker.advance(500), 0);
    EXPECT_EQ(ticker.elapsed, 30);
    ticker.resume();
    EXPECT_EQ(ticker.advance(70), 1);

    _ticker noPeriod;
    noPeriod.start(0, true);
    EXPECT_FALSE(noPeriod.isRunning());
    EXPECT_EQ(noPeriod.advance(10), 0);
}

TEST(Transition, DelayThenRunThenFinish)
{
    _transition t(100, 1000, 0, 10.0f, 20.0f);
    EXPECT_FLOAT_EQ(t.advance(50), 0.0f);
    EXPECT_FLOAT_EQ(t.getValue(), 10.0f);
    EXPECT_FALSE(t.isRunning());
    EXPECT_FLOAT_EQ(t.advance(50), 0.0f);  // elapsed 0: still the delay
    EXPECT_TRUE(t.isRunning());
    EXPECT_FLOAT_EQ(t.advance(500), 5.0f);
    EXPECT_FLOAT_EQ(t.getValue(), 15.0f);
    EXPECT_FLOAT_EQ(t.advance(600), 5.0f);  // reaches the end, clamped
    EXPECT_FLOAT_EQ(t.getValue(), 20.0f);
    // The step that arrives at the end still reports its change and leaves kEndReached; it takes
    // one more advance() to turn isFinished() true.
    EXPECT_FALSE(t.isFinished());
    EXPECT_EQ(t.state, _transition::kEndReached);
    EXPECT_FLOAT_EQ(t.advance(10), 0.0f);
    EXPECT_TRUE(t.isFinished());
    EXPECT_FALSE(t.isRunning());
    t.advance(10);
    EXPECT_TRUE(t.isFinished());
}

TEST(Transition, DelayStepReportsOnlyChangeAfterDelay)
{
    _transition t(100, 1000, 0, 0.0f, 1000.0f);
    // 150 ms: 100 ms of delay, then 50 ms of the curve.
    EXPECT_FLOAT_EQ(t.advance(150), 50.0f);
}

TEST(Transition, ZeroDurationJumpsToEnd)
{
    _transition t(0, 0, 0, 1.0f, 3.0f);
    // With no duration the whole change, 3 - 1 = 2, comes in the first step.
    EXPECT_FLOAT_EQ(t.advance(16), 2.0f);
    EXPECT_FLOAT_EQ(t.getValue(), 3.0f);
    EXPECT_FLOAT_EQ(t.advance(16), 0.0f);
    EXPECT_TRUE(t.isFinished());
}

TEST(TransferCurves, EdgeValues)
{
    struct Case {
        int16_t curve;
        float t;
        float expected;
    };
    // a = 10, b = 20
    const Case cases[] = {
        {0, 0.0f, 10.0f},  {0, 0.5f, 15.0f},  {0, 1.0f, 20.0f},
        {1, 0.5f, 10.0f},  {1, 0.79f, 10.0f}, {1, 0.9f, 15.0f},  {1, 1.0f, 20.0f},
        {2, 0.0f, 15.0f},  {2, 0.25f, 20.0f}, {2, 0.5f, 15.0f},  {2, 0.75f, 10.0f}, {2, 1.25f, 20.0f},
        {3, 0.0f, 10.0f},  {3, 0.5f, 17.5f},  {3, 1.0f, 20.0f},
        {4, 0.0f, 10.0f},  {4, 0.5f, 12.5f},  {4, 1.0f, 20.0f},
        {5, 0.0f, 10.0f},  {5, 0.5f, 20.0f},  {5, 1.0f, 10.0f},
        {6, 0.5f, 0.0f},   {-1, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(transitionCurve(c.curve, 10.0f, 20.0f, c.t), c.expected, 1e-4f)
            << "curve " << c.curve << " t " << c.t;
    }
    // CTransFunc knows curves 0 to 4 only.
    EXPECT_FLOAT_EQ(CTransFunc::calc(4, 10.0f, 20.0f, 0.5f), 12.5f);
    EXPECT_FLOAT_EQ(CTransFunc::calc(5, 10.0f, 20.0f, 0.5f), 0.0f);
    // frac keeps the sign: the wave at t = -0.25 is the wave at -0.25, not 0.75 shifted.
    EXPECT_NEAR(transitionCurve(2, 10.0f, 20.0f, -0.25f), 10.0f, 1e-4f);
    // The delta is the difference of two curve values, here 17.5 - 12.5.
    EXPECT_NEAR(transitionCurveDelta(0, 10.0f, 20.0f, 0.25f, 0.75f), 5.0f, 1e-4f);
}

TEST(RandomPool, FillsTwentyEntriesAndRenewsEvery160Ms)
{
    CRandom generator(7);
    setRandom(&generator);
    randomPoolInit();
    // A second generator with the same seed predicts what the pool draws, in order.
    CRandom expected(7);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(randomPoolGet(i), expected.next());
    EXPECT_EQ(randomPoolGet(20), 0);
    EXPECT_EQ(randomPoolGet(-1), 0);

    const int16_t first = randomPoolGet(0);
    randomPoolUpdate(159);
    EXPECT_EQ(randomPoolGet(0), first);
    // 159 + 1 reaches 160 and redraws; entry 0 then holds the 21st number of the sequence.
    randomPoolUpdate(1);
    EXPECT_EQ(randomPoolGet(0), expected.next());

    randomPoolFree();
    EXPECT_EQ(randomPoolGet(0), 0);
    setRandom(nullptr);
}

TEST(GameTime, FrameTimeHundredths)
{
    for (int32_t p = 0; p < 300; ++p) {
        const int32_t phase = p % 100;
        // A frame of 30 covers p to p + 29, so phase 71 is the first to reach the next mark: 71 +
        // 29 = 100.
        const int32_t expected = (phase == 0 || phase >= 71) ? 1 : 0;
        EXPECT_EQ(getFrameTimeHundredths(30, p), expected) << p;
        // Below 100 ms: the number of 100 ms marks in [p, p + 30).
        int32_t marks = 0;
        for (int32_t t = p; t < p + 30; ++t)
            marks += t % 100 == 0 ? 1 : 0;
        EXPECT_EQ(getFrameTimeHundredths(30, p), marks) << p;
    }
    // For this long frame the result is not the number of marks: [37, 287) holds just 100 and 200.
    EXPECT_EQ(getFrameTimeHundredths(250, 37), 3);

    setGameTime(1000);
    advanceGameTime(30);
    EXPECT_EQ(getGameTime(), 1030);
    EXPECT_EQ(getFrameTimeHundredths(), 1);
    advanceGameTime(30);
    EXPECT_EQ(getFrameTimeHundredths(), 0);
    setGameTime(0);
}

}  // namespace
}  // namespace zq
