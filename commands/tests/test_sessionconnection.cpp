// The game session connection on loopback: slots handed out on join, refused joins, data both ways,
// quit-on-empty, the end of a client session and lost clients; the session list's queries and the
// datagrams to the master servers.
#include "commands/netmsg.h"
#include "commands/session/sessionconnection.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessionlist.h"
#include "commands/session/sessions.h"
#include "commands/tests/fakeshell.h"
#include "commands/tests/netmsgpeers.h"
#include "net/appsessions.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/servicepost.h"
#include "net/tests/udpharness.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

using test::Post;
using test::UdpHarness;

// One session node on the program's bus and the game-message layer; peers are bare UDP layers of
// the same harness.
class SessionConnection : public ::testing::Test {
protected:
    // Puts the session code on a layer that runs on the harness's clock and sockets. The shell
    // goes in and the bus is emptied first, so posts left by an earlier test don't reach this
    // session. The transport is attached last, once the layer has started.
    void SetUp() override
    {
        installGameShell(&shell);
        drainBus();
        _udp::Options o;
        o.sockets = &harness.shim;
        o.clock = [this] { return harness.clock.load(); };
        o.post = &postServicePacket;
        // Without a receive thread, datagrams are read when the harness pumps the layer, which
        // keeps the order of events under the test's control.
        o.receiveThread = false;
        o.localIp = test::kLoopback;
        UdpHarness::Node& node = harness.nodes.emplace_back();
        node.layer = std::make_unique<_udp>(o);
        // Port 0 lets the system pick a free port, so the node's address can be filled in only
        // after the start.
        ASSERT_EQ(node.layer->start(0), _udp::START_OK);
        node.address = {test::kLoopback, node.layer->getLocalPort()};
        self = &node;
        css_useTransport(node.layer.get(), &_message::getInstance());
    }
    // The session quits while its transport is still attached, then the transport is taken away.
    // The bus is drained after that, so posts still waiting are gone before the next test, and the
    // shell stays installed until the last of them has run.
    void TearDown() override
    {
        css_quit();
        css_useTransport(nullptr, nullptr);
        drainBus();
        installGameShell(nullptr);
    }

    // The bus is one instance for the whole program, so whatever is not dispatched here would
    // still be waiting in the next test.
    static void drainBus()
    {
        while (_message::getInstance().dispatchOne(_message::kKeyedType)) {
        }
    }

    // Moves the clock on, pumping every layer, and runs the posted datagrams as a frame does.
    void frames(int32_t ms)
    {
        harness.advance(ms);
        drainBus();
    }

    // Adds a bare layer and joins it to the session node's game service. The wait ends when the
    // peer's layer reports the join; the drain then lets the session handle the posted join and
    // hand out a slot. The slot answer may still be on its way, so tests call frames() before they
    // read it.
    UdpHarness::Node& joinedPeer()
    {
        UdpHarness::Node& peer = harness.addNode();
        peer.layer->client_join(self->address, UDP_SERVICE_GAME);
        EXPECT_TRUE(harness.runUntil(
            [&] { return peer.layer->client_getState(self->address, UDP_SERVICE_GAME) == USS_CLIENT_JOINED; },
            3000));
        drainBus();
        return peer;
    }

    // Reads the slot from each join answer the peer has received. A post starts with a 10-byte
    // header, then the service byte and a two-byte type, so the payload begins at byte 13, low
    // byte first: 2, 0 gives slot 2. A post too short to hold a slot yields -99, which no test
    // expects.
    static std::vector<int16_t> slotAnswers(const UdpHarness::Node& peer)
    {
        std::vector<int16_t> slots;
        for (const Post& p : peer.postsOfType(ZQP_JOINOK_ASPLAYERID))
            slots.push_back(int16_t(p.bytes.size() >= 15 ? p.bytes[13] | p.bytes[14] << 8 : -99));
        return slots;
    }

    // Sends an unnumbered datagram of service 255 from a peer to the session node.
    void sendControl(UdpHarness::Node& from, uint16_t type, std::vector<uint8_t> payload = {})
    {
        std::vector<uint8_t> d = test::datagram(UDP_SERVICE_GAME, type);
        d.insert(d.end(), payload.begin(), payload.end());
        // Sending raw goes around the join state of the sender's layer, so a node that never
        // joined can send control datagrams too. The datagram has been delivered and run by the
        // time this returns.
        from.layer->sendRaw(self->address, d.data(), d.size());
        frames(10);
    }

    test::FakeShell shell;
    UdpHarness harness{7};
    UdpHarness::Node* self = nullptr;
};

TEST_F(SessionConnection, HostHandsOutSlotsAndRefusesJoinsBeyondThem)
{
    ASSERT_TRUE(css_createSession("Loopback", nullptr));
    // The pointers are kept while further nodes are added, which relies on the harness not moving
    // its nodes.
    std::vector<UdpHarness::Node*> peers;
    // Slot 0 belongs to the host, so clients get 1 up to kNetPlayerSlots - 1, in the order they
    // join.
    for (int i = 1; i < kNetPlayerSlots; ++i) {
        UdpHarness::Node& peer = joinedPeer();
        peers.push_back(&peer);
        frames(20);
        const std::vector<int16_t> answers = slotAnswers(peer);
        ASSERT_FALSE(answers.empty());
        for (int16_t slot : answers)
            EXPECT_EQ(slot, i);
        EXPECT_EQ(css_findPlayerSlot(int32_t(peer.address.address), peer.address.port), i);
    }
    EXPECT_EQ(css_getClientCount(), kNetPlayerSlots - 1);

    // A repeated join keeps the slot it was given.
    sendControl(*peers[0], ZQP_C_JOIN, {1, 0, 0, 0x7F, 0, 0});
    // The last answer is the one to the repeated join; the unchanged count below shows that no
    // second slot was taken for the same address and port.
    EXPECT_EQ(slotAnswers(*peers[0]).back(), 1);
    EXPECT_EQ(css_getClientCount(), kNetPlayerSlots - 1);

    // The table is full now. The extra peer must get a reject and no slot answer, and must not be
    // found in the table.
    UdpHarness::Node& extra = harness.addNode();
    extra.layer->client_join(self->address, UDP_SERVICE_GAME);
    frames(50);
    EXPECT_TRUE(slotAnswers(extra).empty());
    EXPECT_FALSE(extra.postsOfType(ZQP_S_REJECTJOIN).empty());
    EXPECT_EQ(css_findPlayerSlot(int32_t(extra.address.address), extra.address.port), -1);
    EXPECT_EQ(css_getClientCount(), kNetPlayerSlots - 1);
}

TEST_F(SessionConnection, JoinsRefusedByTheLayerTakeNoSlot)
{
    ASSERT_TRUE(css_createSession("Closed", nullptr));
    // Creating the session comes first; the refusal is then switched on at the layer, so the table
    // must stay as it was.
    css_connection()->setAcceptJoins(false);
    UdpHarness::Node& peer = harness.addNode();
    peer.layer->client_join(self->address, UDP_SERVICE_GAME);
    frames(50);
    EXPECT_TRUE(slotAnswers(peer).empty());
    EXPECT_EQ(css_getClientCount(), 0);
}

TEST_F(SessionConnection, PackagesTravelBothWaysUntilQuitOnEmptyIsArmed)
{
    ASSERT_TRUE(css_createSession("Data", nullptr));
    UdpHarness::Node& peer = joinedPeer();
    const std::vector<uint8_t> package = test::package(0, {0x14, 0x00});
    peer.layer->client_send(self->address, UDP_SERVICE_GAME, kSessionDataToHost, package.data(), package.size());
    frames(20);
    ASSERT_EQ(netmsgLayer().queuedPackages().size(), 1u);
    // The package does not name its sender's slot; the host finds it from the address and port the
    // datagram came from.
    EXPECT_EQ(netmsgLayer().queuedPackages()[0].senderSlot, 1);

    // The host's flush reaches the client as a data datagram of the game server.
    ASSERT_TRUE(css_send(package.data(), int32_t(package.size())));
    frames(20);
    const std::vector<Post> down = peer.postsOfType(kSessionDataToClients);
    ASSERT_EQ(down.size(), 1u);
    // Numbered data has four more bytes before its payload than a control datagram: 10 for the
    // post header, 1 for the service, 2 for the type and 4 for the number make 17.
    EXPECT_EQ(std::vector<uint8_t>(down[0].bytes.begin() + 17, down[0].bytes.end()), package);

    // Arming makes the layer drop what is queued and refuse what arrives. It does not end the
    // session: that takes css_quitIfIdle(), which is not called here, so the node is still host at
    // the end.
    css_set_quitOnEmptyPackageBuffer();
    peer.layer->client_send(self->address, UDP_SERVICE_GAME, kSessionDataToHost, package.data(), package.size());
    frames(20);
    EXPECT_EQ(netmsgLayer().queueLength(), 0);
    EXPECT_TRUE(css_isHost());
}

TEST_F(SessionConnection, ClientTakesItsSlotAndEndsOnLeaveOkFromItsHostOnly)
{
    // The host is a bare layer that offers the game service. It accepts the join but sends no slot
    // by itself, so the local slot stays -1 until the test answers.
    UdpHarness::Node& host = harness.addNode();
    host.layer->server_add(UDP_SERVICE_GAME);
    host.layer->server_setAccept(UDP_SERVICE_GAME, true);
    ASSERT_TRUE(css_joinSession(int32_t(host.address.address), host.address.port));
    ASSERT_TRUE(harness.runUntil([&] { return css_isConnected(int32_t(host.address.address)); }, 3000));
    EXPECT_EQ(netmsgLayer().session().localSlot, -1);

    // Three answers must be ignored: one from a peer that is not the host, slot 8, which lies
    // outside the table, and slot 0, which is the host's own. The stranger shares the host's
    // loopback address, so only the port tells them apart.
    UdpHarness::Node& stranger = harness.addNode();
    sendControl(stranger, ZQP_JOINOK_ASPLAYERID, {3, 0});
    sendControl(host, ZQP_JOINOK_ASPLAYERID, {8, 0});
    sendControl(host, ZQP_JOINOK_ASPLAYERID, {0, 0});
    EXPECT_EQ(netmsgLayer().session().localSlot, -1);
    sendControl(host, ZQP_JOINOK_ASPLAYERID, {2, 0});
    EXPECT_EQ(netmsgLayer().session().localSlot, 2);
    EXPECT_EQ(g_localPlayer.number, 2);

    const std::vector<uint8_t> package = test::package(5, {0x14, 0x00});
    host.layer->server_send(UDP_SERVICE_GAME, kSessionDataToClients, package.data(), package.size());
    frames(20);
    ASSERT_EQ(netmsgLayer().queuedPackages().size(), 1u);
    // A client has no slot to give for packages from its host, so the sender is -1.
    EXPECT_EQ(netmsgLayer().queuedPackages()[0].senderSlot, -1);

    // The layer keeps the leave answer to itself; a post of it is handled as the others are.
    auto postLeaveOk = [&](const PeerAddress& from) {
        const std::vector<uint8_t> d = test::datagram(UDP_SERVICE_GAME, ZQP_S_LEAVEOK);
        // The packet is built with the session layer's own reference and the chosen sender, so the
        // sender's address is the one thing that differs between the two posts.
        const std::vector<uint8_t> p = ServicePacket::build(self->layer->reference(), from, d.data(), d.size());
        postServicePacket(p.data(), p.size());
        drainBus();
    };
    postLeaveOk(stranger.address);
    EXPECT_FALSE(css_isQuitOnEmptyArmed());
    postLeaveOk(host.address);
    EXPECT_TRUE(css_isQuitOnEmptyArmed());
    // The next frame: nothing left to run, so the session ends.
    netmsgProcessQueue(false);
    css_quitIfIdle();
    EXPECT_FALSE(css_isNetGame());
}

// The host offers the service without switching on acceptance, so its layer turns the join down.
// The client does not drop the session at once: the refusal arms quit-on-empty, and the idle check
// ends it because nothing is waiting.
TEST_F(SessionConnection, ClientRejectedByItsHostArmsQuitOnEmpty)
{
    UdpHarness::Node& host = harness.addNode();
    host.layer->server_add(UDP_SERVICE_GAME);
    ASSERT_TRUE(css_joinSession(int32_t(host.address.address), host.address.port));
    frames(50);
    EXPECT_TRUE(css_isQuitOnEmptyArmed());
    css_quitIfIdle();
    EXPECT_FALSE(css_isClient());
}

TEST_F(SessionConnection, LostClientRunsTheScriptHooksAndStopsAnEmptyDedicatedServer)
{
    CScript script;
    shell.script = &script;
    shell.dedicated = true;
    ASSERT_TRUE(css_createSession("Dedicated", nullptr));
    UdpHarness::Node& peer = joinedPeer();
    frames(20);
    ASSERT_EQ(css_findPlayerSlot(int32_t(peer.address.address), peer.address.port), 1);

    harness.drop = [](const test::SentDatagram&) { return true; };  // the client falls silent
    // This is longer than the layer waits for a silent client. The layer then posts a
    // lost-connection notice, and the drain at the end of frames() runs it through the session.
    frames(13000);
    EXPECT_EQ(shell.gameScriptTexts, std::vector<std::string>{"onConnectionLostTo (1);"});
    EXPECT_EQ(shell.gameControlTexts, std::vector<std::string>{"60: net_process_connectionClosed (1, 0); "});
    EXPECT_EQ(shell.printed, std::vector<std::string>{"all clients left, stopping current session...\n"});
    // One control, 3 with 0, goes out because the lost client was the last one on a dedicated
    // server.
    ASSERT_EQ(shell.gameControls.size(), 1u);
    EXPECT_EQ(shell.gameControls[0][0], 3);
    EXPECT_EQ(shell.gameControls[0][1], 0);
    EXPECT_EQ(css_getClientCount(), 0);
    // The script is a local and is gone before TearDown() runs, while the shell lives on in the
    // fixture.
    shell.script = nullptr;
}

TEST_F(SessionConnection, LeavingClientFreesItsSlotOnceTheLayerLetItGo)
{
    ASSERT_TRUE(css_createSession("Leave", nullptr));
    UdpHarness::Node& peer = joinedPeer();
    frames(20);
    peer.layer->client_leave(self->address, UDP_SERVICE_GAME, false);
    // The time covers the leave request, its answer and the session's own cleanup. Unlike the lost
    // client, this one goes on purpose, yet the same connection-closed text must be issued for its
    // slot.
    frames(100);
    EXPECT_EQ(peer.layer->client_getState(self->address, UDP_SERVICE_GAME), USS_CLIENT_NONE);
    EXPECT_EQ(css_getClientCount(), 0);
    EXPECT_EQ(shell.gameControlTexts, std::vector<std::string>{"60: net_process_connectionClosed (1, 0); "});
}

TEST_F(SessionConnection, MalformedAndForgedPostsAreDropped)
{
    ASSERT_TRUE(css_createSession("Forged", nullptr));
    UdpHarness::Node& peer = joinedPeer();
    frames(20);
    const PeerAddress victim = peer.address;
    // A lost-connection notice carrying a sender did not come from the local layer.
    std::vector<uint8_t> forged = ServicePacket::connectionLost(self->layer->reference(), UDP_SERVICE_GAME, victim);
    // Bytes 4 to 9 of the header hold the sender's address and port. A genuine notice has zeros
    // there, so a single set byte makes it look as if it came over the network.
    forged[4] = 1;
    const std::vector<std::vector<uint8_t>> posts = {
        forged,
        {1, 0, 0, 0, 1, 0},                                     // shorter than the header
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0x30, 0xE0, 1},     // data without a whole number
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0x02, 0xF1, 1, 2},  // lost notice without its peer
    };
    for (const std::vector<uint8_t>& p : posts)
        postServicePacket(p.data(), p.size());
    drainBus();
    // The forged notice names a client that really is in the table, so a wrongly accepted one
    // would show up as a freed slot.
    EXPECT_EQ(css_findPlayerSlot(int32_t(victim.address), victim.port), 1);
    EXPECT_TRUE(shell.gameControlTexts.empty());
    EXPECT_EQ(netmsgLayer().queueLength(), 0);
}

TEST_F(SessionConnection, QueriesAtAddressesGoOutThreeTimes)
{
    UdpHarness::Node& first = harness.addNode();
    UdpHarness::Node& second = harness.addNode();
    // No session has been created or joined at this point; a query must work without one.
    css_querySessionsAt(int32_t(test::kLoopback), first.address.port);
    ASSERT_TRUE(css_isInitialised());
    frames(10);
    const std::vector<Post> queries = first.postsOfType(0xFA01);
    ASSERT_EQ(queries.size(), 3u);
    // The query is 13 bytes: service 1, type 2, the sender's address 4, its port 2 and the marker
    // 4, with the numbers low byte first. The comparison below skips the 10-byte post header.
    std::vector<uint8_t> expected(13);
    expected[0] = UDP_SERVICE_SESSIONLIST;
    putLE16(expected.data() + 1, 0xFA01);
    putLE32(expected.data() + 3, test::kLoopback);
    putLE16(expected.data() + 7, self->layer->getLocalPort());
    putLE32(expected.data() + 9, uint32_t(kOnlineServiceMarker));
    EXPECT_EQ(std::vector<uint8_t>(queries[0].bytes.begin() + 10, queries[0].bytes.end()), expected);

    const std::string list = "127.0.0.1:" + std::to_string(first.address.port) + ";127.0.0.1:" +
                             std::to_string(second.address.port);
    css_querySessionsAtList(list.c_str());
    frames(10);
    // Posts add up over the test: the first peer has three from the single query and three from
    // the list, the second just the three from the list.
    EXPECT_EQ(first.postsOfType(0xFA01).size(), 6u);
    EXPECT_EQ(second.postsOfType(0xFA01).size(), 3u);
    _APPSESSION record;
    // Sending queries adds no records; without answers the list stays empty and index 0 must be
    // refused.
    EXPECT_EQ(css_getSessionCount(), 0);
    EXPECT_FALSE(css_getSession(0, record));
}

TEST_F(SessionConnection, UnregisteringLeavesTheSessionServiceAtEveryMasterOnlyOnAHost)
{
    UdpHarness::Node& master = harness.addNode();
    master.layer->server_add(UDP_SERVICE_SESSIONLIST);
    master.layer->server_setAccept(UDP_SERVICE_SESSIONLIST, true);
    const std::string address = "127.0.0.1:" + std::to_string(master.address.port);

    // Joining makes this node a client. Its layer is then joined to the master by hand, so there
    // is a membership that unregistering could end, and the missing leave shows that the role held
    // it back.
    css_joinSession(int32_t(test::kLoopback), 1);
    self->layer->client_join(master.address, UDP_SERVICE_SESSIONLIST);
    frames(50);
    css_unregisterSession(address.c_str());
    frames(50);
    EXPECT_TRUE(master.postsOfType(ZQP_C_LEAVE).empty());

    ASSERT_TRUE(css_createSession("Listed", address.c_str()));
    css_unregisterSession(address.c_str());
    frames(50);
    EXPECT_FALSE(master.postsOfType(ZQP_C_LEAVE).empty());
    // The membership made by hand above is gone once the host unregisters.
    EXPECT_EQ(master.layer->server_getClientCount(UDP_SERVICE_SESSIONLIST), 0u);
}

TEST_F(SessionConnection, MasterDatagramsArriveByteExactAtEveryMaster)
{
    UdpHarness::Node& first = harness.addNode();
    UdpHarness::Node& second = harness.addNode();
    const std::string masters = "127.0.0.1:" + std::to_string(first.address.port) + ";127.0.0.1:" +
                                std::to_string(second.address.port);
    const std::vector<uint8_t> block = {0x03, 0xFB, 0x04, 0x00, 'P', 'L', 'A', 'Y'};
    // The result counts the masters sent to. An empty block goes to none of them and gives 0.
    EXPECT_EQ(css_sendToMaster(masters.c_str(), block.data(), int32_t(block.size())), 2);
    EXPECT_EQ(css_sendToMaster(masters.c_str(), nullptr, 0), 0);
    frames(10);
    // The block already carries its type in its first two bytes, 0xFB03 low byte first, so just
    // the service byte is put in front.
    std::vector<uint8_t> expected = {UDP_SERVICE_MASTER};
    expected.insert(expected.end(), block.begin(), block.end());
    for (const UdpHarness::Node* node : {&first, &second}) {
        const std::vector<Post> posts = node->postsOfType(0xFB03);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(std::vector<uint8_t>(posts[0].bytes.begin() + 10, posts[0].bytes.end()), expected);
    }
}

TEST_F(SessionConnection, TheLanQueryGoesThreeTimesToEachAdaptersBroadcastAtTheGamePort)
{
    // Another instance holds the configured port: this one binds another and queries that one.
    UdpHarness::Node& other = harness.addNode();
    ASSERT_EQ(self->layer->start(other.address.port), _udp::START_OTHERPORT);
    _ADAPTER loopback;
    loopback.address = test::kLoopback;
    // With every mask bit set, the broadcast address is the adapter's own address, so the query
    // stays on loopback and reaches the other node.
    loopback.mask = 0xFFFFFFFF;
    _inet::setAdapters({loopback});
    css_querySessionsLan();
    // Puts the machine's real adapters back before the checks, so a failed assertion cannot leave
    // the made-up list to later tests.
    _inet::readAdapters();
    frames(10);
    const std::vector<Post> posts = other.postsOfType(0xFA02);
    ASSERT_EQ(posts.size(), 3u);
    std::vector<uint8_t> expected(13);
    expected[0] = UDP_SERVICE_SESSIONLIST;
    putLE16(expected.data() + 1, 0xFA02);
    putLE32(expected.data() + 3, _inet::getLocalIp());
    putLE16(expected.data() + 7, self->layer->getLocalPort());
    putLE32(expected.data() + 9, uint32_t(kOnlineServiceMarker));
    EXPECT_EQ(std::vector<uint8_t>(posts[0].bytes.begin() + 10, posts[0].bytes.end()), expected);
}

TEST_F(SessionConnection, DispatchOnePacketRunsTheOldestWaitingDatagram)
{
    ASSERT_TRUE(css_createSession("Dispatch", nullptr));
    UdpHarness::Node& peer = joinedPeer();
    peer.layer->client_leave(self->address, UDP_SERVICE_GAME, false);
    // Advancing the harness directly, not through frames(), leaves the posts waiting on the bus.
    // The leave has reached the layer, but the session still counts the client until the posts are
    // dispatched.
    harness.advance(100);
    ASSERT_EQ(css_getClientCount(), 1);
    while (css_dispatchOnePacket()) {
    }
    EXPECT_EQ(css_getClientCount(), 0);
    EXPECT_FALSE(css_dispatchOnePacket());
}

TEST_F(SessionConnection, QuitResetsTheMouseAndTheSelection)
{
    ASSERT_TRUE(css_createSession("Mouse", nullptr));
    g_selection.kind = 1;
    // Taken after the session is created, so resets made on the way there don't count.
    const int32_t before = shell.mouseResets;
    css_quit();
    EXPECT_EQ(shell.mouseResets, before + 1);
    EXPECT_EQ(g_selection.kind, 0);
}

}  // namespace
}  // namespace zq
