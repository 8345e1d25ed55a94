// The game clock: its pause state, speed factor and ticks, and the cursor clip that goes with it.
#include "app/frame/gametick.h"

#include "app/frame/gamewindow.h"
#include "app/frame/hostclock.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <atomic>

namespace zq {

uint8_t g_gamePaused = 0;
bool g_singleStepRequest = false;
float g_speedFactor = kDefaultSpeedFactor;
int32_t lCurrentTick = 0;
int32_t g_prevTick = 0;
int32_t g_frameMs = 0;
int32_t g_frameMsFixed = 0;
int32_t g_realFrameMs = 0;
int32_t g_fixedFrameStepMs = 0;
bool g_clockFromHost = false;

namespace {

// The counter of a fixed step: it moves on by the step once per frame.
std::atomic<int64_t> g_steppedCounter{0};
// Only reads the counter, so any number of calls within a frame get the same time; UpdateGameTicks
// alone moves it on.
int64_t steppedCounter()
{
    return g_steppedCounter.load(std::memory_order_relaxed);
}

int32_t g_lastRealMs = 0;
bool g_measuring = false;

int32_t frameGameMs()
{
    // With the clock taken from the host, local measuring adds no game time; StepGameClockFromHost
    // moves the clock instead.
    if (g_clockFromHost)
        return 0;
    if (g_fixedFrameStepMs > 0) {
        if (!g_gamePaused)
            return g_fixedFrameStepMs;
        // Reading the request also clears it, so one request runs exactly one step and the next
        // paused frame yields 0 again.
        const bool step = g_singleStepRequest;
        g_singleStepRequest = false;
        return step ? g_fixedFrameStepMs : 0;
    }
    // At the default speed, 16 real milliseconds become 16 * 2.0 = 32 game milliseconds.
    if (!g_gamePaused)
        return truncateToLong(double(float(g_realFrameMs) * g_speedFactor));
    if (!g_singleStepRequest)
        return 0;
    g_singleStepRequest = false;
    return truncateToLong(double(g_speedFactor * kSingleStepRealMs));
}

}  // namespace

int32_t UpdateGameTicks(int32_t reset)
{
    if (reset != 0) {
        ResetGameTicks(reset);
        return g_frameMs;
    }
    // Multiplying before dividing keeps the precision: a 40 ms step at 1,000,000 counts per second
    // adds 40,000 counts. The counter moves before the time is read below, so that reading already
    // includes this frame's step.
    if (g_fixedFrameStepMs > 0)
        g_steppedCounter.fetch_add(int64_t(g_fixedFrameStepMs) * platform::perfFrequency() / 1000,
                                   std::memory_order_relaxed);
    const int32_t now = GetTimeMs();
    // The first step after start measures from itself.
    g_realFrameMs = g_measuring ? std::max(0, now - g_lastRealMs) : 0;
    // The configured step replaces the measured time, so code that reads the real frame time also
    // sees the same value on every machine.
    if (g_fixedFrameStepMs > 0)
        g_realFrameMs = g_fixedFrameStepMs;
    g_measuring = true;
    g_lastRealMs = now;
    // A speed factor never runs the clock backwards.
    g_frameMs = std::max(0, frameGameMs());
    // The old tick has to be saved before the clock moves, so that g_prevTick and lCurrentTick
    // enclose this frame.
    g_prevTick = lCurrentTick;
    // The sum is made in unsigned arithmetic because signed overflow is undefined; a clock at its
    // upper end wraps instead.
    lCurrentTick = int32_t(uint32_t(lCurrentTick) + uint32_t(g_frameMs));
    g_frameMsFixed = g_frameMs;
    advanceGameTime(g_frameMs);
    return g_frameMs;
}

void StepGameClockFromHost(int32_t clock, int32_t frameMs)
{
    g_frameMs = std::max(0, frameMs);
    g_frameMsFixed = g_frameMs;
    g_prevTick = lCurrentTick;
    lCurrentTick = clock;
    // The core time is set one frame back and then advanced, so it ends on the host's clock with a
    // normal step: clock 1000 and frame 40 set 960, then advance to 1000.
    setGameTime(int32_t(uint32_t(clock) - uint32_t(g_frameMs)));
    advanceGameTime(g_frameMs);
}

void SetFixedFrameStep(int32_t ms)
{
    const bool was = g_fixedFrameStepMs > 0;
    g_fixedFrameStepMs = std::clamp(ms, 0, 1000);
    // The counter is seeded from the current one before it becomes the source, so time continues
    // without a jump. Changing from one non-zero step to another leaves the source and its count
    // alone.
    if (g_fixedFrameStepMs > 0 && !was) {
        g_steppedCounter.store(platform::perfCounter(), std::memory_order_relaxed);
        platform::setCounterSource(steppedCounter);
    } else if (g_fixedFrameStepMs == 0 && was) {
        platform::setCounterSource(nullptr);
    }
}

void ResetGameTicks(int32_t tick)
{
    lCurrentTick = tick;
    g_prevTick = tick;
    g_frameMs = 0;
    g_frameMsFixed = 0;
    g_realFrameMs = 0;
    // Restarting the measurement here keeps the time before the reset, such as a long load, out of
    // the next frame.
    g_lastRealMs = GetTimeMs();
    g_measuring = true;
    setGameTime(tick);
}

void clipCursorToWindow(bool clip)
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    if (!clip) {
        system->clipCursor(nullptr);
        return;
    }
    if (!system->isWindow(g_gameWindow))
        return;
    platform::ScreenRect rect;
    if (!system->getWindowPosition(g_gameWindow, rect.left, rect.top))
        return;
    const platform::ClientSize size = system->getClientSize(g_gameWindow);
    // The far corner is the position plus the client size: a 320 × 240 area at 100,50 ends at
    // 420,290.
    rect.right = rect.left + size.width;
    rect.bottom = rect.top + size.height;
    system->clipCursor(&rect);
}

}  // namespace zq
