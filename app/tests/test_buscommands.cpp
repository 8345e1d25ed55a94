// The message-bus listeners: the game-control commands step by step (the stand-ins of the
// services they call log their calls), event sounds, the voice filter, service notices and the
// key commands.

#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/groundtexgrid.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "app/control/buslisteners.h"
#include "app/devtools/developermode.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/input/keycommands.h"
#include "app/level/levelstart.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "apptestfolder.h"
#include "commands/session/chatline.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "map/level/levelcalls.h"
#include "net/chatclients.h"
#include "objects/interface/gameevents.h"
#include "platform/threads/clock.h"
#include "sound/soundcalls.h"
#include "sound/soundnet.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqscript_lib/tests/scriptsettle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace zq;
using zq::test::CapturedLog;

namespace {

// The fake performance counter: milliseconds set by hand.
int64_t g_fakeBase = 0;
// Nanoseconds, what fakeCounter answers; it moves when setFakeMs is called and stands still
// otherwise.
int64_t g_fakeNs = 0;
// Installed as the platform's counter source by SetUp, so that intervals of seconds pass at once
// and do not depend on how fast the machine runs the test.
int64_t fakeCounter()
{
    return g_fakeNs;
}
// Milliseconds after the fake clock's start.
void setFakeMs(int64_t ms)
{
    // The time is absolute, not added to the last call: setFakeMs(1002000) after
    // setFakeMs(1000000) moves the clock on by 2 seconds, that is 2,000,000,000 ns.
    g_fakeNs = g_fakeBase + ms * 1000000;
}

// Takes the place of the script runner: the text is not run but logged behind "(script) ", the
// prefix by which steps() finds it again.
void recordScriptText(const char* text)
{
    dbgLog("(script) %s\n", text);
}

// Calls the listeners directly with payloads built by hand and reads what they did from the
// captured log. The listeners work on globals, so SetUp gives each test the same start and
// TearDown takes back the hooks, the clock and the queued messages. A test that changes other
// globals, such as the map size or the item database, has to restore them itself.
class BusCommandsTest : public ::testing::Test {
protected:
    // The save command writes a file: into the test's own folder.
    test::GameFolder m_folder;
    // The engine's music volume as SetUp found it, for TearDown to put back.
    float m_musicVolume = 0.0f;

    void SetUp() override
    {
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
        SetScriptTextRunner(recordScriptText);
        // The clock starts on the real counter, before the fake one takes over.
        perfCounterInit();
        // The base is read while the counter is still the real one, so the fake time goes on from
        // there and does not fall behind the start that perfCounterInit took.
        g_fakeBase = platform::perfCounter();
        platform::setCounterSource(fakeCounter);
        // A thousand seconds past the base: every interval the tests use has long run out by then,
        // and later calls can count from a round number.
        setFakeMs(1000000);
        g_endOfFrame = false;
        g_exitRequested = false;
        g_gameState = kGameStateMenu;
        g_gamePaused = 0;
        g_localPlayer = LocalPlayer{};
        g_chatClients[0] = nullptr;
        g_versionType = 1;
        g_devLevel = 0;
        g_debuggerView = false;
        // "0" stands for no long sequence; with any other text here the quick save key would be
        // swallowed.
        g_longSequenceMarker = "0";
        ResetKeyCommandState();
        ResetVoiceStopwatches();
        // With the last voice at 0 and the clock far past 30 seconds, the first unit voice of a
        // test may play at once, unless the test sets this time itself.
        g_soundCalls.lastUnitVoiceMs = 0;
        m_musicVolume = g_soundEngine.getVolMusic();
    }
    void TearDown() override
    {
        // Leaving a level fades the music out: the fade ends with the test, the volume as before.
        g_soundEngine.stopFades();
        // After stopFades, since a fade still running could change the volume again.
        g_soundEngine.setVolMusic(m_musicVolume);
        setLogOutputHook(nullptr);
        SetScriptTextRunner(nullptr);
        // Back to the real counter, or the time would stand still for the tests that follow in
        // this process.
        platform::setCounterSource(nullptr);
        // The tests put the address of a local object into this slot, and that object's life ends
        // with the test body.
        g_chatClients[0] = nullptr;
        g_endOfFrame = false;
        g_exitRequested = false;
        g_gameState = 0;
        g_gamePaused = 0;
        g_devLevel = 0;
        g_debuggerView = false;
        g_speedFactor = kDefaultSpeedFactor;
        setLocalParty(1);
        // The bus is one instance shared by the whole process. Messages a test left in its queues
        // are taken off one by one until dispatchOne answers false, so that the next test starts
        // its counts from empty channels.
        _message& bus = _message::getInstance();
        for (int16_t channel : {0, 30, 41, 50})
            while (bus.dispatchOne(channel)) {
            }
    }

    // The recorded lines: the shell's calls, script texts and the commands' own log lines.
    static std::vector<std::string> steps()
    {
        // Beginnings of lines, not whole lines: a logged line counts as a call when it starts with
        // one of these. A new call that a test should see needs its prefix here, or steps() drops
        // it silently.
        static const char* const kCalls[] = {"LeaveGame\n", "ReturnToMenuState\n", "CUSHChatClient::", "sm_startMap ",
                                             "sm_restartMap ", "sm_loadGame ", "sm_saveGame ", "CSoundEngine",
                                             "playUnitVoice "};
        std::vector<std::string> lines;
        for (const std::string& line : CapturedLog::calls()) {
            bool call = false;
            // rfind with position 0 can match at the start of the line and nowhere else, so a
            // prefix in the middle of a line does not count.
            for (const char* prefix : kCalls)
                call = call || line.rfind(prefix, 0) == 0;
            // Besides the calls, the commands' own lines are kept, "[W]" warnings among them. A
            // test that compares the whole list therefore also fails on an unexpected warning.
            if (call || line.rfind("(script)", 0) == 0 || line.rfind("processing", 0) == 0 ||
                line.rfind("MC_MASTER", 0) == 0 || line.rfind("css_", 0) == 0 || line.rfind("[W]", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    static void command(_datastream& payload)
    {
        // Writing left the position at the end of the payload; the listener reads from the start,
        // beginning with the command's number.
        payload.rewind();
        OnGameControlCommand(kChannelGameControl, payload, nullptr);
    }
    // Every game-control payload starts with its command number as 32 bits; the caller appends the
    // command's own fields in the order in which the listener reads them.
    static _datastream commandPayload(int32_t number)
    {
        _datastream payload(64);
        payload << number;
        return payload;
    }
};

}  // namespace

TEST_F(BusCommandsTest, GameControlCommandsRunTheirStepsInOrder)
{
    CUSHChatClient chat;
    g_chatClients[0] = &chat;
    g_localPlayer.number = 3;

    struct Case {
        const char* name;
        void (*fill)(_datastream&);
        std::vector<std::string> steps;
    };
    // Each case has its command number at the same index of the numbers array below, so a case
    // added or moved here needs the same change there. An empty list of steps, as for the pause,
    // means that none of the lines steps() looks for may appear.
    const Case cases[] = {
        {"start map",
         [](_datastream& p) {
             p.writeText("Levels\\campaign\\m1.lvd");
             p.writeText("First blood");
             p << uint8_t(0);
         },
         {"LeaveGame\n", "CUSHChatClient::sendName\n",
          "sm_startMap 'Levels\\campaign\\m1.lvd' 'First blood' 1\n", "(script) menu_switchToInGameMenu();\n"}},
        {"stop session", [](_datastream&) {},
         {"processing GCC_STOPSESSION...\n", "css_set_quitOnEmptyPackageBuffer ...\n", "LeaveGame\n",
          "ReturnToMenuState\n", "(script) menu_switchToMainMenu();menu_gotoMenuEntry(0);\n"}},
        {"load game",
         [](_datastream& p) {
             p.writeText("savegames\\s1.sg");
             p << uint8_t(1);
         },
         {"sm_loadGame 'savegames\\s1.sg'\n"}},
        {"exit", [](_datastream&) {},
         {"LeaveGame\n", "CSoundEngine_net::music_fadeTo 0 16000\n"}},
        {"pause", [](_datastream& p) { p << int32_t(1); }, {}},
        {"kill session", [](_datastream&) {},
         {"processing GCC_KILLSESSION...\n", "css_set_quitOnEmptyPackageBuffer ...\n"}},
        {"leave session", [](_datastream&) {},
         {"processing GCC_LEAVESESSION...\n", "css_set_quitOnEmptyPackageBuffer ...\n"}},
        {"restart map", [](_datastream& p) { p << int32_t(7); }, {"sm_restartMap 7\n"}},
        {"save game",
         [](_datastream& p) {
             p.writeText("savegames\\mine.sg");
             p.writeText("before the bridge");
         },
         {"sm_saveGame 'savegames\\mine.sg' 'before the bridge'\n", "(script) menu_onGameSaved();\n"}},
    };
    const int32_t numbers[] = {GCC_STARTMAP, GCC_STOPSESSION, GCC_LOADGAME,   GCC_EXITGAME, GCC_PAUSE,
                               GCC_KILLSESSION, GCC_LEAVESESSION, GCC_RESTARTMAP, GCC_SAVEGAME};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The log and the end-of-frame flag start afresh for each command; the other globals carry
        // over from case to case.
        CapturedLog::clear();
        g_endOfFrame = false;
        _datastream payload = commandPayload(numbers[i]);
        cases[i].fill(payload);
        command(payload);
        EXPECT_EQ(steps(), cases[i].steps);
    }
    // Checked after the last case: the name set by the first command, the map start, is still
    // there, as none of the later ones replaced it.
    EXPECT_EQ(g_currentMapName, "First blood");
    EXPECT_EQ(chat.state, 3);
    EXPECT_EQ(g_localPlayer.inSession, 0);
}

TEST_F(BusCommandsTest, StartStopAndLoadEndTheFrameAndLoadingKeepsThePauseAsked)
{
    _datastream start = commandPayload(GCC_STARTMAP);
    start.writeText("m1");
    start.writeText("m1");
    start << uint8_t(1);
    command(start);
    EXPECT_TRUE(g_endOfFrame);

    for (uint8_t keepPaused : {uint8_t(1), uint8_t(0)}) {
        g_endOfFrame = false;
        // Starts from the opposite of what is asked, so that the check below can tell a written
        // value from one left alone: with keepPaused 1 the pause goes from 0 to 1, with 0 from 1
        // to 0.
        g_gamePaused = 1 - keepPaused;
        _datastream load = commandPayload(GCC_LOADGAME);
        load.writeText("q0.sg");
        load << keepPaused;
        command(load);
        EXPECT_TRUE(g_endOfFrame);
        EXPECT_EQ(g_gamePaused, keepPaused);
    }
}

// The exit fades out in the menu frame: from a level the game returns to the menu state for it,
// and the frame that left the level ends there.
TEST_F(BusCommandsTest, TheExitFromALevelReturnsToTheMenuStateForTheFade)
{
    struct Case {
        int16_t state;
        int16_t stateAfter;
        // Whether the command cuts the current frame short: it does when it left a level, and does
        // not when the menu was already showing.
        bool endOfFrame;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {kGameStateMenu, kGameStateMenu, false, {"LeaveGame\n", "CSoundEngine_net::music_fadeTo 0 16000\n"}},
        {kGameStateInGame, kGameStateMenu, true,
         {"LeaveGame\n", "CSoundEngine_net::music_fadeTo 0 16000\n", "ReturnToMenuState\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CapturedLog::clear();
        g_gameState = c.state;
        g_endOfFrame = false;
        // The first case leaves this flag set; without the reset the second case would pass its
        // check even if the command did nothing.
        g_exitRequested = false;
        _datastream payload = commandPayload(GCC_EXITGAME);
        command(payload);
        EXPECT_TRUE(g_exitRequested);
        EXPECT_EQ(g_gameState, c.stateAfter);
        EXPECT_EQ(g_endOfFrame, c.endOfFrame);
        EXPECT_EQ(steps(), c.steps);
    }
}

// A refused command has to leave exactly one warning and no other recorded step, which shows that
// it stopped before its first action.
TEST_F(BusCommandsTest, ShortPayloadsAndUnsafeNamesAreLoggedAndIgnored)
{
    struct Case {
        int32_t number;
        void (*fill)(_datastream&);
    };
    // The payloads fail in two ways. Some end early: no text, a second field left out, a length of
    // 200 with one character behind it, or 16 bits where the pause needs 32. Others are complete
    // but name a file outside the game's folders, through "..", an absolute path or a drive
    // letter, or in a subfolder of the savegames.
    const Case cases[] = {
        {GCC_STARTMAP, [](_datastream&) {}},
        {GCC_STARTMAP, [](_datastream& p) { p.writeText("m1"); }},
        {GCC_STARTMAP, [](_datastream& p) { p << int16_t(200) << 'x'; }},
        {GCC_STARTMAP, [](_datastream& p) { p.writeText("..\\..\\etc\\passwd"); p.writeText("x"); p << uint8_t(0); }},
        {GCC_STARTMAP, [](_datastream& p) { p.writeText("/tmp/m1"); p.writeText("x"); p << uint8_t(0); }},
        {GCC_LOADGAME, [](_datastream& p) { p.writeText("savegames\\s1.sg"); }},
        {GCC_LOADGAME, [](_datastream& p) { p.writeText("savegames\\..\\..\\x.sg"); p << uint8_t(0); }},
        {GCC_LOADGAME, [](_datastream& p) { p.writeText("savegames\\sub\\x.sg"); p << uint8_t(0); }},
        {GCC_SAVEGAME, [](_datastream& p) { p.writeText("C:\\x.sg"); p.writeText("d"); }},
        {GCC_SWITCHFS, [](_datastream& p) { p << uint8_t(0) << int32_t(800); }},
        {GCC_PAUSE, [](_datastream& p) { p << int16_t(1); }},
        {GCC_RESTARTMAP, [](_datastream&) {}},
        {GCC_RUNSCRIPTTEXT, [](_datastream& p) { p << int16_t(50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CapturedLog::clear();
        _datastream payload = commandPayload(c.number);
        c.fill(payload);
        command(payload);
        const std::vector<std::string> lines = steps();
        // ASSERT, not EXPECT: the next line reads lines[0], which an empty list does not have.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("[W] game-control command", 0), 0u) << lines[0];
        EXPECT_FALSE(g_endOfFrame);
    }
}

TEST_F(BusCommandsTest, TheWindowModeCommandTakesTheSizeOfTheModeRecord)
{
    // The record for window mode, which the command picks because its full-screen flag is 0.
    g_videoSettingsW.width = 640;
    g_videoSettingsW.height = 480;
    _datastream payload = commandPayload(GCC_SWITCHFS);
    // Full-screen flag, width, height and the switch flag, in the order the log line shows them.
    // The size asked for, 5000 x 300, differs from the record's 640 x 480, so the result tells
    // which of the two was used.
    payload << uint8_t(0) << int32_t(5000) << int32_t(300) << uint8_t(1);
    command(payload);
    EXPECT_EQ(steps(), std::vector<std::string>{"MC_MASTER: GCC_GFXENGINE_SWITCHFS fs:0 x:5000 y:300 swfs:1...\n"});
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_screenHeight, 480);
    // The fixture does not reset the video settings, so the test does.
    g_videoSettingsW = VideoSettings{};
}

TEST_F(BusCommandsTest, TheGraphicsInitCommandRecreatesTheMinimapForTheMap)
{
    // The map size is kept and put back at the end, because the fixture leaves it alone.
    const MapPixelSize saved = g_mapPixelSize;
    g_mapPixelSize.width = 4096;
    g_mapPixelSize.height = 2048;
    _datastream payload = commandPayload(GCC_GFXENGINE_INIT);
    for (const int32_t value : {0, 0, 640, 480, 0, 0, 1, 32})
        payload.writeLong(value);
    command(payload);
    EXPECT_EQ(steps(), (std::vector<std::string>{"MC_MASTER: GCC_GFXENGINE_INIT...\n"}));
    // 4096 x 2048 at 1/32 and at 1/128.
    ASSERT_NE(g_gfxEngine.minimapCells1(), nullptr);
    EXPECT_EQ(g_gfxEngine.minimapCells1()->getWidth(), 128);
    EXPECT_EQ(g_gfxEngine.minimapCells1()->getHeight(), 64);
    EXPECT_EQ(g_gfxEngine.minimapCells2()->getWidth(), 32);
    EXPECT_EQ(g_gfxEngine.minimapCells2()->getHeight(), 16);
    g_mapPixelSize = saved;
}

TEST_F(BusCommandsTest, TheWindowModeCommandRequeuesTheGroundAtTheViewPosition)
{
    g_videoSettingsW.width = 640;
    g_videoSettingsW.height = 480;
    // A position away from 0, 0, so that the origin checked below can only come from the command.
    g_viewX = 70;
    g_viewY = 33;
    groundTex_reset();
    _datastream payload = commandPayload(GCC_SWITCHFS);
    payload << uint8_t(0) << int32_t(640) << int32_t(480) << uint8_t(1);
    command(payload);
    // The ground grid's origin moves to the view, so every cell is composed again there.
    EXPECT_EQ(g_gfxEngine.groundGrid().originX(), 70);
    EXPECT_EQ(g_gfxEngine.groundGrid().originY(), 33);
    // The grid was composed for the test's view; it is reset before the view itself goes back to
    // 0, 0.
    groundTex_reset();
    g_viewX = 0;
    g_viewY = 0;
    g_videoSettingsW = VideoSettings{};
}

TEST_F(BusCommandsTest, SpeedAndScriptBudgetTakeTheirFloats)
{
    _datastream speed = commandPayload(GCC_SETSPEED);
    // 3.5 has an exact binary form, so the float can be compared with EXPECT_EQ; the same goes for
    // 256 and 12.5 below.
    speed << 3.5f;
    command(speed);
    EXPECT_EQ(g_speedFactor, 3.5f);
    // A factor that is no number is refused; one out of range is clamped.
    _datastream notANumber = commandPayload(GCC_SETSPEED);
    // A NaN answers false to every comparison, so a range check by comparisons alone can let it
    // through. The factor set before, 3.5, must stay.
    notANumber << std::numeric_limits<float>::quiet_NaN();
    command(notANumber);
    EXPECT_EQ(g_speedFactor, 3.5f);
    _datastream huge = commandPayload(GCC_SETSPEED);
    // One million is above the upper limit, and the factor becomes that limit, 256, instead of
    // keeping its old value.
    huge << 1e6f;
    command(huge);
    EXPECT_EQ(g_speedFactor, 256.0f);
    _datastream budget = commandPayload(GCC_SETMAXEXECUTIONTIME);
    budget << 12.5f;
    command(budget);
    EXPECT_EQ(shellScripts().game.engine().timeBudgetMs, 12.5f);
}

TEST_F(BusCommandsTest, EventCodesPlayTheirSounds)
{
    // Pairs of an event code and the sound it plays. Sound 0 means that silence is expected: for
    // the unused code 3, for 0 and for a negative code, which must not be taken as an index.
    const struct {
        int16_t code;
        int32_t sound;
    } cases[] = {{1, 1273}, {4, 1273}, {2, 1272}, {10, 1274}, {11, 1274}, {100, 911}, {3, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CapturedLog::clear();
        // Two bytes, just the 16-bit code: this channel's payload has no command number in front.
        _datastream payload(2);
        payload << c.code;
        payload.rewind();
        OnEventSound(kChannelEventSound, payload, nullptr);
        const std::vector<std::string> lines = steps();
        if (c.sound == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "CSoundEngine::play " + std::to_string(c.sound) + "\n");
        }
    }
}

namespace {

// An item database whose settings row 524 holds the voice interval in column 569.
void loadVoiceInterval(int32_t ms)
{
    CItemDbWriter writer;
    // 570 names give the columns 0 to 569, the last of which holds the interval.
    writer.propertyNames.assign(570, "p");
    const int16_t none = writer.addClass({});
    const int16_t voice = writer.addClass({569});
    // Rows are numbered in the order they are added: these 524 fillers take 0 to 523, so that the
    // next one, "voices", becomes row 524.
    for (int i = 0; i < 524; ++i)
        writer.addItem("row", none, {});
    writer.addItem("voices", voice, {CIdbWriterCell::makeLong(ms)});
    const std::vector<uint8_t> bytes = writer.build();
    // ASSERT_TRUE can stand here because the function returns void; a failure leaves this helper,
    // not the test that called it.
    ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
}

}  // namespace

TEST_F(BusCommandsTest, TheVoiceFilterLetsKindsPassByTheirIntervalAndDropsOtherParties)
{
    loadVoiceInterval(2000);

    _message& bus = _message::getInstance();
    // Kind, party and a third value, 12 bytes in all. The 77 has no part in the filter's choice;
    // it is there to be found again in the message passed on.
    auto voiceMessage = [](int32_t kind, int32_t party) {
        _datastream payload(12);
        payload << kind << party << int32_t(77);
        payload.rewind();
        OnVoiceMessage(kChannelVoice, payload, nullptr);
    };
    setLocalParty(2);
    voiceMessage(2, 2);
    voiceMessage(2, 2);  // within the interval
    voiceMessage(3, 2);  // another kind has its own stopwatch
    voiceMessage(6, 2);
    voiceMessage(6, 2);
    voiceMessage(7, 2);
    voiceMessage(2, 5);  // another party
    voiceMessage(7, 4);
    // All eight calls happen at the same fake time, so no interval runs out between them; five
    // messages get through.
    EXPECT_EQ(bus.queuedCount(kChannelUnitVoice), 5);
    // Exactly the 2000 ms loaded above: a message that comes just when the interval is over
    // already passes.
    setFakeMs(1000000 + 2000);
    voiceMessage(2, 2);
    EXPECT_EQ(bus.queuedCount(kChannelUnitVoice), 6);

    // The queued payloads are passed on unchanged.
    _datastream first(12);
    first << int32_t(2) << int32_t(2) << int32_t(77);
    // Takes out the queued messages whose 12 bytes equal these. Two of the six do, the first of
    // kind 2 and the one after the interval, which leaves four; a changed payload would not be
    // found.
    bus.unpostAll(first.getData(), 12);
    EXPECT_EQ(bus.queuedCount(kChannelUnitVoice), 4);
    g_itemDb.clear();
}

TEST_F(BusCommandsTest, UnitVoicesWaitThirtySecondsAndStayQuietWhenMuted)
{
    // The payload names the party; the voice is its race's message.
    g_soundCalls.partyRace = [](int32_t party) { return party == 2 ? 3 : 0; };
    auto unitVoice = [] {
        _datastream payload(8);
        payload << int32_t(1) << int32_t(2);
        payload.rewind();
        OnUnitVoice(kChannelUnitVoice, payload, nullptr);
    };
    // The last voice was just now, so the first call below comes 0 ms later and is dropped.
    g_soundCalls.lastUnitVoiceMs = uint32_t(GetTimeMs());
    unitVoice();
    setFakeMs(1000000 + 30000);
    // The wait is over, but the voice is muted. This call must not restart the wait either: the
    // next one, at the same fake time, is the one that plays. The fourth call then comes 0 ms
    // after it and is dropped again, which leaves a single line.
    g_soundCalls.unitVoicesMuted = true;
    unitVoice();
    g_soundCalls.unitVoicesMuted = false;
    unitVoice();
    unitVoice();
    EXPECT_EQ(steps(), std::vector<std::string>{"playUnitVoice 1 3\n"});
    // The fixture does not reset this function, and other tests would get this one's races.
    g_soundCalls.partyRace = nullptr;
}

TEST_F(BusCommandsTest, AConstructionNoticePlaysItsPartysMessage)
{
    // A finished building of the local party is a game event of type 2: its voice notice passes the
    // filter and plays message 6 of the party's race; another party's event says nothing here.
    loadVoiceInterval(2000);
    g_soundCalls.partyRace = [](int32_t party) { return party == 2 ? 3 : 1; };
    setLocalParty(2);
    _message& bus = _message::getInstance();
    // Here the messages take the way through the bus, so both listeners have to be registered: the
    // event posts a voice message, and the filter posts a unit voice.
    bus.addListener(kChannelVoice, OnVoiceMessage);
    bus.addListener(kChannelUnitVoice, OnUnitVoice);
    addGameEvent(kGameEventConstructionDone, 0, 3, 100, 100);
    addGameEvent(kGameEventConstructionDone, 0, 2, 200, 200);
    // The order matters: the filter running on the voice channel fills the unit voice channel,
    // which would still be empty if it were dispatched first.
    bus.dispatchAll(kChannelVoice);
    bus.dispatchAll(kChannelUnitVoice);
    bus.removeListener(kChannelVoice, OnVoiceMessage, nullptr);
    bus.removeListener(kChannelUnitVoice, OnUnitVoice, nullptr);

    EXPECT_EQ(steps(), std::vector<std::string>{"playUnitVoice 6 3\n"});
    // Of the two events added, one is recorded, that of the local party.
    EXPECT_EQ(gameEvents().count(), 1);
    gameEvents().clear();
    g_soundCalls.partyRace = nullptr;
    g_itemDb.clear();
}

TEST_F(BusCommandsTest, ServiceNoticesAreCheckedBeforeTheyAreRead)
{
    CUSHChatClient chat;
    g_chatClients[0] = &chat;
    std::strcpy(g_masterServer, "10.1.2.3:27960");
    // Builds a notice as it comes from the network: 4 bytes, sender, port, key and code, 13 bytes
    // in all, then the text if there is one. With cut set the last 3 bytes are left off, so the
    // text is shorter than it claims. The key decides which of the two listeners gets it.
    auto notice = [](uint32_t sender, uint16_t port, uint8_t key, uint16_t code, const std::string& text, bool cut) {
        _datastream payload(512);
        payload << int32_t(0) << sender << port << key << code;
        if (!text.empty() || cut)
            payload.writeText(text.c_str());
        std::vector<uint8_t> bytes(payload.getData(), payload.getData() + payload.getSize() - (cut ? 3 : 0));
        _datastream received(bytes.data(), int32_t(bytes.size()));
        return key == kServiceNoticeKey ? OnServiceNotice1(100, received, nullptr)
                                        : OnServiceNotice240(100, received, nullptr);
    };
    // The address in g_masterServer as one number, its first part in the highest byte.
    const uint32_t master = 0x0A010203;
    notice(master, 27960, kMasterNoticeKey, kNoticeText, "Server [b]restart; soon 100%", false);
    // The notice is shown inside markup, so its own special characters are replaced: "[" becomes
    // "(" and ";" becomes ",". The percent sign stays as it is, and the two semicolons at the end
    // belong to the markup.
    EXPECT_EQ(chat.text,
              "[f:1][c:FF0000FF]([/c][c:FF8800FF]![/c][c:FF0000FF])[/c][/f] Server (b]restart, soon 100%;;");

    chat.text.clear();
    notice(0x0A010204, 27960, kMasterNoticeKey, kNoticeText, "not from the master", false);
    notice(master, 27961, kMasterNoticeKey, kNoticeText, "wrong port", false);
    notice(master, 27960, kMasterNoticeKey, kNoticeText, "cut short", true);
    EXPECT_EQ(chat.text, "");

    notice(master, 27960, kMasterNoticeKey, kNoticeText, std::string(400, 'x'), false);
    // Of the 400 characters 256 are kept; the 2 taken off are the placeholder in the markup that
    // the text replaces.
    EXPECT_EQ(chat.text.size(), std::strlen(kNoticeMarkup) - 2 + 256);

    // Too short for the code: dropped with a line.
    CapturedLog::clear();
    // 4 + 4 + 2 + 1 = 11 bytes, while the code would end at byte 13.
    _datastream stub(12);
    stub << int32_t(0) << int32_t(0) << int16_t(0) << uint8_t(1);
    _datastream tiny(stub.getData(), stub.getSize());
    OnServiceNotice1(100, tiny, nullptr);
    EXPECT_EQ(steps().size(), 1u);

    // 0xE800 asks for the notification sound.
    _message& bus = _message::getInstance();
    // The count before is kept, so that the checks see what these notices add and not what is
    // already queued.
    const int32_t before = bus.queuedCount(kChannelEventSound);
    notice(master, 27960, kServiceNoticeKey, kNoticeSound, "", false);
    EXPECT_EQ(bus.queuedCount(kChannelEventSound), before);  // numbered code without its 4 bytes
    _datastream numbered(64);
    numbered << int32_t(0) << master << uint16_t(27960) << kServiceNoticeKey << kNoticeSound << int32_t(9);
    _datastream received(numbered.getData(), numbered.getSize());
    OnServiceNotice1(100, received, nullptr);
    EXPECT_EQ(bus.queuedCount(kChannelEventSound), before + 1);
    // With the fixture not touching the address, it is emptied here for the other tests.
    g_masterServer[0] = '\0';
}

TEST_F(BusCommandsTest, KeyCommandsOfTheMenuTheViewAndTheDeveloperLevel)
{
    // Quick save while a long sequence runs only skips the sequence.
    g_longSequenceMarker = "sequence 4";
    RunKeyCommand(651);
    EXPECT_TRUE(steps().empty());
    g_longSequenceMarker = "0";
    RunKeyCommand(651);
    RunKeyCommand(652);
    RunKeyCommand(653);
    EXPECT_EQ(steps(), (std::vector<std::string>{"(script) menu_onQuickSave()\n", "(script) menu_onQuickLoad()\n",
                                                 "(script) menu_onEsc()\n"}));

    // No game events and no groups: nothing happens (no division by zero).
    CapturedLog::clear();
    RunKeyCommand(607);
    RunKeyCommand(683);
    EXPECT_TRUE(steps().empty());

    // Scrolling stays inside the map.
    g_mapPixelSize = {2000, 1000};
    g_screenWidth = 800;
    g_screenHeight = 600;
    // The view may go up to 2000 - 800 = 1200 and 1000 - 600 = 400, and a key moves it by 32. From
    // 10 and 390 the first two keys would reach -22 and 422 and stop at 0 and 400; the other two
    // then move it back to 32 and 368.
    g_viewX = 10;
    g_viewY = 390;
    RunKeyCommand(4098);
    RunKeyCommand(4097);
    EXPECT_EQ(g_viewX, 0);
    EXPECT_EQ(g_viewY, 400);
    RunKeyCommand(4099);
    RunKeyCommand(4096);
    EXPECT_EQ(g_viewX, 32);
    EXPECT_EQ(g_viewY, 368);
    g_mapPixelSize = {};

    // 32767 ten times shows the debugger view.
    for (int i = 0; i < 9; ++i)
        RunKeyCommand(32767);
    // Nine presses are not enough. SetUp reset the key state, so the tenth press is the next one.
    EXPECT_FALSE(g_debuggerView);
    RunKeyCommand(32767);
    EXPECT_TRUE(g_debuggerView);

    // 32766 counts only with version type 2, up to 10.
    g_devLevel = 0;
    // Hidden again by hand, so that the other key's effect on it can be seen.
    g_debuggerView = false;
    for (int i = 0; i < 12; ++i)
        RunKeyCommand(32766);
    // Version type 1 from SetUp: twelve presses, more than the ten needed, leave the level at 0.
    EXPECT_EQ(g_devLevel, 0);
    g_versionType = 2;
    for (int i = 0; i < 9; ++i)
        RunKeyCommand(32766);
    // The view appears with the tenth press, not before; the eleventh changes nothing more, as the
    // level stops at 10.
    EXPECT_FALSE(g_debuggerView);
    RunKeyCommand(32766);
    RunKeyCommand(32766);
    EXPECT_EQ(g_devLevel, 10);
    EXPECT_TRUE(g_debuggerView);
}

TEST_F(BusCommandsTest, KeyCommandsArriveThroughTheBus)
{
    RegisterBusListeners();
    _message& bus = _message::getInstance();
    bus.postValues(kChannelKeyCommand, 608, 0);
    bus.postValues(kChannelKeyCommand, 631, 0);
    bus.dispatchAll(kChannelKeyCommand);
    EXPECT_TRUE(g_miniMapVisible);
    // The chat key opens the chat line for everybody, and on the open line sends and closes it.
    EXPECT_EQ(g_chatMode, kChatToAll);
    bus.postValues(kChannelKeyCommand, 631, 0);
    bus.dispatchAll(kChannelKeyCommand);
    EXPECT_EQ(g_chatMode, kChatClosed);
    EXPECT_EQ(steps(), (std::vector<std::string>{"CSoundEngine::play 1272\n"}));
    // The bus outlives the test, so each listener is taken off again, or later tests would have
    // their messages handled too. A listener added to RegisterBusListeners needs its line here.
    bus.removeListener(kChannelProgress, OnProgressText, nullptr);
    bus.removeListener(kChannelGameControl, OnGameControlCommand, nullptr);
    bus.removeListener(kChannelLog, OnLogText, nullptr);
    bus.removeListener(kChannelLog2, OnLogText, nullptr);
    bus.removeListener(kChannelEventSound, OnEventSound, nullptr);
    bus.removeListener(kChannelVoice, OnVoiceMessage, nullptr);
    bus.removeListener(kChannelUnitVoice, OnUnitVoice, nullptr);
    bus.removeListener(kChannelKeyCommand, OnKeyCommand, nullptr);
    bus.removeListener(kChannelNetworkPacket, OnServiceNotice1, nullptr);
    bus.removeListener(kChannelNetworkPacket, OnServiceNotice240, nullptr);
}

namespace {

// Script text in the menu script's context, with the sample folder's menu script running.
class MenuScriptTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellScripts().resetAll();
        AddStartupIncludeFolders();
    }
    // Runs before m_folder is destroyed, so the scripts are gone before their folder.
    void TearDown() override { shellScripts().resetAll(); }

    // Takes a plain function pointer, so a lambda passed here can not capture anything. The
    // function must not capture the standard output itself: googletest allows one capture at a
    // time.
    static std::string printed(void (*run)())
    {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    zq::test::GameFolder m_folder{true};
};

}  // namespace

TEST_F(MenuScriptTextTest, TextRunsOnlyBesideARunningMenuScriptAndIsNeverAFormat)
{
    // No menu script runs yet, so the text is dropped without output.
    EXPECT_EQ(printed([] { RunScriptText("print(\"early\\n\");"); }), "");
    ASSERT_TRUE(InitMenuScript(true));
    testing::internal::CaptureStdout();
    // The first slice starts the script's main thread, beside which RunScriptText runs its text.
    // What the script prints on its start is captured and thrown away, to keep it out of the
    // outputs compared below.
    shellScripts().menu.engine().process(10);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(shellScripts().menu.engine().runningThread, nullptr);

    EXPECT_EQ(printed([] { RunScriptText("menu_setLoadProgress(3);"); }), "menu: load progress 3 \n");
    // Used as a printf format, "%s" and "%n" would read arguments that are not there; they have to
    // come out as written.
    EXPECT_EQ(printed([] { RunScriptText("print(\"100%s%n\\n\");"); }), "100%s%n\n");
    // Command 60 runs its text the same way; a text that does not compile only logs.
    const std::string commands = printed([] {
                  _datastream payload(64);
                  payload << int32_t(GCC_RUNSCRIPTTEXT);
                  payload.writeText("menu_gotoMenuEntry(4);");
                  payload.rewind();
                  OnGameControlCommand(kChannelGameControl, payload, nullptr);
                  // The closing bracket is left out, so the text fails to compile; the error must
                  // not keep the first command's output from appearing.
                  _datastream broken(64);
                  broken << int32_t(GCC_RUNSCRIPTTEXT);
                  broken.writeText("menu_gotoMenuEntry(");
                  broken.rewind();
                  OnGameControlCommand(kChannelGameControl, broken, nullptr);
              });
    // The compile error goes to the log, which writes to standard output here.
    EXPECT_EQ(commands.rfind("menu: menu_gotoMenuEntry 4 \n", 0), 0u) << commands;
    EXPECT_NE(commands.find("<direct>(1): Error in parameter"), std::string::npos) << commands;
}

// While a level runs, command 60 runs its text below the level's game script, whose variables and
// functions it reaches; in the menu the same text does not compile and only logs.
TEST_F(MenuScriptTextTest, WhileALevelRunsCommand60RunsInTheGameScript)
{
    ASSERT_TRUE(InitMenuScript(true));
    // The level is found by its name, t60: its ini file names the script to run.
    m_folder.write("Levels/t60.ini", "[General]\nscript=Levels\\t60.script\n");
    m_folder.write("Levels/t60.script", "int levelSeconds;\nfunction main()\n{\n    while (1) {\n        thread::sleep(1000);\n    }\n}\n");
    testing::internal::CaptureStdout();
    shellScripts().menu.engine().process(10);
    const bool gameScript = InitGameScript("t60");
    // The level script's global is declared once its first line has run: a slice of wall-clock
    // time may end before that on a loaded machine.
    const bool settled = gameScript && zq::test::processUntilSettled(shellScripts().game.engine());
    // The capture ends before the first ASSERT, which could otherwise leave the test with the
    // output still captured; the text then explains a failure.
    const std::string started = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(gameScript) << started;
    ASSERT_TRUE(settled) << started;
    const auto command60 = [] {
        _datastream payload(64);
        payload << int32_t(GCC_RUNSCRIPTTEXT);
        payload.writeText("print(\"level seconds \", levelSeconds, \"\\n\");");
        payload.rewind();
        OnGameControlCommand(kChannelGameControl, payload, nullptr);
    };
    // The path of the current level tells command 60 that a level runs. It is set by hand, as no
    // level is really loaded, and cleared before the second half, which asks for the menu.
    g_currentLevelPath = "t60";
    const std::string inLevel = printed(command60);
    g_currentLevelPath.clear();
    // The 0 is the script's own global, declared without a value and not changed by its main
    // function, which only sleeps.
    EXPECT_EQ(inLevel, "level seconds 0 \n");
    const std::string inMenu = printed(command60);
    // The output need not be empty here, since the compile error is logged to the standard output;
    // it just must not hold the line the level's script would give.
    EXPECT_EQ(inMenu.find("level seconds"), std::string::npos) << inMenu;
}
