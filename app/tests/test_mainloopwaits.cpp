// What the main loop sleeps between frames: the frame rate of a player's game and how long an idle
// dedicated server waits for a datagram.
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

struct MainLoopWaitsTest : ::testing::Test {
    ~MainLoopWaitsTest() override
    {
        g_fullScreen = fullScreen;
        g_videoSettings = full;
        g_videoSettingsW = windowed;
        g_gameState = state;
        g_gamePaused = paused;
        g_speedFactor = speed;
        lCurrentTick = tick;
        g_fixedFrameStepMs = step;
    }
    bool fullScreen = g_fullScreen;
    VideoSettings full = g_videoSettings;
    VideoSettings windowed = g_videoSettingsW;
    int16_t state = g_gameState;
    uint8_t paused = g_gamePaused;
    float speed = g_speedFactor;
    int32_t tick = lCurrentTick;
    int32_t step = g_fixedFrameStepMs;
};

// The refresh rate of the record in use; nothing set or nonsense gives 60.
TEST_F(MainLoopWaitsTest, FrameRateFollowsTheRefreshRateOfTheRecordInUse)
{
    struct Case {
        bool fullScreen;
        int32_t fullRate;
        int32_t windowedRate;
        int32_t cap;
    };
    for (const Case& c : {Case{false, 85, 60, 60}, Case{true, 85, 60, 85}, Case{false, 60, 144, 144},
                          Case{false, 60, 0, 60}, Case{false, 60, -5, 60}, Case{false, 60, 100000, 1000}}) {
        g_fullScreen = c.fullScreen;
        g_videoSettings.refreshRate = c.fullRate;
        g_videoSettingsW.refreshRate = c.windowedRate;
        EXPECT_EQ(FrameRateCap(), c.cap) << c.fullScreen << " " << c.fullRate << " " << c.windowedRate;
    }
    g_videoSettingsW = VideoSettings{};
    g_fullScreen = false;
    EXPECT_EQ(FrameRateCap(), kDefaultFrameRate);
}

// The frame pacing: a frame that ends early sleeps to its due time, one that ends late (by up to a
// period) does not sleep and keeps the rhythm, and one further behind (or the first frame) starts
// the rhythm afresh from now.
TEST(FramePacing, SleepsToTheDueTimeOrStartsAfresh)
{
    using ms = std::chrono::milliseconds;
    const PaceClock::time_point t0 = PaceClock::time_point{} + std::chrono::hours(1);
    const PaceClock::duration period = ms(16);
    struct Case {
        const char* what;
        PaceClock::time_point now;
        PaceClock::time_point due;
        PaceClock::time_point wakeAt;
        PaceClock::time_point nextDue;
    };
    for (const Case& c : {
             Case{"first frame", t0, PaceClock::time_point{}, t0, t0 + period},
             Case{"early", t0 + ms(5), t0 + ms(16), t0 + ms(16), t0 + ms(32)},
             Case{"on time", t0 + ms(16), t0 + ms(16), t0 + ms(16), t0 + ms(32)},
             Case{"a little late", t0 + ms(20), t0 + ms(16), t0 + ms(20), t0 + ms(32)},
             Case{"a period late", t0 + ms(32), t0 + ms(16), t0 + ms(32), t0 + ms(32)},
             Case{"far behind", t0 + ms(100), t0 + ms(16), t0 + ms(100), t0 + ms(116)},
         }) {
        const FramePace pace = PaceFrame(c.now, c.due, period);
        EXPECT_EQ(pace.wakeAt, c.wakeAt) << c.what;
        EXPECT_EQ(pace.nextDue, c.nextDue) << c.what;
    }
}

// Until the next 40 ms game tick on the game clock at the speed factor; a tick's length at normal
// speed without a running level or while paused; the short step wait under a fixed frame step.
TEST_F(MainLoopWaitsTest, DedicatedServerWaitsUntilItsNextTick)
{
    struct Case {
        int16_t state;
        uint8_t paused;
        float speed;
        int32_t tick;
        int32_t step;
        uint32_t waitMs;
    };
    for (const Case& c : {
             Case{kGameStateInGame, 0, 2.0f, 0, 0, 20},
             Case{kGameStateInGame, 0, 2.0f, 30, 0, 5},
             Case{kGameStateInGame, 0, 2.0f, 79, 0, 1},
             Case{kGameStateInGame, 0, 1.0f, 41, 0, 39},
             Case{kGameStateInGame, 0, 0.1f, 0, 0, kDedicatedLongestWaitMs},
             Case{kGameStateInGame, 0, 0.0f, 0, 0, 20},
             Case{kGameStateInGame, 1, 2.0f, 30, 0, 20},
             Case{kGameStateMenu, 0, 2.0f, 30, 0, 20},
             Case{kGameStateInGame, 0, 2.0f, 30, 40, kDedicatedStepWaitMs},
         }) {
        g_gameState = c.state;
        g_gamePaused = c.paused;
        g_speedFactor = c.speed;
        lCurrentTick = c.tick;
        g_fixedFrameStepMs = c.step;
        EXPECT_EQ(DedicatedServerWaitMs(), c.waitMs) << c.state << " " << int(c.paused) << " " << c.speed << " "
                                                     << c.tick << " " << c.step;
    }
}

}  // namespace
}  // namespace zq
