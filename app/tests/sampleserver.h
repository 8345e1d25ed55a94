#pragma once
// Test support for running the sample level as the dedicated server runs it: its start through the
// "-ds:" switch and the part of the in-game frame that moves the world.

#include "app/control/buslisteners.h"
#include "app/startup/commandline.h"
#include "app/startup/startupservices.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/typedata/unitgfx.h"
#include "behaviour/party/party.h"
#include "movement/routeserver.h"
#include "objects/drawing/objectgfx.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/time/gametime.h"
#include "platform/threads/clock.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zq::test {

// The dedicated server's start: "-ds:" runs its console script, which posts the start of the sample
// level on the game-control channel; the bus hands it to the game-control handler.
inline void StartAsDedicatedServer()
{
    ForgetCurrentMapName();  // each run is a new server process
    InstallLevelStartSteps();
    _message& bus = _message::getInstance();
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    std::string line = "-ds:main";
    ParseCommandLine(line.data());
    bus.dispatchAll(kGameControlChannelId);
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
}

// The performance counter of a sample run: it moves only with the frames, so the scripts' time
// slices, and with them what the level script does in a frame, do not depend on the machine's load.
inline int64_t g_sampleRunNs = 0;
inline int64_t sampleRunCounter()
{
    return g_sampleRunNs;
}

// The part of the in-game frame that moves the world: the game clock, the animation periods that
// become the objects' command steps, the object tick and the route server, as every frame with game
// time runs them.
inline void AdvanceGameFrame(int32_t ms)
{
    g_sampleRunNs += int64_t(ms) * 1000000;
    g_frameMs = ms;
    g_frameMsFixed = ms;
    g_prevTick = lCurrentTick;
    lCurrentTick += ms;
    advanceGameTime(ms);
    AdvanceAnimationTicks();
    GameTick();
    routeServer().run(ms);
}

// Writes every failure of the running test to standard error at once, while a sample run holds
// standard output captured (the failure printer writes there, so the message would go with it).
class FailureEcho : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "%s:%d: Failure (inside a sample run)\n%s\n",
                     result.file_name() ? result.file_name() : "unknown file", result.line_number(),
                     result.message());
        std::fflush(stderr);
    }
};

// One run of the sample level in the given fresh world: the seeded generator, empty party records,
// clocks from 0, the frame-driven performance counter and the standard output captured; end() leaves
// the game, puts all of it back and answers what was printed. Failures raised during the run are
// written to standard error as they happen, and when the test has failed, end() writes the last
// lines the run printed there too. A run left without end() (an ASSERT that returned) ends when it
// goes out of scope, so the capture never outlives it.
class SampleRun {
public:
    explicit SampleRun(CObjectWorld& world) : m_world(world)
    {
        testing::internal::CaptureStdout();
        m_echo = new FailureEcho;
        testing::UnitTest::GetInstance()->listeners().Append(m_echo);
        BuildAngleTables();  // as the program's start-up does before any level
        perfCounterInit();
        g_sampleRunNs = platform::perfCounter();
        platform::setCounterSource(sampleRunCounter);
        setRandom(&m_random);
        resetParties();
        setObjectWorld(&world);
        // The start-up installs the types' named points (fire and hit points are game data).
        setTypePointLookup(&TypeNamedPoints);
        ResetGameTickState();
        ResetGameFrameState();
        ResetGameTicks(0);
    }
    SampleRun(const SampleRun&) = delete;
    SampleRun& operator=(const SampleRun&) = delete;
    ~SampleRun()
    {
        if (!m_ended)
            end();
    }

    std::string end()
    {
        if (m_ended)
            return {};
        m_ended = true;
        LeaveGame();
        ResetCommandLineValues();
        std::string output = testing::internal::GetCapturedStdout();
        delete testing::UnitTest::GetInstance()->listeners().Release(m_echo);
        m_echo = nullptr;
        if (testing::Test::HasFailure())
            printTail(output);
        routeServer().clear();
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        setTypePointLookup(nullptr);
        setRandom(nullptr);
        ResetGameTicks(0);
        ResetGameTickState();
        ResetGameFrameState();
        resetParties();
        platform::setCounterSource(nullptr);
        return output;
    }

private:
    // The last lines the run printed, for the log of a failed test.
    static void printTail(const std::string& output)
    {
        constexpr size_t kTailChars = 4000;
        const size_t from = output.size() > kTailChars ? output.find('\n', output.size() - kTailChars) : 0;
        std::fprintf(stderr, "---- the sample run printed (%s) ----\n%s\n---- end of the sample run's output ----\n",
                     from == 0 ? "all" : "its end", output.c_str() + (from == std::string::npos ? output.size() : from));
        std::fflush(stderr);
    }

    // Empty party records, their item states and permissions sized for the loaded item database as
    // a new process has them (a research finished or an upgrade bought is recorded there; every item
    // is permitted).
    static void resetParties()
    {
        for (_PARTY& party : g_parties) {
            const size_t items = party.itemStates.size();
            party = _PARTY{};
            party.itemStates.assign(items, 0);
            party.itemEnabled.assign(items, true);
        }
    }

    CObjectWorld& m_world;
    CRandom m_random{7};
    FailureEcho* m_echo = nullptr;  // owned by gtest's listener list while the run lasts
    bool m_ended = false;
};

}  // namespace zq::test
