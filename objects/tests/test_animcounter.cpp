// Tests of animation frame counters: looping, bouncing, the once-back modes and stopping.
#include "objects/drawing/animcounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

// The mode is set to kAnimNeverStarted by hand before setAnimationRange, so the counter enters
// that call with a defined mode, whatever a fresh local holds.
_ANIMCNT counterOf(int16_t first, int16_t last, int16_t frameTime, int16_t mode)
{
    _ANIMCNT counter;
    counter.sMode = kAnimNeverStarted;
    setAnimationRange(counter, first, last, frameTime, mode);
    return counter;
}

// Frames after each one-frame step, until the counter stops or `steps` ran.
std::vector<int16_t> framesOf(_ANIMCNT& counter, int32_t steps, bool& stopped)
{
    std::vector<int16_t> frames;
    stopped = false;
    // The frame is recorded before the stop is tested, so the step that reports the stop adds an
    // entry too: range 0 to 2 with mode 0 gives 1, 2, 2.
    for (int32_t i = 0; i < steps && !stopped; ++i) {
        stopped = stepAnimationCounter(counter, 0);
        frames.push_back(counter.sAnimCnt);
    }
    return frames;
}

TEST(AnimCounterTest, LoopSkipsFramesAndKeepsTheRemainder)
{
    _ANIMCNT counter = counterOf(0, 3, 100, kAnimLoop);
    // 450 ms at 100 ms a frame are four whole frames, 0 to 1, 2, 3 and round to 0, with 50 ms left
    // in lTime.
    EXPECT_FALSE(stepAnimationCounter(counter, 450));
    EXPECT_EQ(counter.sAnimCnt, 0);
    EXPECT_EQ(counter.lTime, 50);
    // 50 + 40 = 90 ms is still short of a frame; the next 10 ms reach exactly 100, which is enough
    // to advance.
    EXPECT_FALSE(stepAnimationCounter(counter, 40));
    EXPECT_EQ(counter.sAnimCnt, 0);
    EXPECT_FALSE(stepAnimationCounter(counter, 10));
    EXPECT_EQ(counter.sAnimCnt, 1);
    EXPECT_EQ(counter.sPrevFrame, 0);
}

TEST(AnimCounterTest, StepModesGiveTheirFrameSequences)
{
    // A range may run downwards: from 3 to 0 the loop jumps back to 3 after 0. The once-back mode
    // may take 20 steps but stops on the seventh, which repeats frame 0.
    const struct {
        int16_t first, last, mode;
        int32_t steps;
        std::vector<int16_t> frames;
        bool stops;
    } cases[] = {
        {0, 3, kAnimPingPong, 8, {1, 2, 3, 2, 1, 0, 1, 2}, false},
        {0, 3, kAnimForwardBackOnce, 20, {1, 2, 3, 2, 1, 0, 0}, true},
        {3, 0, kAnimLoop, 5, {2, 1, 0, 3, 2}, false},
        {0, 2, 0, 5, {1, 2, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // With a frame time of 0, each call advances by one frame even though no time passes.
        _ANIMCNT counter = counterOf(c.first, c.last, 0, c.mode);
        bool stopped = false;
        EXPECT_EQ(framesOf(counter, c.steps, stopped), c.frames);
        EXPECT_EQ(stopped, c.stops);
        if (c.stops) {
            EXPECT_EQ(counter.sMode, kAnimFinished);
        }
    }
}

TEST(AnimCounterTest, SlowReturnDoublesTheFrameTimeAtTheTop)
{
    _ANIMCNT counter = counterOf(0, 3, 100, kAnimForwardBackOnceSlow);
    for (int32_t i = 0; i < 3; ++i)
        stepAnimationCounter(counter, 100);
    EXPECT_EQ(counter.sAnimCnt, 3);
    EXPECT_EQ(counter.sFrameTime, 100);
    // The three steps before only reach the last frame; the frame time doubles on the step that
    // turns round, not on arrival.
    stepAnimationCounter(counter, 100);
    EXPECT_EQ(counter.sAnimCnt, 2);
    EXPECT_EQ(counter.sFrameTime, 200);
    // The length follows the doubled frame time: four frames of 200 ms.
    EXPECT_EQ(animationLengthMs(counter), 800);
}

TEST(AnimCounterTest, StoppedAndNeverStartedCounters)
{
    _ANIMCNT stopped = counterOf(2, 5, 100, kAnimStopped);
    EXPECT_TRUE(stepAnimationCounter(stopped, 1000));
    EXPECT_EQ(stopped.sAnimCnt, 2);

    _ANIMCNT never;
    never.sMode = kAnimNeverStarted;
    never.sAnimCnt = 7;
    // False here means only "not stopped": a counter that never started returns it as well, yet
    // its frame stays at 7.
    EXPECT_FALSE(stepAnimationCounter(never, 1000));
    EXPECT_EQ(never.sAnimCnt, 7);
    EXPECT_FALSE(isAnimationStarted(never));
    EXPECT_EQ(animationLengthMs(never), 0);
    stopAnimationAtIfStarted(never, 3);
    EXPECT_EQ(never.sMode, kAnimNeverStarted);

    _ANIMCNT running = counterOf(0, 3, 100, kAnimLoop);
    EXPECT_TRUE(isAnimationRunning(running));
    EXPECT_EQ(animationFramesDue(running, 250), 2);
    EXPECT_EQ(animationFramesDue(running, 50), 0);
    // Stopping at a frame also sets sPrevFrame to it.
    stopAnimationAtIfStarted(running, 3);
    EXPECT_TRUE(isAnimationStopped(running));
    EXPECT_EQ(running.sPrevFrame, 3);
}

}  // namespace
