// The game clock on a fake millisecond clock: running, paused, single steps, speed steps, reset;
// the speed factors from outside and the host's pause message.
#include "app/frame/gamepause.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "commands/session/chatline.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zq;

namespace {

int64_t g_fakeNs = 0;
int64_t fakeCounter()
{
    return g_fakeNs;
}

std::vector<std::string> g_chat;
void recordChat(const char* text)
{
    g_chat.push_back(text);
}

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        perfCounterInit();
        g_fakeNs = platform::perfCounter();
        platform::setCounterSource(fakeCounter);
        setChatSink(recordChat);
        g_chat.clear();
        g_gamePaused = 0;
        g_singleStepRequest = false;
        g_speedFactor = kDefaultSpeedFactor;
        g_speedIndex = kDefaultSpeedIndex;
        ResetGameTicks(0);
    }
    void TearDown() override
    {
        SetFixedFrameStep(0);
        platform::setCounterSource(nullptr);
        setChatSink(nullptr);
        g_gamePaused = 0;
        g_singleStepRequest = false;
        g_speedFactor = kDefaultSpeedFactor;
        g_speedIndex = kDefaultSpeedIndex;
        netmsgLayer().session() = NetSessionState{};
        netmsgReset();
        ResetGameTicks(0);
    }
    // One frame after ms of real time.
    int32_t frame(int32_t ms)
    {
        g_fakeNs += int64_t(ms) * 1000000;
        return UpdateGameTicks(0);
    }
};

TEST_F(GameClockTest, RunningPausedAndSingleSteps)
{
    EXPECT_EQ(frame(50), 100);
    EXPECT_EQ(g_realFrameMs, 50);
    EXPECT_EQ(lCurrentTick, 100);
    EXPECT_EQ(g_prevTick, 0);
    EXPECT_EQ(getGameTime(), 100);

    g_gamePaused = 1;
    EXPECT_EQ(frame(50), 0);
    EXPECT_EQ(g_realFrameMs, 50);  // real time runs on while paused
    EXPECT_EQ(lCurrentTick, 100);

    g_singleStepRequest = true;
    EXPECT_EQ(frame(16), 40);
    EXPECT_FALSE(g_singleStepRequest);
    EXPECT_EQ(frame(16), 0);
    EXPECT_EQ(lCurrentTick, 140);
    EXPECT_EQ(getGameTime(), lCurrentTick);
    EXPECT_EQ(g_frameMsFixed, 0);
}

TEST_F(GameClockTest, ResetSetsTheClockAndMeasuresFromNow)
{
    frame(30);
    g_fakeNs += 500 * 1000000LL;  // time passes before the level starts
    EXPECT_EQ(UpdateGameTicks(7000), 0);
    EXPECT_EQ(lCurrentTick, 7000);
    EXPECT_EQ(getGameTime(), 7000);
    EXPECT_EQ(frame(10), 20);
    EXPECT_EQ(lCurrentTick, 7020);
}

TEST_F(GameClockTest, SpeedStepsWrapAroundTheTable)
{
    struct Case {
        int16_t from, step, index;
        float factor;
    };
    const Case cases[] = {{4, 1, 5, 3.0f}, {4, -1, 3, 1.0f}, {0, -1, 13, 256.0f},
                          {13, 1, 0, 0.1f}, {7, 0, 7, 5.0f}, {7, 2, 7, 5.0f}};
    for (const Case& c : cases) {
        g_speedIndex = c.from;
        SetGameSpeed(c.step);
        EXPECT_EQ(g_speedIndex, c.index) << c.from << " " << c.step;
        EXPECT_FLOAT_EQ(g_speedFactor, c.factor) << c.from << " " << c.step;
    }
    ASSERT_FALSE(g_chat.empty());
    EXPECT_EQ(g_chat.back(), "(i) speed = 2.5...\n");
    // The new factor scales the next frames.
    g_speedIndex = 4;
    SetGameSpeed(-1);
    EXPECT_EQ(frame(100), 100);
}

TEST_F(GameClockTest, FactorsFromOutsideAreCheckedAndClamped)
{
    EXPECT_FALSE(SetSpeedFactor(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(SetSpeedFactor(std::numeric_limits<float>::infinity()));
    EXPECT_FLOAT_EQ(g_speedFactor, kDefaultSpeedFactor);
    EXPECT_TRUE(SetSpeedFactor(-3.0f));
    EXPECT_FLOAT_EQ(g_speedFactor, 0.1f);
    EXPECT_TRUE(SetSpeedFactor(1e9f));
    EXPECT_FLOAT_EQ(g_speedFactor, 256.0f);
    // The largest factor never runs the clock backwards, also over a long frame.
    lCurrentTick = 0;
    frame(8000000);
    EXPECT_GE(lCurrentTick, 0);
    EXPECT_GE(g_frameMs, 0);
}

TEST_F(GameClockTest, AHostMirrorsTheSpeed)
{
    netmsgLayer().session().host = true;
    const int32_t before = netmsgLayer().buffer(NetStream::Scheduled).length;
    SetSpeedFactor(4.0f);
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).lastOpcode, NETMSG_SETGAMESPEED);
    EXPECT_GT(netmsgLayer().buffer(NetStream::Scheduled).length, before);
}

TEST_F(GameClockTest, ResumeSendsThePauseMessageOnlyWhenNoPresentPlayerPauses)
{
    NetSessionState& session = netmsgLayer().session();
    session.host = true;
    session.players[3].bPresent = 1;
    session.players[3].bInMenu = 1;
    session.players[5].bInMenu = 1;  // not present: does not count
    g_pauseMessageState = 1;
    const int32_t empty = netmsgLayer().buffer(NetStream::Scheduled).length;

    resumeIfNoPlayerPaused();
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, empty);
    EXPECT_EQ(g_pauseMessageState, 1);

    session.players[3].bInMenu = 0;
    resumeIfNoPlayerPaused();
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).lastOpcode, NETMSG_PAUSEGAME);
    EXPECT_EQ(g_pauseMessageState, 0);
}

}  // namespace

// A fixed step: each frame runs exactly the step of game time at any speed and real time (a
// paused game none, a single step one), and the performance counter moves on by the step once a
// frame and stands still within it.
TEST_F(GameClockTest, AFixedStepRunsTheStepEveryFrameAndDrivesTheCounter)
{
    SetFixedFrameStep(40);
    const int64_t start = platform::perfCounter();
    g_speedFactor = 3.5f;
    UpdateGameTicks(0);
    EXPECT_EQ(g_frameMs, 40);
    EXPECT_EQ(g_realFrameMs, 40);
    EXPECT_EQ(lCurrentTick, 40);
    EXPECT_EQ(platform::perfCounter() - start, 40 * platform::perfFrequency() / 1000);
    g_fakeNs += 5'000'000'000;  // the real clock's five seconds change nothing
    EXPECT_EQ(platform::perfCounter() - start, 40 * platform::perfFrequency() / 1000);
    g_gamePaused = 1;
    UpdateGameTicks(0);
    EXPECT_EQ(g_frameMs, 0);
    g_singleStepRequest = true;
    UpdateGameTicks(0);
    EXPECT_EQ(g_frameMs, 40);
    EXPECT_FALSE(g_singleStepRequest);
    EXPECT_EQ(lCurrentTick, 80);
    EXPECT_EQ(platform::perfCounter() - start, 3 * 40 * platform::perfFrequency() / 1000);
    SetFixedFrameStep(0);
    // Without the step the installed counter is the real one again.
    EXPECT_NE(platform::perfCounter(), start + 3 * 40 * platform::perfFrequency() / 1000);
    platform::setCounterSource(fakeCounter);
}
