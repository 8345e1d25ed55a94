// The dispatcher: families, current objects per stream, the object map, slot binding and forged
// packages.
#include "commands/tests/netmsgpeers.h"

#include "zqgen_lib/diagnostics/dbglog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

using test::package;
using test::Peers;

struct Run {
    NetFamily family;
    uint16_t opcode;
    _OBJECT* object;
    // The two bytes behind the opcode, a slot only in messages that begin with one; in
    // NETMSG_SETGAMESPEED they are part of a float. Client runs leave it 0, because NETMSG_PING
    // has no payload to read.
    int16_t slotField;
};
std::vector<Run> g_runs;

void recordHost(NetMsgContext& ctx)
{
    g_runs.push_back({NetFamily::Host, getLE16(ctx.msg), ctx.object, int16_t(getLE16(ctx.msg + 2))});
}

void recordClient(NetMsgContext& ctx)
{
    g_runs.push_back({NetFamily::Client, getLE16(ctx.msg), ctx.object, 0});
}

std::string g_debugLog;

void collectDebugLog(const char* text)
{
    g_debugLog += text;
}

// Two peers whose actions are replaced by recorders, so the tests see which messages the
// dispatchers let through and with which object, not what the messages do to the world.
class DispatcherTest : public ::testing::Test {
protected:
    Peers p;

    void SetUp() override
    {
        g_runs.clear();
        g_debugLog.clear();
        setLogOutputHook(&collectDebugLog);
        for (uint16_t op : {NETMSG_PLAYERREADY, NETMSG_TALKTO, NETMSG_CUSTOM, NETMSG_SETLEVEL, NETMSG_SETGAMESPEED,
                            NETMSG_SETINMENU, NETMSG_REQUESTLEVEL, NETMSG_DESTROYOBJECT})
            p.host.dispatcher().setAction(NetFamily::Host, op, &recordHost);
        for (uint16_t op : {NETMSG_SETENERGY, NETMSG_DELETEOBJECT, NETMSG_PING})
            p.client.dispatcher().setAction(NetFamily::Client, op, &recordClient);
        // Host numbers 3, 4 and 5 become client objects 8, 9 and 10; the shift exposes a host
        // number used without the map.
        for (int16_t n : {3, 4, 5})
            p.client.dispatcher().mapObject(n, int16_t(n + 5));
        p.hostShell.logMode = 2;
        p.clientShell.logMode = 2;
    }
    // The hook outlives the fixture, so it has to be removed before a later test logs.
    void TearDown() override { setLogOutputHook(nullptr); }

    void runHost() { p.host.processQueue(false); }
    void runClient() { p.client.processQueue(false); }
    _OBJECT* clientObject(int n) { return &p.clientWorld.objects[size_t(n)]; }
};

TEST_F(DispatcherTest, ThePrefixCarriesTheCurrentObjectFromPackageToPackage)
{
    // The bytes 03 80 are the prefix 0x8003, which selects host object 3, here client object 8.
    // Length 14 is 6 header bytes, 2 of prefix, 4 of NETMSG_SETENERGY and the 2-byte end mark.
    p.client.receive(package(0, {0x03, 0x80, 0x05, 0x02, 1, 0}).data(), 14, -1);
    p.client.receive(package(0, {0x05, 0x02, 2, 0}).data(), 12, -1);
    runClient();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].object, clientObject(8));
    EXPECT_EQ(g_runs[1].object, clientObject(8));
}

TEST_F(DispatcherTest, EachStreamKeepsItsOwnCurrentObject)
{
    // Without the sync flag all packages run as immediate ones and would share one current object.
    p.client.setExecutionSync(true);
    p.clientShell.tick = 5;
    p.client.receive(package(5, {0x03, 0x80}).data(), 10, -1);                    // scheduled selects A
    p.client.receive(package(0, {0x04, 0x80, 0x05, 0x02, 1, 0}).data(), 14, -1);  // immediate selects B
    p.client.receive(package(5, {0x05, 0x02, 2, 0}).data(), 12, -1);
    runClient();
    ASSERT_EQ(g_runs.size(), 2u);
    // The package with stamp 0 runs first although it came second. Its prefix 4 gives object 9,
    // and the scheduled package without a prefix still finds 8 from its own stream.
    EXPECT_EQ(g_runs[0].object, clientObject(9));
    EXPECT_EQ(g_runs[1].object, clientObject(8));
}

TEST_F(DispatcherTest, UnmappedAndOutOfPoolPrefixesLeaveNoCurrentObject)
{
    p.client.dispatcher().mapObject(4, -1);  // deleted on the client
    p.client.receive(package(0, {0x04, 0x80, 0x05, 0x02, 1, 0}).data(), 14, -1);
    // 28 A3 is 0xA328; without the top bit that leaves 0x2328, or 9000. The valid prefix before it
    // shows that a bad one clears the selection instead of leaving object 8 to take the energy.
    p.client.receive(package(0, {0x03, 0x80, 0x28, 0xA3, 0x05, 0x02, 2, 0}).data(), 16, -1);  // prefix 9000
    runClient();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].object, nullptr);
    EXPECT_EQ(g_runs[1].object, nullptr);
    EXPECT_NE(p.clientShell.log.find("hostobjnr 4 invalid...\n"), std::string::npos);
    EXPECT_NE(p.clientShell.log.find("hostobjnr 9000 invalid...\n"), std::string::npos);
}

TEST_F(DispatcherTest, AMachineThatIsNeitherHostNorClientConsumesThePackage)
{
    p.client.session().client = false;
    p.client.receive(package(0, {0x14, 0x00}).data(), 10, -1);
    // No action runs, yet the package leaves the queue, so packages don't pile up on a machine
    // without a role.
    EXPECT_FALSE(p.client.processQueue(false));
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(p.client.queueLength(), 0);
}

TEST_F(DispatcherTest, UnknownOpcodesAreSkippedByTheirSize)
{
    // 2000 (10 bytes), an unknown opcode (no payload), then PING.
    p.client.receive(package(0, {0xD0, 0x07, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x34, 0x12, 0x14, 0x00}).data(), 24, -1);
    runClient();
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].opcode, NETMSG_PING);
    EXPECT_NE(p.clientShell.log.find("0x1234 (unknown)\n"), std::string::npos);
}

TEST_F(DispatcherTest, ChatAndCustomMessagesCarryTheSlotThatSentThem)
{
    // The messages name slots 5 and 7 but arrive from slot 2. The actions read the slot out of the
    // message bytes themselves, so the dispatcher must overwrite it there before they run.
    p.host.receive(package(0, {0x11, 0x00, 0x05, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x13, 0x00, 0x07, 0x00, 0x00,
                               0x00, 0x00, 0x00})
                       .data(),
                   25, 2);
    runHost();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].slotField, 2);
    EXPECT_EQ(g_runs[1].slotField, 2);
}

struct Forged {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logLine;
};

TEST_F(DispatcherTest, ForgedPackagesChangeNothingAndLaterPackagesStillRun)
{
    // Bad framing costs the whole package: FE FF is a count of -2, "no end" finishes on
    // NETMSG_PING where 1F 00 belongs, "trailing bytes" goes on behind the end mark, and "cut
    // message" has 4 bytes left, end mark included, for a 6-byte payload. The other cases are well
    // framed and fail on their slot, stamp, opcode or permission.
    const Forged cases[] = {
        {"other slot", package(0, {0x0A, 0x00, 0x02, 0x00, 0x01, 0, 0, 0}),
         "netmsg 0x000A from slot 1 names slot 2: skipped\n"},
        {"negative count", package(0, {0x11, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFE, 0xFF}),
         "[netmsg] malformed package of 16 bytes from slot 1 dropped\n"},
        {"no end", {0x1E, 0x00, 0, 0, 0, 0, 0x14, 0x00, 0x14, 0x00},
         "[netmsg] malformed package of 10 bytes from slot 1 dropped\n"},
        {"trailing bytes", {0x1E, 0x00, 0, 0, 0, 0, 0x14, 0x00, 0x1F, 0x00, 0x14, 0x00},
         "[netmsg] malformed package of 12 bytes from slot 1 dropped\n"},
        {"cut message", {0x1E, 0x00, 0, 0, 0, 0, 0x0A, 0x00, 0x01, 0x00, 0x1F, 0x00},
         "[netmsg] malformed package of 12 bytes from slot 1 dropped\n"},
        {"client stamp 5", package(5, {0x14, 0x00}), "[netmsg] package with stamp 5 from client slot 1 dropped\n"},
        {"set level from a client", package(0, {0xA1, 0x00, 0x00, 0x00, 0x00, 0x00}),
         "NETMSG_SETLEVEL from slot 1 ignored: clients ask with NETMSG_REQUESTLEVEL\n"},
        {"speed without permission", package(0, {0x47, 0x00, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}),
         "NETMSG_SETGAMESPEED from slot 1 ignored: clientDebugRequests is 0\n"},
        {"developer request without permission", package(0, {0x10, 0x01, 0x03, 0x00, 1, 0, 0, 0}),
         "NETMSG_DESTROYOBJECT from slot 1 ignored: clientDebugRequests is 0\n"},
    };
    for (const Forged& c : cases) {
        SCOPED_TRACE(c.what);
        g_runs.clear();
        g_debugLog.clear();
        p.hostShell.log.clear();
        p.host.receive(c.bytes.data(), int32_t(c.bytes.size()), 1);
        runHost();
        EXPECT_TRUE(g_runs.empty());
        // Some lines go to the debug log and some to the shell's log; joining them lets one search
        // cover both.
        const std::string all = g_debugLog + p.hostShell.log;
        size_t count = 0;
        for (size_t at = all.find(c.logLine); at != std::string::npos; at = all.find(c.logLine, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << all;

        // A plain NETMSG_SETINMENU from the same slot follows each bad package. It must run, and
        // run alone, so nothing of the refused one stayed in the queue.
        p.host.receive(package(0, {0x4A, 0x00, 0x01, 0x00, 0x01, 0x00}).data(), 14, 1);
        runHost();
        ASSERT_EQ(g_runs.size(), 1u);
        EXPECT_EQ(g_runs[0].opcode, NETMSG_SETINMENU);
    }
}

TEST_F(DispatcherTest, ForgedPrefixOnTheClientSelectsNothing)
{
    p.client.receive(package(0, {0x03, 0x80}).data(), 10, -1);
    // Here the prefix 9000 opens a package of its own and has to clear the object 8 selected by
    // the package before. The third package shows that a good prefix selects again.
    p.client.receive(package(0, {0x28, 0xA3, 0x05, 0x02, 9, 0}).data(), 14, -1);
    p.client.receive(package(0, {0x03, 0x80, 0x05, 0x02, 1, 0}).data(), 14, -1);
    runClient();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].object, nullptr);
    EXPECT_EQ(g_runs[1].object, clientObject(8));
}

TEST_F(DispatcherTest, SpeedRequestsPassWithThePermission)
{
    p.hostShell.debugRequests = true;
    p.host.receive(package(0, {0x47, 0x00, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}).data(), 18, 1);
    runHost();
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].opcode, NETMSG_SETGAMESPEED);
}

TEST_F(DispatcherTest, NetLogInFileModeGivesExactLines)
{
    p.client.setExecutionSync(true);
    p.clientShell.tick = 12;
    p.client.receive(package(7, {0x03, 0x80, 0x06, 0x00, 0x11, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x68, 0x69,
                                 0x00, 0x34, 0x12})
                         .data(),
                     25, -1);
    runClient();
    // A dump line: 16 byte columns of three characters, one extra blank after the opcode.
    auto line = [](const char* prefix, const char* hex, int32_t bytes, const char* rest) {
        // Pads the dump so that the text starts at one column: 2 bytes take 6 characters and 1 + 3
        // * 14 = 43 blanks, 11 bytes take 34 and 15 blanks, 49 either way. More than 16 bytes
        // would make the count negative and the size_t huge.
        const int32_t extra = bytes <= 2 ? 1 : 0;  // the blank after the opcode, when no byte follows it
        return std::string(prefix) + hex + std::string(size_t(extra + 3 * (16 - bytes)), ' ') + rest;
    };
    // The prefix line shows the host's number 3, not the client's 8, and the end mark gets a line
    // too.
    const std::string expected = "\n[REC (st:7)] @ ct:12\n" +
                                 line("r   ", "03 80 ", 2, "NETMSG_HOSTOBJUPDATE                < 3 >\n") +
                                 line("r   ", "06 00 ", 2, "\n>>>>>>>><<<<<<<<\n>>> LOG MARK <<<\n>>>>>>>><<<<<<<<\n\n") +
                                 line("r   ", "11 00  00 00 FF FF 03 00 68 69 00 ", 11, "NETMSG_TALKTO\n") +
                                 line("r   ", "34 12 ", 2, "0x1234 (unknown)\n") +
                                 line("r   ", "1F 00 ", 2, "NETMSG_PACKAGEEND\t\t\t\t\t\n");
    EXPECT_EQ(p.clientShell.log, expected);

    p.hostShell.log.clear();
    p.hostShell.tick = 3;
    p.hostShell.frame = 44;
    ASSERT_TRUE(netmsgWrite(p.host, NetStream::Immediate, NetMsg<NETMSG_REQUESTREADY>{2}));
    p.host.flush(NetStream::Immediate);
    // The 14 bytes are 6 of header, 6 of NETMSG_REQUESTREADY and 2 of end mark; the header itself
    // gets no dump line.
    EXPECT_EQ(p.hostShell.log, "\n[SEND IMM. 14 b.] @ ct:3 @ frame:44\n" +
                                   line("s   ", "07 00  02 00 00 00 ", 6, "NETMSG_REQUESTREADY 2\n") +
                                   line("s   ", "1F 00 ", 2, "NETMSG_PACKAGEEND\t\t\t\t\t\n"));
}

}  // namespace
}  // namespace zq
