// The game-control script functions: game::exit posts command 20 and stops the thread that called
// it while the script's other threads run on; game::stopMap posts command 3, fades the game's
// sounds out and stops its caller.
#include <gtest/gtest.h>

#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/fakeshell.h"
#include "hud/screenfader.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {
namespace {

// Filled side by side by the listener, but takeCommands empties just the commands. The payloads
// pile up from SetUp on, so their index counts from the start of the test.
std::vector<int32_t> g_commands;
std::vector<std::vector<uint8_t>> g_payloads;

int32_t recordCommand(int32_t, _datastream& payload, void*)
{
    // The whole payload is copied, command word included, so a test that reads it back has to skip
    // one long before the arguments.
    g_payloads.emplace_back(payload.getData(), payload.getData() + payload.getSize());
    g_commands.push_back(payload.readLong());
    return 0;
}

// Records the game-control commands posted while it lives (the bus is the program's one bus).
class GameControlFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Flushes messages left by earlier tests while this listener is not yet registered.
        _message::getInstance().dispatchAll(kGameControlChannel);
        _message::getInstance().addListener(kGameControlChannel, recordCommand);
        g_commands.clear();
        g_payloads.clear();
        scriptRecord().clear();
        // Puts the network buffers back to empty, which the tests recognise by a length of exactly
        // one header.
        netmsgReset();
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(kGameControlChannel, recordCommand, nullptr);
        g_commands.clear();
        // The session is shared by the whole program, and several tests make it a host; a later
        // test must not start as one.
        netmsgLayer().session().host = false;
        netmsgReset();
    }

    // Delivers the waiting messages and returns the commands among them by value. A second call
    // therefore shows just what was posted since the first, which is how a test proves that a
    // command was posted once.
    std::vector<int32_t> takeCommands()
    {
        g_commands.clear();
        _message::getInstance().dispatchAll(kGameControlChannel);
        return g_commands;
    }
};

TEST_F(GameControlFunctions, ExitPostsCommandTwentyAndTheCallerRunsNoFurther)
{
    // Run to its end as the console and "-rf:" run a text: the run returns with the caller stopped.
    CScriptIG script;
    // The line that calls game::exit still finishes: its result 1 is recorded, and the thread
    // stops before the next statement, so 2 never appears.
    ASSERT_TRUE(runScriptText(script, "record(1); record(game::exit()); record(2);")) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kExitGameCommand});
    // Further passes give the stopped thread the chance to resume, which a single look after the
    // run would not reveal.
    for (int pass = 0; pass < 5; ++pass)
        script.process(100);
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1})) << "the caller stays stopped";
    EXPECT_TRUE(takeCommands().empty()) << "posted once";
}

TEST_F(GameControlFunctions, StopMapPostsCommandThreeFadesTheSoundsAndTheCallerRunsNoFurther)
{
    // Stopping the map reaches the sounds through the game shell, so a fake one is installed to
    // count the fade-outs.
    test::FakeShell shell;
    installGameShell(&shell);
    CScriptIG script;
    const bool ran = runScriptText(script, "record(1); record(game::stopMap()); record(2);");
    // The shell is a local variable, so it is taken out before the ASSERT, which may leave the
    // function early and leave a dangling pointer behind.
    installGameShell(nullptr);
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kStopSessionCommand});
    EXPECT_EQ(shell.soundFadeOuts, 1);
    for (int pass = 0; pass < 5; ++pass)
        script.process(100);
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1})) << "the caller stays stopped";
}

TEST_F(GameControlFunctions, ExitStopsOnlyTheCallingThread)
{
    CScriptIG script;
    // This test compiles and starts the script itself instead of using runScriptText, so it has to
    // add the record command by hand.
    addRecordCommand(script);
    // The first thread creates the counter, sleeps and then exits. The counter records 1, 2, 3 and
    // so on, so the -1 after game::exit serves as a marker no other line can produce.
    script.addCodePart("<direct>",
                       "int n;\n"
                       "prototype counter();\n"
                       "thread::create(@counter(), \"counter\");\n"
                       "thread::sleep(10);\n"
                       "game::exit();\n"
                       "record(-1);\n"
                       "function counter() { while (1) { n = n + 1; record(n); thread::sleep(10); } }\n");
    ASSERT_TRUE(script.compile()) << script.getError();
    // Started and not run to its end: the counter loops forever, so the test hands out time
    // through process.
    ASSERT_TRUE(script.start(nullptr));
    // Passes until the other thread has counted to 5 (each pass's time slice may be short on a
    // busy machine).
    for (int pass = 0; pass < 1000 && scriptRecord().ints.size() < 5; ++pass)
        script.process(20);
    // Just one command is expected, although the script's other thread ran on after it was posted.
    EXPECT_EQ(takeCommands(), std::vector<int32_t>{kExitGameCommand});
    ASSERT_GE(scriptRecord().ints.size(), 5u) << "the other thread ran on";
    for (const int32_t value : scriptRecord().ints)
        EXPECT_GT(value, 0) << "the line after game::exit never ran";
}

TEST_F(GameControlFunctions, StartMapPostsTheSameCommandWithOrWithoutTheThirdArgument)
{
    // The four backslashes in the C++ literal reach the script as two, which is an escaped
    // backslash inside the script's own string.
    for (const char* call : {"game::startMap(\"Levels\\\\skirmish1.ini\", \"Skirmish Valley\");",
                             "game::startMap(\"Levels\\\\skirmish1.ini\", \"Skirmish Valley\", 1);"}) {
        // A new script for each form, since the thread that made the first call has stopped.
        CScriptIG script;
        const std::string text = std::string("record(1); ") + call + " record(2);";
        ASSERT_TRUE(runScriptText(script, text.c_str())) << script.getError();
    }
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1})) << "each caller stops after the call";
    EXPECT_EQ(takeCommands(), (std::vector<int32_t>{kStartMapCommand, kStartMapCommand}));
    ASSERT_EQ(g_payloads.size(), 2u);
    // Comparing the raw bytes shows that the third argument, 1, leaves no trace in the message,
    // whose last byte is 0 in both forms.
    EXPECT_EQ(g_payloads[0], g_payloads[1]);
    EXPECT_EQ(g_payloads[0].back(), 0) << "the sub-mission byte";
}

TEST_F(GameControlFunctions, PauseAndSpeedTakeEffectOnlyWhenTheBusDeliversThem)
{
    CScriptIG script;
    // Both calls merely queue a message. The listener has seen nothing yet, and the dispatch below
    // delivers the two in the order they were posted.
    ASSERT_TRUE(runScriptText(script, "game::pause(1); game::setSpeed(2.5);")) << script.getError();
    EXPECT_TRUE(g_commands.empty()) << "nothing delivered before the dispatch";
    EXPECT_EQ(takeCommands(), (std::vector<int32_t>{kPauseCommand, kSetSpeedCommand}));
    // The stream is laid over the kept bytes; the first read passes the command word, so the
    // second gives the argument.
    _datastream pause(g_payloads[0].data(), int32_t(g_payloads[0].size()));
    pause.readLong();
    EXPECT_EQ(pause.readLong(), 1);
    _datastream speed(g_payloads[1].data(), int32_t(g_payloads[1].size()));
    speed.readLong();
    // The speed travels as a float, so 2.5 arrives with its fraction.
    EXPECT_FLOAT_EQ(speed.readFloat(), 2.5f);
}

TEST_F(GameControlFunctions, FadesSetTheFaderAndAHostTellsItsClients)
{
    CScriptIG script;
    // Black takes effect at once and reports no fade under way, so 0 is recorded; the fade-in that
    // follows is running, so 1 is.
    ASSERT_TRUE(runScriptText(script,
                              "game::screenBlack(); record(game::screenFading());"
                              "game::screenFadein(); record(game::screenFading());"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(g_screenFader.lTargetColor, 0x00000000u);
    EXPECT_EQ(g_screenFader.m_fadeTicker.period, 2000);
    // A length of one header means the buffer holds no record, even though three of the script's
    // calls have changed or read the fader.
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, kNetMsgHeaderSize) << "not a host: nothing recorded";

    netmsgLayer().session().host = true;
    ASSERT_TRUE(runScriptText(script, "game::screenFadeTo(0x80FF2010, 3);")) << script.getError();
    // The period is half the argument in whole numbers, 3 / 2 = 1, while the message further down
    // still carries the full 3.
    EXPECT_EQ(g_screenFader.m_fadeTicker.period, 1) << "half the ticks";
    EXPECT_EQ(g_screenFader.lTargetColor, 0x80FF2010u);
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    NetMsg<NETMSG_SCREENCMD> sent;
    // Records start after the buffer's header, so both the pointer and the length are moved on by
    // its size.
    ASSERT_TRUE(netmsgRead(buffer.bytes.data() + kNetMsgHeaderSize, buffer.length - kNetMsgHeaderSize, sent));
    EXPECT_EQ(sent.command, 3);
    // The script's colour has alpha first, 80 FF 20 10; in the message alpha goes last, FF 20 10
    // 80.
    EXPECT_EQ(uint32_t(sent.colour), 0xFF201080u) << "RRGGBBAA";
    EXPECT_EQ(sent.ms, 3);
    EXPECT_EQ(ScreenFaderColorFromRgba(uint32_t(sent.colour)), 0x80FF2010u) << "the client's conversion gives it back";
}

TEST_F(GameControlFunctions, ForceGuiOnAHostRecordsUnlessAskedNotTo)
{
    test::FakeShell shell;
    installGameShell(&shell);
    netmsgLayer().session().host = true;
    CScriptIG script;
    // The second argument 0 changes the host's own interface but keeps the call out of the network
    // buffer. The later call without it does record.
    const bool ran = runScriptText(script, "game::forceGUI(1, 0);");
    EXPECT_TRUE(shell.forcedInterface);
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, kNetMsgHeaderSize) << "nothing recorded";
    const bool ranAgain = runScriptText(script, "game::forceGUI(0);");
    installGameShell(nullptr);
    ASSERT_TRUE(ran && ranAgain) << script.getError();
    EXPECT_FALSE(shell.forcedInterface);
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    NetMsg<NETMSG_FORCEINTERFACE> sent;
    // The read starts at the first record, and finding flag 0 there confirms that the earlier call
    // with 1 left nothing ahead of it.
    ASSERT_TRUE(netmsgRead(buffer.bytes.data() + kNetMsgHeaderSize, buffer.length - kNetMsgHeaderSize, sent));
    EXPECT_EQ(sent.flag, 0);
}

// Answers with something other than 0, so a delivered message can be told from a refused one.
int32_t answerSeven(int32_t, _datastream&, void*)
{
    return 7;
}

TEST_F(GameControlFunctions, ScriptsUseChannelsZeroTo1023ButTheNetworkPacketChannel)
{
    // Channel 100 gets a listener as well, so the 0 it answers comes from the refusal and not from
    // a lack of listeners.
    const int16_t channels[] = {5, 100, 1023};
    for (const int16_t channel : channels)
        _message::getInstance().addListener(channel, answerSeven);
    CScriptIG script;
    // 1024 and -1 lie just outside the range on either side, and 1023 is the last channel that
    // works. A refused send answers 0 without stopping the script.
    ASSERT_TRUE(runScriptText(script,
                              "record(msg::send(5, 1)); record(msg::send(100, 1)); record(msg::send(1024, 1));"
                              "record(msg::send(-1, 1)); record(msg::send(1023, 1));"
                              "msg::post(100, 1); msg::post(5, 1);"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{7, 0, 0, 0, 7})) << "refused calls write 0";
    EXPECT_FALSE(_message::getInstance().dispatchOne(100)) << "nothing posted where datagrams arrive";
    // The same kind of post on channel 5 does arrive, so the empty channel 100 is not explained by
    // posting having failed altogether.
    EXPECT_TRUE(_message::getInstance().dispatchOne(5));
    for (const int16_t channel : channels)
        _message::getInstance().removeListener(channel, answerSeven, nullptr);
}

TEST_F(GameControlFunctions, PartiesOutsideZeroToEightChangeNothing)
{
    CScriptIG script;
    // Set to 0 beforehand, so the 1 found afterwards must come from controlParty(8), the highest
    // party accepted. It is put back at the end because the parties are shared.
    g_parties[8].bControlled = 0;
    ASSERT_TRUE(runScriptText(script,
                              "record(game::controlParty(9)); record(game::controlParty(-1));"
                              "record(game::controlParty(8)); record(game::addPartyResource(9, 1, 1, 1, 1));"
                              "record(con_print());"))
        << script.getError();
    // Parties 9 and -1 are refused with 0 and the script runs on; con_print without arguments
    // gives 0 too.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 0, 1, 0, 0}));
    EXPECT_EQ(g_parties[8].bControlled, 1);
    g_parties[8].bControlled = 0;
}

TEST_F(GameControlFunctions, InitEndTellsTheClientsAndEndsTheLevelInitialisation)
{
    test::FakeShell shell;
    installGameShell(&shell);
    netmsgLayer().session().host = true;
    CScriptIG script;
    const bool ran = runScriptText(script, "record(game::initend()); record(_game::getVersion());");
    installGameShell(nullptr);
    ASSERT_TRUE(ran) << script.getError();
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1098}));
    EXPECT_FALSE(shell.levelInitialising);
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Scheduled);
    NetMsg<NETMSG_INITEND> sent;
    // The successful read is the whole check: it shows that the host recorded this message for its
    // clients.
    EXPECT_TRUE(netmsgRead(buffer.bytes.data() + kNetMsgHeaderSize, buffer.length - kNetMsgHeaderSize, sent));
}

}  // namespace
}  // namespace zq
