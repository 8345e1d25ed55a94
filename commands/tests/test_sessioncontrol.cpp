// Session roles, the player table, the hosted session record and the end of a session once the
// package buffers are empty.
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/protocol/appsession.h"
#include "commands/session/sessionannounce.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "commands/tests/fakeshell.h"
#include "commands/tests/netmsgpeers.h"
#include "net/inet.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqscript_lib/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zq {
namespace {

// Exercises the session calls directly, without a network layer: joining sets the client role
// without waiting for a host, and lost peers are reported by a plain call. Roles, player table,
// hosted record and package buffers live in one program-wide message layer, so the fixture quits
// any session before and after each test. Tests drive that state through the calls and read it
// back through netmsgLayer(). The wire form of the session record is checked without the fixture,
// and the announce goes over real loopback sockets.
class SessionControl : public ::testing::Test {
protected:
    void SetUp() override { css_quit(); }
    void TearDown() override { css_quit(); }
};

TEST(AppSession, WireFormPutsEveryFieldAtItsOffsetAndLeavesTheGapZero)
{
    _APPSESSION s;
    s.name.set("Battle");
    s.info[0] = 0xAA;
    s.info[63] = 0xBB;
    s.lAddress = 0x7F000001;
    s.usPort = 0x1234;
    s.usState = 0xA5F1;
    s.lValue = -2;
    s.lUniqueId = 0x01020304;
    // The filler makes a byte the encoder leaves out visible, above all the two gap bytes, which
    // must come out as zero.
    std::vector<uint8_t> out(kAppSessionSize, 0xCC);
    appSessionEncode(s, out.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), "Battle");
    EXPECT_EQ(out[64], 0xAA);
    EXPECT_EQ(out[127], 0xBB);
    // From offset 128: address 4 bytes, port 2, gap 2, state 2, version 2, value 4 and unique id
    // 4, each low byte first. The version was not set by the test; 0x4A, 0x04 is 0x044A, or 1098,
    // the record's default.
    EXPECT_EQ((std::vector<uint8_t>(out.begin() + 128, out.end())),
              (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x7F, 0x34, 0x12, 0, 0, 0xF1, 0xA5, 0x4A, 0x04, 0xFE, 0xFF,
                                    0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));

    // An unterminated name from the wire stays within its field.
    std::fill(out.begin(), out.begin() + 64, uint8_t('x'));
    // Junk in the gap must be ignored on decoding and must not come back when the record is
    // encoded again.
    out[134] = 0x77;
    const _APPSESSION back = appSessionDecode(out.data());
    // The name field has 64 bytes and the last one is kept for the terminator.
    EXPECT_EQ(std::string(back.name.c_str()).size(), 63u);
    EXPECT_EQ(back.usState, 0xA5F1);
    EXPECT_EQ(back.usVersion, kAppSessionVersion);
    EXPECT_EQ(back.lValue, -2);
    EXPECT_EQ(back.lUniqueId, 0x01020304);
    // The record passes through copyAppSession before it is encoded again, so a field lost in the
    // copy shows up as a byte difference.
    _APPSESSION copy;
    copyAppSession(copy, back);
    std::vector<uint8_t> again(kAppSessionSize);
    appSessionEncode(copy, again.data());
    out[63] = 0;  // the name comes back terminated
    out[134] = 0;
    EXPECT_EQ(again, out);
}

TEST_F(SessionControl, CreatingWhileAClientEndsTheClientSessionAndTakesSlotZero)
{
    EXPECT_TRUE(css_isAuthority());  // no session: this machine decides
    ASSERT_TRUE(css_joinSession(0x7F000001, 2000));
    EXPECT_TRUE(css_isClient());
    EXPECT_FALSE(css_isAuthority());
    EXPECT_EQ(netmsgLayer().session().localSlot, -1);
    // Leaves a package queued in the client session; the empty queue after creating shows that the
    // old session was really ended.
    ASSERT_TRUE(netmsgReceive(test::package(9, {0x14, 0x00}).data(), 10, -1));

    ASSERT_TRUE(css_createSession("Host game", nullptr));
    EXPECT_TRUE(css_isHost());
    EXPECT_TRUE(css_isAuthority());
    EXPECT_FALSE(css_isClient());
    EXPECT_EQ(netmsgLayer().queueLength(), 0);
    const NetPlayerTable& players = netmsgLayer().session().players;
    // The host takes slot 0 with address and port 0, as no peer stands behind it.
    EXPECT_EQ(players[0].bSlotUsed, 1);
    EXPECT_EQ(players[0].lAddress, 0);
    EXPECT_EQ(players[0].usPort, 0);
    for (int32_t slot = 1; slot < kNetPlayerSlots; ++slot)
        EXPECT_EQ(players[size_t(slot)].bSlotUsed, 0) << slot;
    _APPSESSION hosted;
    ASSERT_TRUE(css_getHostedSession(hosted));
    EXPECT_STREQ(hosted.name.c_str(), "Host game");
}

TEST_F(SessionControl, SlotQueriesFindPeersOnlyOnAHost)
{
    // Without a hosted session both lookups give -1, even for address 0 and port 0, the values the
    // host's own slot holds.
    EXPECT_EQ(css_findFreePlayerSlot(), -1);
    EXPECT_EQ(css_findPlayerSlot(0, 0), -1);
    ASSERT_TRUE(css_createSession("s", nullptr));
    EXPECT_EQ(css_findFreePlayerSlot(), 1);
    css_setPlayerSlot(1, true, 0x7F000001, 4000);
    css_setPlayerSlot(8, true, 0x7F000002, 4000);  // outside the table: ignored
    EXPECT_EQ(css_findPlayerSlot(0x7F000001, 4000), 1);
    // Address and port must both match; peers behind one address differ by port alone.
    EXPECT_EQ(css_findPlayerSlot(0x7F000001, 4001), -1);
    EXPECT_EQ(css_findFreePlayerSlot(), 2);
    for (int32_t slot = 2; slot < kNetPlayerSlots; ++slot)
        css_setPlayerSlot(slot, true, 0x7F000001, uint16_t(4000 + slot));
    EXPECT_EQ(css_findFreePlayerSlot(), -1);
    // Freeing a slot in a full table makes it the lowest free one again, and its old peer is no
    // longer found.
    css_setPlayerSlot(1, false, 0, 0);
    EXPECT_EQ(css_findFreePlayerSlot(), 1);
    EXPECT_EQ(css_findPlayerSlot(0x7F000001, 4000), -1);
}

TEST_F(SessionControl, StateWordFieldsAreMaskedAndStartingClearsBitsOneToThree)
{
    css_setSessionGameMode(3);  // not hosting: nothing changes
    ASSERT_TRUE(css_createSession("s", nullptr));
    // Sets bits 1 to 3, the ones starting must clear.
    netmsgLayer().session().hosted.usState = 0x000E;
    css_setSessionGameMode(0x13);
    css_setSessionHumanPlayers(2);
    css_setSessionAiPlayers(5);
    css_setSessionStarted();
    // Each setter keeps the low four bits of its value: mode 0x13 becomes 3 and lands in bits 4 to
    // 7 (0x0030), two humans give 0x0200 and five AI players 0x5000. Starting clears 0x000E and
    // sets bit 0, which makes 0x5231.
    EXPECT_EQ(netmsgLayer().session().hosted.usState, 0x5231);
}

TEST_F(SessionControl, QuitOnEmptyDropsQueuedPackagesAndEndsOnceTheBuffersAreEmpty)
{
    ASSERT_TRUE(css_joinSession(0x7F000001, 2000));
    // A package far in the future would never run and kept the session open for ever.
    ASSERT_TRUE(netmsgReceive(test::package(1000000, {0x14, 0x00}).data(), 10, -1));
    ASSERT_TRUE(netmsgWrite(netmsgLayer(), NetStream::Immediate, NetMsg<NETMSG_PING>{}));
    css_set_quitOnEmptyPackageBuffer();
    EXPECT_TRUE(css_isQuitOnEmptyArmed());
    EXPECT_EQ(netmsgLayer().queueLength(), 0);
    // Once armed, new packages are refused, since each one would put off the end again.
    EXPECT_FALSE(netmsgReceive(test::package(5, {0x14, 0x00}).data(), 10, -1));

    css_quitIfIdle();  // the immediate buffer still holds a message
    EXPECT_TRUE(css_isClient());
    // Empties the buffer that held the session open; the next idle check can then end it, and
    // quitting also disarms the flag.
    netmsgLayer().reset(NetStream::Immediate);
    css_quitIfIdle();
    EXPECT_FALSE(css_isNetGame());
    EXPECT_FALSE(css_isQuitOnEmptyArmed());
}

TEST_F(SessionControl, LostPeersRunTheScriptHookAndALastClientStopsADedicatedServer)
{
    test::FakeShell shell;
    CScript script;
    shell.script = &script;
    shell.dedicated = true;
    installGameShell(&shell);
    ASSERT_TRUE(css_createSession("dedicated", nullptr));
    css_setPlayerSlot(1, true, 0x7F000001, 4001);
    css_setPlayerSlot(2, true, 0x7F000001, 4002);
    EXPECT_EQ(css_getClientCount(), 2);

    css_onConnectionLost(0x7F000001, 4001);
    EXPECT_EQ(shell.gameScriptTexts, std::vector<std::string>{"onConnectionLostTo (1);"});
    EXPECT_TRUE(shell.gameControls.empty());
    // The loss of the first peer is reported while its slot is still in use. The slot is freed
    // here, so the second peer is the last client when its loss comes.
    css_setPlayerSlot(1, false, 0, 0);

    // An unknown peer must run no hook. The total of three texts at the end proves it: slots 1, 2
    // and 0.
    css_onConnectionLost(0x7F000001, 9999);  // not in the table
    css_onConnectionLost(0x7F000001, 4002);
    EXPECT_EQ(shell.gameScriptTexts.back(), "onConnectionLostTo (2);");
    EXPECT_EQ(shell.gameControls, (std::vector<std::array<int32_t, 2>>{{3, 0}}));
    EXPECT_EQ(shell.printed, std::vector<std::string>{"all clients left, stopping current session...\n"});

    // On a client the lost peer is the host, so the hook is given slot 0.
    ASSERT_TRUE(css_joinSession(0x7F000001, 2000));
    css_onConnectionLost(0x7F000001, 2000);
    EXPECT_EQ(shell.gameScriptTexts.back(), "onConnectionLostTo (0);");
    shell.script = nullptr;  // no game script: nothing runs
    css_onConnectionLost(0x7F000001, 2000);
    EXPECT_EQ(shell.gameScriptTexts.size(), 3u);
    // The shell is a local, so it is uninstalled before it goes and before TearDown() quits the
    // session.
    installGameShell(nullptr);
}

TEST_F(SessionControl, TheAnnounceArrivesByteExactAtTheMasterAddress)
{
    const platform::SocketHandle master = _inet::udp_createSocket();
    const platform::SocketHandle host = _inet::udp_createSocket();
    ASSERT_EQ(_inet::udp_bindSocket(master, 0), _inet::UDP_OK);
    ASSERT_EQ(_inet::udp_bindSocket(host, 0), _inet::UDP_OK);
    const std::string masters = "127.0.0.1:" + std::to_string(_inet::udp_getLocalPort(master));

    // The result counts the masters reached, and a machine that hosts nothing announces to none.
    EXPECT_EQ(css_announceSessionStart(host, masters.c_str()), 0);  // not hosting
    ASSERT_TRUE(css_createSession("Announced", nullptr));
    css_setSessionHumanPlayers(2);
    EXPECT_EQ(css_announceSessionStart(host, masters.c_str()), 1);

    uint8_t buffer[_inet::kMaxDatagram];
    size_t length = 0;
    PeerAddress sender;
    // The tries are limited, so a datagram that does not arrive shows up as a failed length check.
    for (int i = 0; i < 100000 && length == 0; ++i)
        _inet::udp_recvFrom(master, buffer, sizeof buffer, length, sender);
    ASSERT_EQ(length, size_t(3 + kAppSessionSize));
    // The datagram is a 3-byte head and the 148-byte record. Starting from zeros leaves the
    // address, the port and the rest of the name field at 0, as the record must have them.
    std::vector<uint8_t> expected(3 + kAppSessionSize, 0);
    // The head is the service byte 6 and the type 0xFA05, low byte first. Record offsets below are
    // therefore shifted by 3.
    expected[0] = 6;
    expected[1] = 0x05;
    expected[2] = 0xFA;
    std::memcpy(expected.data() + 3, "Announced", 9);
    expected[3 + 136] = 0x01;  // running
    expected[3 + 137] = 0x02;  // two human players
    expected[3 + 138] = 0x4A;  // version 1098
    expected[3 + 139] = 0x04;
    // The unique id: the host's clock when the session was created.
    putLE32(expected.data() + 3 + 144, uint32_t(netmsgLayer().session().hosted.lUniqueId));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), expected);
    _inet::udp_closeSocket(master);
    _inet::udp_closeSocket(host);
}

}  // namespace
}  // namespace zq
