// The in-game frame on a fake clock: the clock and tick advance, the order of its steps, the
// early returns and the command file's checks.
#include "app/frame/appactive.h"
#include "app/scripts/commandfile.h"
#include "app/startup/commandline.h"
#include "behaviour/developer/devvariables.h"
#include "app/scripts/directscript.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "app/level/levelstart.h"
#include "app/frame/objecttick.h"
#include "app/input/keycommands.h"
#include "app/input/keysets.h"
#include "app/view/viewposition.h"
#include "map/level/levelcalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessioncheck.h"
#include "commands/tests/fakeshell.h"
#include "objects/world/objectworld.h"
#include "objects/tests/objecttestworld.h"
#include "platform/testsupport/fakekeystate.h"
#include "platform/input/virtualkeys.h"
#include "platform/threads/clock.h"
#include "platform/tests/tempfolder.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/random/random.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Runs the in-game frame on a hand-moved nanosecond counter, so that times, sleeps and the order
// of steps come out exact. The fixture puts the fake counter and a recording sleep in place and
// resets the frame, tick and command-file state. After that, one call of frame() moves the counter
// and runs one game frame. Bus listeners, object handlers and a script command append to one
// shared list, which then shows the order of the steps. Other tests compare two runs of a level by
// hash, search the packages a host sends, and call the command-file check directly with frame
// times set by hand.
int64_t g_fakeNs = 0;
// Time stands still between two calls of frame(), so everything inside one game frame reads the
// same value.
int64_t fakeCounter()
{
    return g_fakeNs;
}

std::vector<std::string> g_steps;
std::vector<uint32_t> g_sleeps;

void recordSleep(uint32_t ms)
{
    g_sleeps.push_back(ms);
}

// The entry carries the channel number, so a post on channel 30 is recorded as "bus 30"; the
// payload is not looked at.
int32_t recordChannel(int32_t type, _datastream&, void*)
{
    g_steps.push_back("bus " + std::to_string(type));
    return 0;
}

void recordProcess(_OBJECT*)
{
    g_steps.push_back("process");
}

void recordDraw(_OBJECT*)
{
    g_steps.push_back("draw");
}

// Records its step only when the prologue gives a positive state. Zero ends the call early with
// true and a negative state with false, and neither leaves an entry in the list.
bool recordScript(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_steps.push_back("script");
    return true;
}

class GameFrameTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        installGameShell(&shell);
        test::TypeTable().set(1, 98, {1}).load();
        perfCounterInit();
        // Read while the real counter is still the source. After the switch on the next line the
        // same call would only hand back g_fakeNs, left where an earlier test stopped.
        g_fakeNs = platform::perfCounter();
        platform::setCounterSource(fakeCounter);
        SetFrameSleep(recordSleep);
        ResetGameFrameState();
        ResetGameTickState();
        ResetCommandFileState();
        ResetGameTicks(0);
        g_steps.clear();
        g_sleeps.clear();
        g_levelInitPhase = false;
        g_dedicatedServer = false;
        g_appActive = 1;
        g_gamePaused = 0;
        g_speedFactor = kDefaultSpeedFactor;
        g_devVars = DevVariables{};
    }
    void TearDown() override
    {
        // Scripts a test left running are dropped first, while the shell and the object world are
        // still there. The globals below belong to the whole process, so a value left behind would
        // reach the next test.
        g_runningScripts.clear();
        SetFrameSleep(nullptr);
        platform::setCounterSource(nullptr);
        g_dedicatedServer = false;
        g_appActive = 1;
        g_gamePaused = 0;
        g_singleStepRequest = false;
        g_endOfFrame = false;
        g_devVars = DevVariables{};
        ResetGameTicks(0);
        installGameShell(nullptr);
        ObjectWorldTest::TearDown();
    }
    // Moves the counter first, so that this frame already sees realMs as elapsed. The factor is
    // widened to 64 bits before the multiplication, because in 32 bits anything above 2147 ms
    // would overflow.
    void frame(int32_t realMs = 16)
    {
        g_fakeNs += int64_t(realMs) * 1000000;
        GameFrame();
    }

    test::FakeShell shell;
};

TEST_F(GameFrameTest, AHundredFramesTickAHundredTimesAtTwiceTheRealTime)
{
    const int32_t ticksBefore = g_tickCounters.ticks;
    for (int32_t i = 0; i < 100; ++i)
        frame(16);
    EXPECT_EQ(g_tickCounters.ticks - ticksBefore, 100);
    // The default speed factor doubles real time: 100 frames of 16 ms are 1600 ms on the counter
    // and 3200 on the game clock.
    EXPECT_EQ(lCurrentTick, 2 * 16 * 100);
    EXPECT_EQ(g_gameFrameCounts.frames, 100);
    // Without a graphics device every frame waits instead of presenting.
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>(100, kInactiveFrameSleepMs));
}

TEST_F(GameFrameTest, PausedFramesDoNotTickButASingleStepDoes)
{
    g_gamePaused = 1;
    frame();
    frame();
    EXPECT_EQ(g_gameFrameCounts.ticks, 0);
    EXPECT_EQ(lCurrentTick, 0);
    g_singleStepRequest = true;
    frame();
    EXPECT_EQ(g_gameFrameCounts.ticks, 1);
    // A single step moves the clock by a fixed 40, not by the 32 that a running 16-ms frame would
    // give. The request is used up by that frame, so the next one stands still again.
    EXPECT_EQ(lCurrentTick, 40);
    frame();
    EXPECT_EQ(g_gameFrameCounts.ticks, 1);
}

TEST_F(GameFrameTest, AHeldScrollKeyMovesTheViewOncePerPeriodOfRealTime)
{
    // The binding moves the view 32 pixels every 50 ms: a second of real time gives 20 steps,
    // whatever the game's speed and also while it is paused.
    const struct {
        uint8_t paused;
        float speedFactor;
        int32_t frameMs;
    } cases[] = {{0, kDefaultSpeedFactor, 10}, {0, kDefaultSpeedFactor, 16}, {1, kDefaultSpeedFactor, 10},
                 {0, 2 * kDefaultSpeedFactor, 10}};
    const MapPixelSize savedMap = g_mapPixelSize;
    const int32_t savedWidth = g_screenWidth;
    const int32_t savedHeight = g_screenHeight;
    g_mapPixelSize = {4096, 4096};
    g_screenWidth = 800;
    g_screenHeight = 600;
    SetDefaultKeyBindings();
    _message& bus = _message::getInstance();
    // The bus is one instance for the whole process, so the listener added here must be removed
    // again after the loop.
    bus.addListener(kKeyCommandChannel, OnKeyCommand);
    platform::ScopedFakeKeyState keys;
    for (const auto& c : cases) {
        g_gamePaused = c.paused;
        g_speedFactor = c.speedFactor;
        g_viewX = 0;
        g_viewY = 0;
        keys.fake.setKeyDown(platform::VK_DOWN, true);
        for (int32_t ms = 0; ms < 1000; ms += c.frameMs)
            frame(c.frameMs);
        keys.fake.setKeyDown(platform::VK_DOWN, false);
        // One more frame with the key up lets the release be seen, so the next case starts from a
        // fresh press. It runs before the checks, so a step it made would count too.
        frame(c.frameMs);
        // With a period of 50 ms and a step of 32 pixels this is 20 steps: the view must end
        // between 640 and 672.
        const int32_t steps = 1000 / kScrollKeyPeriodMs;
        // 16-ms frames end the second 8 ms late: one step more at most.
        EXPECT_GE(g_viewY, steps * kScrollStep) << "paused " << int(c.paused) << ", speed " << c.speedFactor;
        EXPECT_LE(g_viewY, (steps + 1) * kScrollStep) << "paused " << int(c.paused) << ", speed " << c.speedFactor;
        EXPECT_EQ(g_viewX, 0);
    }
    bus.removeListener(kKeyCommandChannel, OnKeyCommand, nullptr);
    SetDefaultKeyBindings();
    g_mapPixelSize = savedMap;
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
}

TEST_F(GameFrameTest, OneDedicatedFrameRunsItsStepsInOrder)
{
    g_dedicatedServer = true;
    _message& bus = _message::getInstance();
    for (int16_t channel : {kGameControlChannelId, int16_t(30), int16_t(40), int16_t(50)})
        bus.addListener(channel, recordChannel);
    // allocObject takes handlers as numbers, so both callbacks are entered in the handler table
    // before the object is made.
    const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &recordProcess, "recordProcess"));
    const auto draw = uint32_t(handlerTable().add(HandlerKind::Draw, &recordDraw, "recordDraw"));
    // A busy object (flag bit 0x04), which the tick processes every time.
    world().allocObject(1, 1, 10, 10, process, draw, &world().mainUsed, &world().mainFree)->lFlagWord |= 0x04;
    auto script = std::make_unique<CScript>();
    script->addCommand("recordScript", recordScript, false);
    ASSERT_TRUE(CompileDirectScript(*script, nullptr, "recordScript();"));
    ASSERT_TRUE(script->start(nullptr));
    // The list takes ownership of the started script; the frame finds it there and runs it at the
    // script step.
    g_runningScripts.push_back(std::move(script));
    // Posted in the reverse order: each channel runs at its own step.
    for (int32_t channel : {50, 40, 30, 0})
        bus.postValues(int16_t(channel), 99, 0);

    frame();

    for (int16_t channel : {kGameControlChannelId, int16_t(30), int16_t(40), int16_t(50)})
        bus.removeListener(channel, recordChannel, nullptr);
    // Scripts run after all four channels and before the objects, and the draw handler comes last,
    // on a dedicated server too.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"bus 0", "bus 30", "bus 40", "bus 50", "script", "process", "draw"}));
    EXPECT_TRUE(g_sleeps.empty());  // the main loop does the server's waiting
}

TEST_F(GameFrameTest, EarlyReturnsAndTheInactiveWindow)
{
    // The pipe-test bit: the clock stands, nothing else runs.
    g_devVars.drawFlags |= kDrawFlagPipeTest;
    frame();
    EXPECT_EQ(g_realFrameMs, 0);
    EXPECT_TRUE(g_sleeps.empty());
    g_devVars.drawFlags &= uint16_t(~kDrawFlagPipeTest);

    // The abort flag returns at its step: the clock ran, the tick did not.
    g_endOfFrame = true;
    frame();
    EXPECT_FALSE(g_endOfFrame);
    // The pipe-test frame left its 16 ms uncounted, so this frame sees 32 ms of real time, which
    // doubled gives 64.
    EXPECT_EQ(lCurrentTick, 64);
    EXPECT_EQ(g_gameFrameCounts.ticks, 0);
    EXPECT_TRUE(g_sleeps.empty());

    g_appActive = 0;
    frame();
    EXPECT_EQ(g_gameFrameCounts.ticks, 1);
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>{kInactiveFrameSleepMs});
}

// Each axis moves by a whole number from -4 to 4. The draws come from the generator that runLevel
// installs, so the result depends on its seed and on the order in which the objects are processed.
void wander(_OBJECT* object)
{
    object->fSubX += float(zq::rand() % 9) - 4.0f;
    object->fSubY += float(zq::rand() % 9) - 4.0f;
}

// Takes the hash so far and returns it carried on over the new bytes, so several blocks can be
// chained into one value. The order of the blocks matters.
uint64_t fnv(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Carries one object's position out of runLevel, whose world is gone when the test looks at it.
// Equal hashes alone would also come from two runs in which nothing moved.
float g_lastMovedX = 0.0f;

// A level of 300 wandering objects, 500 frames on the fake clock: the hash of the records and the
// clock.
uint64_t runLevel()
{
    CRandom random(4242);
    setRandom(&random);
    CObjectWorld world;
    setObjectWorld(&world);
    ResetGameFrameState();
    ResetGameTickState();
    ResetGameTicks(0);
    // Static, so the handler is registered once and both runs use the same number. A second
    // registration could give another number and so make the runs differ.
    static const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &wander, "wander"));
    for (int32_t i = 0; i < 300; ++i) {
        // Types cycle through 1 to 4 and the places are spread by fixed factors: object 299 stands
        // at (93, 1887), from 2093 and 3887 modulo 2000.
        _OBJECT* object = world.allocObject(int16_t(1 + i % 4), 1, int16_t(i * 7 % 2000), int16_t(i * 13 % 2000),
                                            process, 0, &world.mainUsed, &world.mainFree);
        object->fSubX = float(object->sMapPointX);
        object->fSubY = float(object->sMapPointY);
    }
    for (int32_t frame = 0; frame < 500; ++frame) {
        // Frame lengths cycle from 10 to 16 ms, so the runs also cover uneven frames; the 500
        // frames add up to 6494 ms of real time.
        g_fakeNs += int64_t(10 + frame % 7) * 1000000;
        GameFrame();
    }
    uint64_t hash = 1469598103934665603ull;
    forEachObjectPtr(&world.mainUsed, [&hash](_OBJECT* object) {
        // The back-link handle names a slot of the process-wide list arena, not game state.
        _OBJECT record = *object;
        // Cleared in the copy only; the live object keeps its handle.
        record.hBackLinks = 0;
        hash = fnv(hash, &record, sizeof record);
        return 0;
    });
    hash = fnv(hash, &lCurrentTick, sizeof lCurrentTick);
    g_lastMovedX = world.mainObject(0)->fSubX;

    // The world and the generator are locals installed by pointer, so both are taken out before
    // they are destroyed at the return.
    setObjectWorld(nullptr);
    setRandom(nullptr);
    return hash;
}

TEST_F(GameFrameTest, TwoRunsOfALevelOnTheSameClockGiveEqualRecords)
{
    const uint64_t first = runLevel();
    const int32_t firstTick = lCurrentTick;
    const uint64_t second = runLevel();
    EXPECT_EQ(first, second);
    EXPECT_EQ(lCurrentTick, firstTick);
    EXPECT_GT(firstTick, 0);
    EXPECT_NE(g_lastMovedX, 0.0f);
}

// The host's packages of a frame, in the order they were sent.
class PackageRecorder : public INetMsgTransport {
public:
    bool send(const uint8_t* data, int32_t length) override
    {
        // The bytes are copied, so a recorded package stays valid whatever the sender does with
        // its buffer afterwards.
        packages.emplace_back(data, data + length);
        return true;
    }
    // The index of the first package holding the bytes; -1 when none does.
    int32_t find(const std::vector<uint8_t>& bytes) const
    {
        // A package may hold several messages, so the bytes are searched for at any offset. Only
        // the package's index comes back: two messages in the same package get equal results.
        for (size_t i = 0; i < packages.size(); ++i)
            if (std::search(packages[i].begin(), packages[i].end(), bytes.begin(), bytes.end()) != packages[i].end())
                return int32_t(i);
        return -1;
    }
    std::vector<std::vector<uint8_t>> packages;
};

// Low byte first: 0x1234567 becomes 67 45 23 01. The cast to unsigned keeps the shift free of sign
// bits for negative words.
std::vector<uint8_t> littleEndian(const std::vector<int32_t>& words)
{
    std::vector<uint8_t> bytes;
    for (int32_t w : words)
        for (int32_t b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(uint32_t(w) >> (8 * b)));
    return bytes;
}

constexpr int32_t kTickMarker = 0x1234567;
constexpr float kFactorMarker = 1.25f;

// What a unit's tick tells the clients: a wanted speed from a time inside the frame (immediate) and
// a speed factor (scheduled).
void writeTickMessages(_OBJECT*)
{
    netmsgWrite(netmsgLayer(), NetStream::Immediate, NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED>{20, kTickMarker});
    netmsgWrite(netmsgLayer(), NetStream::Scheduled, NetMsg<NETMSG_SETGPESPEEDFACTOR>{kFactorMarker});
}

// A client runs its tick at the host's frame step, after the messages before it: what the host's
// tick wrote must come before the step, or the client's copies take a change dated inside the
// frame only a tick later (and ran ahead of the host's units where they slowed down).
TEST_F(GameFrameTest, AHostSendsWhatItsTickWroteBeforeTheFramesStep)
{
    PackageRecorder recorder;
    netmsgLayer().session() = NetSessionState{};
    netmsgLayer().session().host = true;
    // The layer keeps a pointer to the local recorder, so it must be taken out again before the
    // test ends.
    netmsgLayer().setTransport(&recorder);
    SessionCheckHooks hooks;
    hooks.levelRunning = [] { return true; };
    setSessionCheckHooks(hooks);
    setSessionHashEvery(0);
    const auto process = uint32_t(handlerTable().add(HandlerKind::Process, &writeTickMessages, "writeTickMessages"));
    world().allocObject(1, 1, 10, 10, process, 0, &world().mainUsed, &world().mainFree)->lFlagWord |= 0x04;

    for (int32_t f = 0; f < 3; ++f) {
        // Emptied for each frame, so the indexes below compare packages of this frame alone.
        recorder.packages.clear();
        frame(16);
        ASSERT_GT(g_frameMs, 0);
        // Built after the frame has run, because it needs the clock and frame length the frame
        // left behind. The pattern is ten bytes: the opcode, low byte first, then the two 32-bit
        // times.
        std::vector<uint8_t> step{uint8_t(NETMSG_FRAMESTEP & 0xFF), uint8_t(NETMSG_FRAMESTEP >> 8)};
        const std::vector<uint8_t> times = littleEndian({lCurrentTick, g_frameMs});
        step.insert(step.end(), times.begin(), times.end());
        int32_t factorBits = 0;
        // Takes the float's bit pattern, not its value: 1.25f is 0x3FA00000, searched for as 00 00
        // A0 3F.
        std::memcpy(&factorBits, &kFactorMarker, sizeof factorBits);
        const int32_t stepAt = recorder.find(step);
        const int32_t speedAt = recorder.find(littleEndian({kTickMarker}));
        const int32_t factorAt = recorder.find(littleEndian({factorBits}));
        // Presence is checked first, since the -1 of a message not found would pass the less-than
        // checks below.
        ASSERT_GE(stepAt, 0) << "frame " << f;
        ASSERT_GE(speedAt, 0) << "frame " << f;
        ASSERT_GE(factorAt, 0) << "frame " << f;
        // Strictly less: the message must lie in an earlier package than the step, and sharing one
        // with it would fail.
        EXPECT_LT(speedAt, stepAt) << "frame " << f;
        EXPECT_LT(factorAt, stepAt) << "frame " << f;
    }

    setSessionHashEvery(250);
    setSessionCheckHooks(SessionCheckHooks{});
    netmsgLayer().setTransport(nullptr);
    netmsgLayer().session() = NetSessionState{};
}

class CommandFileTest : public GameFrameTest {
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        platform::setPortableMode(true);
    }
    void TearDown() override
    {
        platform::setPortableMode(false);
        GameFrameTest::TearDown();
    }
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // mode changes. chmod sets the mode exactly, where creating the file alone would leave it to
    // the process's umask.
    void write(const std::string& text, mode_t mode = 0644)
    {
        std::ofstream(kCommandFileName) << text;
        chmod(kCommandFileName, mode);
    }
    // Looks at the entry itself and does not follow a link, so a symbolic link counts as present
    // even without its target.
    bool exists() const { return std::filesystem::exists(std::filesystem::symlink_status(kCommandFileName)); }

    platform::test::TempFolder m_folder{true};
};

TEST_F(CommandFileTest, RunsOncePerSecondOfRealTimeAndIsDeleted)
{
    write("recordNothing = 1;\nsecond line ignored");
    // The frame time is set by hand, as no game frame runs here: the first call gathers 600 ms,
    // the second reaches 1200 and takes the file.
    g_realFrameMs = 600;
    EXPECT_FALSE(RunCommandFile());
    EXPECT_TRUE(exists());
    EXPECT_TRUE(RunCommandFile());
    EXPECT_FALSE(exists());
    // The remainder stays: 200 ms are gathered.
    write("print(\"x\");");
    g_realFrameMs = 700;
    EXPECT_FALSE(RunCommandFile());
    // The kept 200 and the 700 made 900, still too little; 100 more gives exactly 1000, which is
    // enough.
    g_realFrameMs = 100;
    EXPECT_TRUE(RunCommandFile());
    EXPECT_EQ(g_runningScripts.size(), 1u);
    EXPECT_FALSE(exists());
}

TEST_F(CommandFileTest, AFileThatDoesNotCompileOrCannotBeTrustedIsDeletedUnrun)
{
    // A full second for every call, so each RunCommandFile below looks at the file at once.
    g_realFrameMs = 1000;
    write("this is ( not code");
    // True means that a file was found and dealt with, not that a script started: the list of
    // running scripts stays empty.
    EXPECT_TRUE(RunCommandFile());
    EXPECT_FALSE(exists());
    EXPECT_TRUE(g_runningScripts.empty());

    write("print(\"x\");", 0664);
    std::string why;
    EXPECT_FALSE(IsTrustedCommandFile(FindCommandFile(), why));
    EXPECT_EQ(why, "others may write it");
    EXPECT_TRUE(RunCommandFile());
    EXPECT_FALSE(exists());
    EXPECT_TRUE(g_runningScripts.empty());

    std::ofstream("target.script") << "print(\"x\");";
    std::filesystem::create_symlink("target.script", kCommandFileName);
    EXPECT_FALSE(IsTrustedCommandFile(FindCommandFile(), why));
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_TRUE(RunCommandFile());
    EXPECT_FALSE(exists());
    // Deleting removes the link and leaves the file it points to.
    EXPECT_TRUE(std::filesystem::exists("target.script"));
    EXPECT_TRUE(g_runningScripts.empty());
}

TEST_F(CommandFileTest, AnInactiveWindowLooksEveryFifthCall)
{
    g_appActive = 0;
    write("print(\"x\");");
    // Here calls are counted: four pass without a look and the fifth takes the file.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(RunCommandFile());
    EXPECT_TRUE(RunCommandFile());
    EXPECT_FALSE(exists());
}

}  // namespace
