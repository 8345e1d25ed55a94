// The staging script functions: the camera and cinema-bar calls and what a host tells its peers,
// the dialog-window slots, sounds without an object, the game log, the game dialog and the chat.
#include <gtest/gtest.h>

#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "commands/tests/fakeshell.h"
#include "scriptif/tests/fakestagingshell.h"
#include "gui/textwindows/dialogwindows.h"
#include "hud/chatlinewindow.h"
#include "hud/gametc.h"
#include "hud/hudlogs.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {
namespace {

class StagingFunctions : public ::testing::Test {
protected:
    // The logs, the dialog, the windows and the message layer are globals shared by the tests, so
    // each test starts by putting them into a known state.
    void SetUp() override
    {
        installGameShell(&shell);
        installStagingShell(&staging);
        scriptRecord().clear();
        netmsgLayer().session().host = false;
        netmsgLayer().session().client = false;
        g_gameLog.clear();
        g_gameLogPersistent.clear();
        g_gameDialog.clear();
        // With no icon set, the first setIcon(3) of a test is a real change and only a second one
        // finds the icon already current.
        g_gameDialog.sIcon = -1;
        g_mapProgress.clear();
        CloseGameDialogWindows();
        test::CapturedLog::clear();
        // Hooked up only after the captured text has been emptied, so a test reads its own log
        // lines only.
        setLogOutputHook(test::CapturedLog::hook);
    }
    // Removes the hook and both fake shells before the fixture's members go, since the installed
    // pointers would otherwise outlive them.
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        installGameShell(nullptr);
        installStagingShell(nullptr);
        netmsgLayer().session().host = false;
        CloseGameDialogWindows();
        g_gameTC.clear();
        // The chat test changes the period to 4000, so the default is put back for whatever runs
        // next.
        g_gameTC.lLinePeriodMs = CGameTC::kDefaultLinePeriodMs;
    }

    bool run(const std::string& text)
    {
        // Each call gets a new script engine, so script variables do not carry over to the next
        // call. The recorded values do, until the next SetUp.
        CScriptIG script;
        const bool ran = runScriptText(script, text.c_str());
        error = script.getError() ? script.getError() : "";
        return ran;
    }

    // The opcodes and first values of the messages the text makes a host write.
    std::vector<uint8_t> hostWrites(const std::string& text)
    {
        // The host flag is on only while the text runs, so the rest of the test is not a host. The
        // result is every byte added since the start, and it is empty when nothing was sent.
        netmsgLayer().session().host = true;
        const int32_t from = netmsgLayer().buffer(NetStream::Scheduled).length;
        // An EXPECT is used because the ASSERT macros can only return from a function without a
        // result.
        EXPECT_TRUE(run(text)) << error;
        netmsgLayer().session().host = false;
        const NetMsgWriteBuffer& b = netmsgLayer().buffer(NetStream::Scheduled);
        return {b.bytes.begin() + from, b.bytes.begin() + b.length};
    }

    test::FakeShell shell;
    test::FakeStagingShell staging;
    std::string error;
};

// Builds an expected message from 16-bit values, low byte first: 500 is 0x01F4 and becomes F4 01.
// Higher bits are dropped, so a 32-bit value has to be passed as two halves.
std::vector<uint8_t> le16(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out;
    for (const int32_t v : values) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

TEST_F(StagingFunctions, CameraCallsReachTheShellAndOnlyAHostTellsTheMove)
{
    const int32_t before = netmsgLayer().buffer(NetStream::Scheduled).length;
    ASSERT_TRUE(run("record(camera::setSpeed(800)); record(camera::lockTo(7)); record(camera::moveTo(300, 200));"
                    "record(camera::setHilight(4)); record(camera::setCenter(0.5, 0.25)); record(camera::isMoving());"))
        << error;
    // The move is missing from this list because it reaches the other fake, the game shell, which
    // is checked next.
    EXPECT_EQ(staging.calls,
              (std::vector<std::string>{"speed 800", "lock 7", "highlight 4", "centre at 0.500000,0.250000"}));
    EXPECT_EQ(shell.presentation, std::vector<std::string>{"camera 300,200"});
    // The third answer is moveTo's 0, although the move did reach the shell; the last 0 is
    // isMoving while the fake camera stands still.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, before) << "not a host: nothing written";

    staging.cameraMoving = true;
    ASSERT_TRUE(run("record(camera::isMoving());")) << error;
    EXPECT_EQ(scriptRecord().ints.back(), 1);

    const std::vector<uint8_t> move = hostWrites("camera::moveTo(300, 70000);");
    // Each coordinate is sent as 32 bits, low half first. 300 gives 300 and 0, while 70000 does
    // not fit in 16 bits and gives 4464 and 1, so a message that cut it short would fail here.
    std::vector<uint8_t> expected = le16({NETMSG_CAMERAMOVETO, 300, 0, 70000 & 0xFFFF, 70000 >> 16});
    EXPECT_EQ(move, expected);
}

TEST_F(StagingFunctions, CinemaBarsSendTheModeAndTheInstantFormAHundredAbove)
{
    // The plain form sends the script's value as it is, so 2 goes out as 2 although the shell only
    // hears "show". The instant form adds 100, which turns 0 into 100 and 1 into 101.
    const struct {
        const char* text;
        const char* shellCall;
        int16_t sent;
    } cases[] = {
        {"game::setCinescope(2);", "cinescope show", 2},
        {"game::setCinescope(0);", "cinescope hide", 0},
        {"game::setInstantCinescope(0);", "cinescope hide instant", 100},
        {"game::setInstantCinescope(1);", "cinescope show instant", 101},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the comparison below expects exactly one shell call.
        shell.presentation.clear();
        EXPECT_EQ(hostWrites(c.text), le16({NETMSG_SETCINESCOPE, c.sent})) << c.text;
        EXPECT_EQ(shell.presentation, std::vector<std::string>{c.shellCall}) << c.text;
    }
}

TEST_F(StagingFunctions, DialogWindowsOutsideTheSixSlotsChangeNothing)
{
    // Slots 7 and -1 do not exist, and slot 2 exists but is not open when it is written to. None
    // of these calls may fail the script or open a window.
    ASSERT_TRUE(run("dialog::open(7, 0); dialog::write(2, \"closed\"); dialog::open(1, 0);"
                    "dialog::write(1, \"first\\\\nsecond\"); dialog::open(-1, 0);"))
        << error;
    for (int32_t slot = 0; slot < CDialogWindows::kSlots; ++slot)
        EXPECT_EQ(GameDialogWindows().window(slot) != nullptr, slot == 1) << slot;
    const CDialogWindow* window = GameDialogWindows().window(1);
    ASSERT_NE(window, nullptr);
    // Lines count from 0, so a last line of 1 means that the text took two lines.
    EXPECT_EQ(window->lastLine(), 1) << "the backslash-n pair breaks the line";
    ASSERT_TRUE(run("dialog::clear(1); dialog::clear(9); dialog::close(9);")) << error;
    // Clearing empties the text but leaves the window open, so the pointer is still there to read;
    // only the close below removes it.
    EXPECT_EQ(GameDialogWindows().window(1)->lineLength(0), 0);
    ASSERT_TRUE(run("dialog::close(1);")) << error;
    EXPECT_EQ(GameDialogWindows().window(1), nullptr);
}

TEST_F(StagingFunctions, PlayGlobalWithoutAnObjectAnswersMinusOne)
{
    // The object variable is declared but never given an object, which leads to -1 and not to a
    // script error.
    ASSERT_TRUE(run("object none; record(snd::playGlobal(none, 3)); record(snd::setMaxPan(2));")) << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{-1, 0}));
}

TEST_F(StagingFunctions, StreamFadesAreToldByAHostAndPausesStayLocal)
{
    // The comparison covers all the bytes written, so the two fades must come in script order and
    // the pause, the resume and the local sound must add nothing.
    std::vector<uint8_t> expected = le16({NETMSG_SNDFADEOUT, 4, 500, 0});
    const std::vector<uint8_t> in = le16({NETMSG_SNDFADEIN, 4, 250, 0});
    expected.insert(expected.end(), in.begin(), in.end());
    EXPECT_EQ(hostWrites("snd::fadeout(4, 500); snd::fadein(4, 250); snd::pauseStream(4); snd::resumeStream(4);"
                         "snd::playLocal(1);"),
              expected);
}

TEST_F(StagingFunctions, GameLogRowsAsHostGoToLogsZeroAndFive)
{
    const std::vector<uint8_t> written = hostWrites("record(gamelog::addRow(\"ab\"));");
    std::vector<uint8_t> expected;
    // One row goes out as two messages that differ only in the log number. The length 3 counts the
    // closing zero of "ab", so each message has 6 + 3 = 9 bytes.
    for (const int32_t log : {0, 5}) {
        const std::vector<uint8_t> head = le16({NETMSG_CONTENTLOG_ADDROW, log, 3});
        expected.insert(expected.end(), head.begin(), head.end());
        expected.insert(expected.end(), {'a', 'b', 0});
    }
    EXPECT_EQ(written, expected);
    // The host adds the row to its own two logs as well as sending it.
    EXPECT_EQ(g_gameLog.rowCount(), 1);
    EXPECT_EQ(g_gameLogPersistent.rowCount(), 1);

    // Without the menu log: only log 0, and the persistent log keeps its one row.
    EXPECT_EQ(hostWrites("gamelog::addRow(\"c\", 0);"), (std::vector<uint8_t>{90, 0, 0, 0, 2, 0, 'c', 0}));
    EXPECT_EQ(g_gameLog.rowCount(), 2);
    EXPECT_EQ(g_gameLogPersistent.rowCount(), 1);
}

TEST_F(StagingFunctions, DismissingTheGameLogLeavesThePersistentLogAlone)
{
    ASSERT_TRUE(run("gamelog::addRow(\"ab\");")) << error;
    ASSERT_EQ(g_gameLog.rowCount(), 1);
    ASSERT_EQ(g_gameLogPersistent.rowCount(), 1);
    const int32_t kept = g_gameLogPersistent.rowTimers().at(0);
    // The timer must be above 0 before the dismissal, or an untouched timer could not be told from
    // a dismissed one.
    ASSERT_GT(kept, 0);
    // Only log 0 is named in the message; there is no second message for log 5 as there is when a
    // row is added.
    EXPECT_EQ(hostWrites("record(gamelog::dismiss());"), le16({NETMSG_CONTENTLOG_DISMISS, 0}));
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1}));
    // Dismissing sets the row's timer to 0 at once.
    EXPECT_EQ(g_gameLog.rowTimers().at(0), 0);
    EXPECT_EQ(g_gameLogPersistent.rowTimers().at(0), kept);
}

TEST_F(StagingFunctions, ARowTooLongToSendIsAddedHereOnlyAndLogged)
{
    // A row of 9 x 1,024 characters, made by doubling (a script line holds less).
    const int32_t before = netmsgLayer().buffer(NetStream::Scheduled).length;
    // Each of the ten passes joins s to itself, so its length goes 9, 18, 36 and so on up to
    // 9,216. The parts of the script's for are separated by commas.
    const std::vector<uint8_t> written = hostWrites("string s; int i; s = \"xxxxxxxxx\";"
                                                    "for (i = 0, i < 10, i = i + 1) { s.create(\"%s%s\", s, s); }"
                                                    "mapprogress::addRow(s);");
    // Nothing at all may be written, not even the head of a message without its text.
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, before);
    // The host still shows the row to its own player; only the sending is left out.
    EXPECT_EQ(g_mapProgress.rowCount(), 1);
    EXPECT_NE(test::CapturedLog::joined().find("too long to send"), std::string::npos);
}

TEST_F(StagingFunctions, GameDialogRowsIconsAndTheEmptyQuery)
{
    ASSERT_TRUE(run("record(gamedialog::isEmpty()); gamedialog::addRow(\"hello\"); record(gamedialog::isEmpty());"))
        << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0}));
    // The host sends the icon even when it is the current one; locally that changes nothing.
    EXPECT_EQ(hostWrites("gamedialog::setIcon(3);"), le16({NETMSG_DIALOG_SETICON, 3}));
    // A value between the ends serves as a marker: if the second setIcon(3) restarted the fade,
    // 0.5 would not survive.
    g_gameDialog.fIconFade = 0.5f;
    EXPECT_EQ(hostWrites("gamedialog::setIcon(3);"), le16({NETMSG_DIALOG_SETICON, 3}));
    EXPECT_EQ(g_gameDialog.sIcon, 3);
    EXPECT_FLOAT_EQ(g_gameDialog.fIconFade, 0.5f);
}

TEST_F(StagingFunctions, ChatLinesAreAddedClearedAndTheirPeriodSet)
{
    installChatArea();
    ASSERT_TRUE(run("record(chat::setScrollTimerDelay(4000)); record(chat::addMsg(\"hi\"));")) << error;
    // The script's delay is taken over unchanged as milliseconds.
    EXPECT_EQ(g_gameTC.lLinePeriodMs, 4000);
    EXPECT_GT(g_gameTC.lineLength(0), 0);
    ASSERT_TRUE(run("record(chat::clear());")) << error;
    EXPECT_EQ(g_gameTC.lineLength(0), 0);
    // The three answers come from two runs, since the record keeps growing within a test.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1}));
}

}  // namespace
}  // namespace zq
