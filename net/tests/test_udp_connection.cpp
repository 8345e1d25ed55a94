/*
 * Drives joining, keeping alive, leaving and shutting down between real layers. Most tests run on
 * the harness: nodes exchange datagrams through a shim, time moves only when the test advances the
 * clock, and a drop predicate decides what is lost, so time limits can be checked to the step.
 * Results are read from three places: the posts a node delivered, the datagrams recorded as sent,
 * and the state a layer reports. A few tests at the end of the range use real receive threads and
 * the wall clock, and poll with generous limits instead.
 */
#include "udpharness.h"

#include "net/udpprotocol.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zq;
using namespace zq::test;

namespace {

constexpr uint8_t kGame = UDP_SERVICE_GAME;

// Members are initialised in this order, so the server is the first node and the client the
// second. Both are references into the harness; they have to stay valid while a test adds further
// nodes or restarts the client.
struct Pair : UdpHarness {
    Node& server = addNode();
    Node& client = addNode();

    Pair()
    {
        server.layer->server_add(kGame);
        server.layer->server_setAccept(kGame, true);
    }

    void join()
    {
        // The state is asserted after the exchange has settled. A failed ASSERT here returns only
        // from join(), so the calling test still runs on and may report follow-up failures.
        client.layer->client_join(server.address, kGame);
        settle();
        ASSERT_EQ(client.layer->client_getState(server.address, kGame), USS_CLIENT_JOINED);
    }
    uint16_t state() { return client.layer->client_getState(server.address, kGame); }
};

}  // namespace

TEST(UdpConnection, JoinAcceptedIsPostedOnBothSides)
{
    Pair p;
    p.join();
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    const auto joins = p.server.postsOfType(ZQP_C_JOIN);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].sender(), p.client.address);
    EXPECT_EQ(joins[0].reference(), p.server.layer->reference());
    EXPECT_EQ(_udp::fromReference(joins[0].reference()), p.server.layer.get());
    // A post is a 10-byte header followed by the datagram, whose service id and type take 3 bytes:
    // the first value of the body is at 10 + 3 = 13.
    EXPECT_EQ(joins[0].read32(13), kLoopback);  // the client's local address
    ASSERT_EQ(p.client.postsOfType(ZQP_S_JOINOK).size(), 1u);
    // The join carries the client's local address and port, little-endian.
    const auto sentJoin = p.sentOfType(ZQP_C_JOIN).at(0).bytes;
    const uint16_t port = p.client.address.port;
    // The type 0xF000 goes out as 00 F0 and the loopback address as 01 00 00 7F. A port of 5000
    // (0x1388) would end the datagram with 88 13, giving 9 bytes in all.
    EXPECT_EQ(sentJoin, (std::vector<uint8_t>{kGame, 0x00, 0xF0, 0x01, 0x00, 0x00, 0x7F, uint8_t(port), uint8_t(port >> 8)}));
}

TEST(UdpConnection, JoinRejectedWhenNotAcceptingOrClosing)
{
    Pair p;
    p.server.layer->server_setAccept(kGame, false);
    p.client.layer->client_join(p.server.address, kGame);
    p.settle();
    EXPECT_EQ(p.state(), USS_CLIENT_REJECTED);
    EXPECT_EQ(p.client.postsOfType(ZQP_S_REJECTJOIN).size(), 1u);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 0u);
    // Rejected stays rejected until the next join request.
    p.advance(3000, 100);
    EXPECT_EQ(p.state(), USS_CLIENT_REJECTED);
    // Accepting again changes nothing for the client by itself; it takes the new client_join below
    // to move it out of the rejected state.
    p.server.layer->server_setAccept(kGame, true);
    p.client.layer->client_join(p.server.address, kGame);
    p.settle();
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
}

TEST(UdpConnection, JoinToAnUnservedServiceIsPostedButNotAnswered)
{
    Pair p;
    p.client.layer->client_join(p.server.address, 42);
    p.settle();
    // With neither an OK nor a rejection coming back, the client has no reason to leave the
    // joining state.
    EXPECT_EQ(p.client.layer->client_getState(p.server.address, 42), USS_CLIENT_JOINING);
    ASSERT_EQ(p.server.postsOfType(ZQP_C_JOIN).size(), 1u);
    EXPECT_EQ(p.server.posts[0].serviceId(), 42);
    EXPECT_TRUE(p.sentOfType(ZQP_S_JOINOK).empty());
    EXPECT_TRUE(p.sentOfType(ZQP_S_REJECTJOIN).empty());
}

// A join given up before the server answered leaves nothing to leave: the connection goes without
// a leave datagram and no join is repeated after it.
TEST(UdpConnection, LeavingAJoinThatWasNeverAnsweredDropsTheConnection)
{
    Pair p;
    // A dropped datagram is still recorded in the sent list, which lets the tests count attempts
    // that never arrive.
    p.drop = [](const SentDatagram& d) { return d.type() == ZQP_C_JOIN; };
    p.client.layer->client_join(p.server.address, kGame);
    p.advance(1000, 50);
    ASSERT_EQ(p.state(), USS_CLIENT_JOINING);
    p.client.layer->client_leave(p.server.address, kGame, false);
    // Counted after the leave, so that only joins sent later would raise it. The 2000 ms that
    // follow would hold four more repeats at one every 500 ms.
    const size_t joins = p.sentOfType(ZQP_C_JOIN).size();
    p.advance(2000, 50);
    EXPECT_EQ(p.client.layer->findConnection(p.server.address, kGame), nullptr);
    EXPECT_EQ(p.sentOfType(ZQP_C_JOIN).size(), joins);
    EXPECT_TRUE(p.sentOfType(ZQP_C_LEAVE).empty());
}

TEST(UdpConnection, SecondJoinIsAnsweredAgainAndIgnoredByTheJoinedClient)
{
    Pair p;
    p.join();
    LogCapture log;
    const auto join = datagram(kGame, ZQP_C_JOIN, {kLoopback});
    // The helper appends 32-bit values only, so the 16-bit port is added as two single bytes: 3 +
    // 4 + 2 = 9, the length of a real join.
    std::vector<uint8_t> full = join;
    full.push_back(0);
    full.push_back(0);
    // Sent raw, so the client's own connection record does not change and it is still joined when
    // the second answer arrives.
    EXPECT_EQ(p.client.layer->sendRaw(p.server.address, full.data(), full.size()), 0);
    p.settle();
    EXPECT_EQ(p.sentOfType(ZQP_S_JOINOK).size(), 2u);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
    // The extra answer is seen and logged, but a client that is not joining does nothing with it.
    EXPECT_TRUE(log.contains(" but REJECTING due status != USS_CLIENT_JOINING\n"));
}

TEST(UdpConnection, LostJoinIsRepeatedEvery500MsAndNeverTimesOut)
{
    Pair p;
    p.drop = [](const SentDatagram& d) { return d.type() == ZQP_C_JOIN; };
    p.client.layer->client_join(p.server.address, kGame);
    p.advance(30000, 50);
    EXPECT_EQ(p.state(), USS_CLIENT_JOINING);
    const size_t joins = p.sentOfType(ZQP_C_JOIN).size();
    // One join at the start and one every 500 ms over 30,000 ms make 1 + 60 = 61; one more or less
    // is allowed for where the steps fall.
    EXPECT_GE(joins, 60u);
    EXPECT_LE(joins, 62u);
    p.drop = nullptr;
    // One repeat period is enough: the next join gets through and is answered.
    p.advance(500, 50);
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
}

TEST(UdpConnection, JoinOkRestartsNumberingAtTheServersCounter)
{
    Pair p;
    // Packages sent before the join take numbers, with or without clients.
    for (uint8_t i = 0; i < 5; ++i)
        p.server.layer->server_send(kGame, 0xE830, &i, 1);
    // The five packages above took the numbers 0 to 4, so the accepted client has to start
    // expecting at 5.
    p.join();
    p.advance(3000, 100);
    // A client that expected 0 would see a gap of five numbers and ask for them within these 3000
    // ms.
    EXPECT_TRUE(p.sentOfType(ZQP_C_RESEND).empty());
    const uint8_t v = 9;
    p.server.layer->server_send(kGame, 0xE830, &v, 1);
    p.settle();
    const auto got = p.client.postsOfType(0xE830);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number(), 5u);
}

TEST(UdpConnection, KeepAliveHoldsTheConnectionAndSilenceTimesOutAfter12000Ms)
{
    Pair p;
    p.join();
    // Two and a half times the 12,000 ms limit, with no packages sent: only the keep-alives can
    // hold the connection.
    p.advance(30000, 100);
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    const size_t keepAlives = p.sentOfType(ZQP_C_KEEPALIVE).size();
    // One keep-alive per 1000 ms makes 30, again with one either way.
    EXPECT_GE(keepAlives, 29u);
    EXPECT_LE(keepAlives, 31u);
    EXPECT_EQ(p.sentOfType(ZQP_S_KEEPALIVEOK).size(), keepAlives);
    // Keep-alives are handled inside the layer and must not reach the program on either side.
    EXPECT_TRUE(p.client.postsOfType(ZQP_C_KEEPALIVE).empty());
    EXPECT_TRUE(p.server.postsOfType(ZQP_C_KEEPALIVE).empty());

    // The server goes silent: the client gives it up 12,000 ms after it last heard from it.
    p.drop = [](const SentDatagram& d) { return d.type() == ZQP_S_KEEPALIVEOK; };
    // The last answer was received at this moment, so the silence is measured from here.
    const int32_t lastHeard = p.clock.load();
    p.advance(12000, 10);
    // The limit has to be exceeded, not just reached: at 12,000 ms the connection still stands,
    // and the next 10 ms step ends it at 12,010.
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
    p.advance(10, 10);
    EXPECT_EQ(p.state(), USS_CLIENT_NONE);
    EXPECT_EQ(p.clock.load() - lastHeard, 12010);
    const auto lost = p.client.postsOfType(ZQP_CONNECTIONLOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].reference(), p.client.layer->reference());
    // The layer makes this post itself, so there is no sender; the address of the lost peer is in
    // the body, at offset 13.
    EXPECT_EQ(lost[0].sender(), (PeerAddress{}));
    EXPECT_EQ(lost[0].read32(13), p.server.address.address);
    // Taking the event consumes it, so the second call finds none.
    EXPECT_TRUE(p.client.layer->takeLostServerEvent(p.server.address, kGame));
    EXPECT_FALSE(p.client.layer->takeLostServerEvent(p.server.address, kGame));
}

TEST(UdpConnection, ServerDropsASilentClientAfter12000Ms)
{
    Pair p;
    p.join();
    // After the join the client sends nothing but keep-alives, so losing them leaves the server
    // with the join as the last thing it heard. The client gets no answers either; the checks
    // therefore look at the server alone.
    p.drop = [](const SentDatagram& d) { return d.type() == ZQP_C_KEEPALIVE; };
    p.advance(12000, 10);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    p.advance(20, 10);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 0u);
    // As on the client side the event can be taken once; here it comes as an optional that also
    // carries the lost client's address.
    const auto event = p.server.layer->takeLostClientEvent(kGame);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->address, p.client.address);
    EXPECT_EQ(event->lostClient, 1);
    EXPECT_FALSE(p.server.layer->takeLostClientEvent(kGame).has_value());
    const auto lost = p.server.postsOfType(ZQP_CONNECTIONLOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].read32(13), p.client.address.address);
}

TEST(UdpConnection, LeaveIsConfirmedOnlyWhenTheClientHasEverything)
{
    Pair p;
    p.join();
    // Ten packages that never reach the client the first time.
    p.drop = [](const SentDatagram& d) { return d.type() == 0xE830; };
    for (uint8_t i = 0; i < 10; ++i)
        p.server.layer->server_send(kGame, 0xE830, &i, 1);
    // The client now lacks all ten packages, and the predicate stays in place so that repeats of
    // them are lost as well.
    p.settle();
    p.client.layer->client_leave(p.server.address, kGame, false);
    p.settle();
    EXPECT_EQ(p.state(), USS_CLIENT_LEAVING);
    EXPECT_TRUE(p.sentOfType(ZQP_S_LEAVEOK).empty());
    // The server keeps the client listed while it withholds the confirmation; without the record
    // it could not send the missing packages again.
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    EXPECT_EQ(p.server.postsOfType(ZQP_C_LEAVE).size(), 1u);

    // Resends get through now: the repeated request is confirmed once the client holds all ten.
    p.drop = nullptr;
    // The wait is for the record itself to disappear, which happens on the client when the leave
    // has been confirmed.
    ASSERT_TRUE(p.runUntil([&] { return p.client.layer->findConnection(p.server.address, kGame) == nullptr; }, 5000));
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 0u);
    const auto got = p.client.postsOfType(0xE830);
    ASSERT_EQ(got.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(got[i].number(), i);
    // The requests made while packages were missing got no answer, so one confirmation is all that
    // was ever sent.
    EXPECT_EQ(p.sentOfType(ZQP_S_LEAVEOK).size(), 1u);
}

TEST(UdpConnection, LeaveWaitsForWhatTheClientSent)
{
    Pair p;
    p.join();
    p.drop = [](const SentDatagram& d) { return d.type() == 0xE030; };
    for (uint8_t i = 0; i < 3; ++i)
        p.client.layer->client_send(p.server.address, kGame, 0xE030, &i, 1);
    // The leave itself is not dropped: it overtakes the three lost packages and reaches the server
    // first.
    p.client.layer->client_leave(p.server.address, kGame, false);
    p.settle();
    EXPECT_TRUE(p.sentOfType(ZQP_S_LEAVEOK).empty());
    p.drop = nullptr;
    ASSERT_TRUE(p.runUntil([&] { return p.state() == USS_CLIENT_NONE || !p.client.layer->findConnection(p.server.address, kGame); }, 5000));
    const auto got = p.server.postsOfType(0xE030);
    ASSERT_EQ(got.size(), 3u);
    // The client's packages reach the service before its leave does.
    size_t leaveAt = 0;
    // Both loops keep the last index found. If no leave had been posted, leaveAt would stay 0 and
    // the comparison at the end would fail, so it also proves that the leave arrived.
    for (size_t i = 0; i < p.server.posts.size(); ++i)
        if (p.server.posts[i].type() == ZQP_C_LEAVE)
            leaveAt = i;
    size_t lastPackage = 0;
    for (size_t i = 0; i < p.server.posts.size(); ++i)
        if (p.server.posts[i].type() == 0xE030)
            lastPackage = i;
    EXPECT_LT(lastPackage, leaveAt);
}

TEST(UdpConnection, LeaveOfAnUnknownClientIsConfirmedAtOnce)
{
    Pair p;
    // The client never joined, and the datagram is sent raw, so neither side has a record of the
    // other. Answering anyway lets a client whose record is already gone on the server finish its
    // leave.
    const auto leave = datagram(kGame, ZQP_C_LEAVE, {0xFFFFFFFF, 0xFFFFFFFF});
    p.client.layer->sendRaw(p.server.address, leave.data(), leave.size());
    p.settle();
    EXPECT_EQ(p.sentOfType(ZQP_S_LEAVEOK).size(), 1u);
    EXPECT_EQ(p.server.postsOfType(ZQP_C_LEAVE).size(), 1u);
}

TEST(UdpConnection, JoinWhileLeavingRejoinsAfterTheConfirmedLeave)
{
    Pair p;
    p.join();
    LogCapture log;
    // Losing the leave keeps the client in the leaving state long enough to ask for a join in the
    // middle of it.
    p.drop = [](const SentDatagram& d) { return d.type() == ZQP_C_LEAVE; };
    p.client.layer->client_leave(p.server.address, kGame, false);
    p.client.layer->client_join(p.server.address, kGame);
    EXPECT_EQ(p.state(), USS_CLIENT_LEAVING_WITHREJOIN);
    p.drop = nullptr;
    // A repeated leave gets through, its confirmation starts the join again, and that join is
    // answered, all without another call from the program.
    ASSERT_TRUE(p.runUntil([&] { return p.state() == USS_CLIENT_JOINED; }, 3000));
    EXPECT_TRUE(log.contains(" - ok, restarting join now...\n"));
    // One client, not two: the new join does not add to a leftover record of the old one.
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
}

TEST(UdpConnection, ServerShutdownMakesEveryClientLeave)
{
    Pair p;
    Pair::Node& second = p.addNode();
    p.join();
    second.layer->client_join(p.server.address, kGame);
    p.settle();
    ASSERT_EQ(p.server.layer->server_getClientCount(kGame), 2u);
    LogCapture log;
    p.server.layer->server_shutdown(kGame);
    // With clients still connected the server is only marked as closing; it has to stay in the
    // table until they have left.
    ASSERT_NE(p.server.layer->findServer(kGame), nullptr);
    EXPECT_EQ(p.server.layer->findServer(kGame)->state, USS_SERVER_CLOSING);
    // The record goes once both clients have left, with no further call from the program.
    p.advance(100, 10);
    EXPECT_EQ(p.server.layer->findServer(kGame), nullptr);
    EXPECT_EQ(p.client.layer->findConnection(p.server.address, kGame), nullptr);
    EXPECT_EQ(second.layer->findConnection(p.server.address, kGame), nullptr);
    EXPECT_EQ(p.client.postsOfType(ZQP_S_SHUTDOWN).size(), 1u);
    EXPECT_TRUE(log.contains(" - ok\n"));
    // A closing server refuses joins; a removed one no longer answers.
    p.client.layer->client_join(p.server.address, kGame);
    p.settle();
    // A rejection would show as USS_CLIENT_REJECTED; still joining means that no answer came at
    // all.
    EXPECT_EQ(p.state(), USS_CLIENT_JOINING);
}

TEST(UdpConnection, ShutdownOfAServerWithoutClientsRemovesItAtOnce)
{
    Pair p;
    // The constructor of Pair has already added this service, and an id can be served only once.
    EXPECT_FALSE(p.server.layer->server_add(kGame));
    p.server.layer->server_shutdown(kGame);
    EXPECT_EQ(p.server.layer->findServer(kGame), nullptr);
    // Nobody had to leave, so the id is free again without pumping.
    EXPECT_TRUE(p.server.layer->server_add(kGame));
}

TEST(UdpConnection, LayerShutdownEmptiesTheTables)
{
    Pair p;
    p.join();
    p.client.layer->addMasterContact(p.server.address, "de", 3, 1, 77);
    ASSERT_TRUE(p.client.layer->findMasterContact(p.server.address).has_value());
    EXPECT_STREQ(p.client.layer->findMasterContact(p.server.address)->language, "de");
    // Shutdown has to take effect within the call: nothing is pumped before the checks below.
    p.client.layer->shutdown();
    EXPECT_FALSE(p.client.layer->isStarted());
    EXPECT_EQ(p.client.layer->getLocalPort(), 0);
    EXPECT_EQ(p.client.layer->findConnectionByService(kGame), nullptr);
    EXPECT_FALSE(p.client.layer->findMasterContact(p.server.address).has_value());
    // A stopped layer reports 2, where a raw send that worked returns 0.
    EXPECT_EQ(p.client.layer->sendRaw(p.server.address, nullptr, 0), 2);
}

TEST(UdpConnection, LeavingRemovesTheMasterContactOfThatServer)
{
    Pair p;
    p.join();
    p.client.layer->addMasterContact(p.server.address, "en", 1, 0, 5);
    // The same address with another port: a removal that compared the address alone would take
    // this contact too.
    p.client.layer->addMasterContact({kLoopback, 1}, "fr", 1, 0, 6);
    p.client.layer->client_leave(p.server.address, kGame, false);
    // Checked without settling, since the contact goes when the leave is requested, not when it is
    // confirmed.
    EXPECT_FALSE(p.client.layer->findMasterContact(p.server.address).has_value());
    EXPECT_TRUE(p.client.layer->findMasterContact({kLoopback, 1}).has_value());
}

TEST(UdpConnection, ServiceTypesArePostedUnchangedFromAnyAddress)
{
    Pair p;
    const auto d = datagram(6, 0xF004, {0x01020304});
    p.client.layer->sendRaw(p.server.address, d.data(), d.size());
    p.settle();
    const auto posts = p.server.postsOfType(0xF004);
    ASSERT_EQ(posts.size(), 1u);
    // The datagram follows the 10-byte header byte for byte, its own service id and type included.
    EXPECT_EQ(std::vector<uint8_t>(posts[0].bytes.begin() + 10, posts[0].bytes.end()), d);
    EXPECT_EQ(posts[0].sender(), p.client.address);
}

TEST(UdpConnection, ControlFromAnotherAddressCannotEndOrRedirectAConnection)
{
    Pair p;
    Pair::Node& stranger = p.addNode();
    p.join();
    for (uint16_t type : {ZQP_S_SHUTDOWN, ZQP_S_REJECTJOIN, ZQP_S_LEAVEOK}) {
        // Service and type are what the client would accept from its server; only the sender's
        // address is wrong, so that is what has to stop each of them.
        const auto d = datagram(kGame, type);
        stranger.layer->sendRaw(p.client.address, d.data(), d.size());
    }
    DatagramWriter notice;
    // The body holds two address and port pairs, both naming the stranger here. A client that
    // obeyed would punch them, which the check for ZQP_PUNCH below would show.
    notice.u8(kGame).u16(ZQP_S_PEERADDRESS).u32(kLoopback).u16(stranger.address.port).u32(kLoopback).u16(stranger.address.port);
    stranger.layer->sendRaw(p.client.address, notice.data(), notice.size());
    p.settle();
    EXPECT_EQ(p.state(), USS_CLIENT_JOINED);
    EXPECT_TRUE(p.sentOfType(ZQP_PUNCH).empty());
    EXPECT_TRUE(p.sentOfType(ZQP_C_LEAVE).empty());
}

TEST(UdpConnection, AnnounceExchangesAddressesAndPeersPunch)
{
    Pair p;
    Pair::Node& second = p.addNode();
    p.join();
    second.layer->client_join(p.server.address, kGame);
    p.settle();
    LogCapture log;
    second.layer->announceAddress(p.server.address, kGame);
    p.settle();
    // Both learn the other's addresses (all loopback here) and punch both of them.
    EXPECT_EQ(p.sentOfType(ZQP_S_PEERADDRESS).size(), 4u);
    // Each of the four notices names two addresses, so 4 × 2 = 8 punches go out, and each one is
    // answered.
    EXPECT_EQ(p.sentOfType(ZQP_PUNCH).size(), 8u);
    EXPECT_EQ(p.sentOfType(ZQP_PUNCHOK).size(), 8u);
    EXPECT_TRUE(log.contains("sOutport: "));
    EXPECT_EQ(p.shim.stats().refused, 0u);
}

TEST(UdpConnection, AnnounceFromANonClientIsDropped)
{
    Pair p;
    Pair::Node& stranger = p.addNode();
    p.join();
    LogCapture log;
    // It would learn the client's addresses and make it punch an address of the stranger's choice.
    DatagramWriter announce;
    // The body is an address and a port chosen by the sender, in the same form as in a join.
    announce.u8(kGame).u16(ZQP_C_ANNOUNCE).u32(0x0A000001).u16(9);
    stranger.layer->sendRaw(p.server.address, announce.data(), announce.size());
    p.settle();
    // Nothing may be sent on to either side: no notice to the stranger, and none to the client
    // that would make it punch.
    EXPECT_TRUE(p.sentOfType(ZQP_S_PEERADDRESS).empty());
    EXPECT_TRUE(p.sentOfType(ZQP_PUNCH).empty());
    EXPECT_TRUE(log.contains("not from a client of ours"));
}

TEST(UdpConnection, StartOnATakenPortReportsTheOtherPort)
{
    Pair p;
    _udp::Options o;
    // The test needs only the port, so no thread is started.
    o.receiveThread = false;
    _udp layer(o);
    // The harness's server holds a real socket on that port. The start still succeeds, on another
    // port, so a caller has to ask getLocalPort for the one in use.
    EXPECT_EQ(layer.start(p.server.address.port), _udp::START_OTHERPORT);
    EXPECT_TRUE(layer.isStarted());
    EXPECT_NE(layer.getLocalPort(), 0);
    EXPECT_NE(layer.getLocalPort(), p.server.address.port);
}

TEST(UdpConnection, ReceiveThreadsCarryPackagesBetweenTwoLayers)
{
    // The post callback runs on the server's receive thread while the test thread counts, so both
    // take this lock. Lock and list are declared before the server because its callback refers to
    // them: locals are destroyed in reverse order, so the layer goes first.
    std::mutex m;
    std::vector<Post> got;
    _udp::Options so;
    so.localIp = kLoopback;
    so.post = [&](const uint8_t* b, size_t n) {
        std::lock_guard lock(m);
        got.push_back({std::vector<uint8_t>(b, b + n)});
    };
    _udp server(so);
    _udp::Options co;
    co.localIp = kLoopback;
    co.post = [](const uint8_t*, size_t) {};
    _udp client(co);
    ASSERT_EQ(server.start(0), _udp::START_OK);
    ASSERT_EQ(client.start(0), _udp::START_OK);
    EXPECT_EQ(server.threadState(), _udp::THREAD_RUNNING);
    server.server_add(kGame);
    server.server_setAccept(kGame, true);
    // Starting on port 0 lets the system choose, so the port is known only after the start.
    const PeerAddress to{kLoopback, server.getLocalPort()};
    client.client_join(to, kGame);
    // Real threads on the wall clock: generous limits, for a loaded machine under the sanitizers.
    auto waitFor = [](const std::function<bool()>& condition) {
        // At most 2000 waits of 5 ms, about 10 seconds. Nothing is returned, so each caller checks
        // its condition again afterwards.
        for (int i = 0; i < 2000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitFor([&] { return client.client_getState(to, kGame) == USS_CLIENT_JOINED; });
    ASSERT_EQ(client.client_getState(to, kGame), USS_CLIENT_JOINED);
    for (uint8_t i = 0; i < 100; ++i)
        client.client_send(to, kGame, 0xE030, &i, 1);
    auto count = [&] {
        std::lock_guard lock(m);
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Post& p : got)
            n += p.type() == 0xE030;
        return n;
    };
    waitFor([&] { return count() >= 100; });
    EXPECT_EQ(count(), 100u);
    client.shutdown();
    server.shutdown();
    EXPECT_EQ(server.threadState(), _udp::THREAD_STOPPED);
}

// A client that crashed and came back on the same address joins while the server still lists it:
// the join starts a fresh record, so its packages, numbered from 0 again, are delivered at once.
TEST(UdpConnection, RestartedClientRejoiningFromTheSameAddressPlaysAgainAtOnce)
{
    Pair p;
    p.join();
    for (uint8_t i = 0; i < 5; ++i)
        p.client.layer->client_send(p.server.address, kGame, 0xE030, &i, 1);
    // Lets the packages arrive and puts the next join well after the first, so that it is not
    // taken for a repeat of it.
    p.advance(2000, 50);
    ASSERT_EQ(p.server.postsOfType(0xE030).size(), 5u);

    // The node comes back on the same address with a new layer that knows nothing of the
    // connection, and the server still lists the old client.
    p.restartNode(p.client);
    p.join();
    // The rejoined client replaces its old record instead of being listed twice.
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    for (uint8_t i = 10; i < 13; ++i)
        p.client.layer->client_send(p.server.address, kGame, 0xE030, &i, 1);
    p.settle();
    const auto got = p.server.postsOfType(0xE030);
    ASSERT_EQ(got.size(), 8u);
    for (uint32_t k = 0; k < 3; ++k) {
        // The first five posts date from before the restart. The three new ones start at 0 again;
        // against the old record, which had already received 0 to 4, they would have been taken
        // for duplicates.
        EXPECT_EQ(got[5 + k].number(), k);
        // Offset 17 is the first payload byte: 10 bytes of header, 3 of service and type, 4 of
        // number. The values 10 to 12 tell the new packages from the old.
        EXPECT_EQ(got[5 + k].bytes.at(17), 10 + k);
    }
    // The server's packages reach the new client too.
    const uint8_t v = 7;
    p.server.layer->server_send(kGame, 0xE830, &v, 1);
    p.settle();
    EXPECT_EQ(p.client.postsOfType(0xE830).size(), 1u);
    EXPECT_TRUE(p.server.postsOfType(ZQP_CONNECTIONLOST).empty());
}

// A join that repeats the one just accepted (the client repeats its join every 500 ms until the
// answer comes; the network may duplicate or delay one) keeps the record and what it received.
TEST(UdpConnection, RepeatedJoinRightAfterTheFirstKeepsTheRecord)
{
    Pair p;
    p.join();
    for (uint8_t i = 0; i < 3; ++i)
        p.client.layer->client_send(p.server.address, kGame, 0xE030, &i, 1);
    p.settle();
    auto join = datagram(kGame, ZQP_C_JOIN, {kLoopback});
    join.push_back(0);
    join.push_back(0);
    // Sent raw, so the client goes on numbering where it was, as it would after a duplicate made
    // by the network.
    p.client.layer->sendRaw(p.server.address, join.data(), join.size());
    p.advance(_udp::kRepeatedJoinMs - 100, 50);
    const uint8_t v = 3;
    // This package gets number 3. A record started afresh would expect 0, hold the package back
    // and ask for the missing ones, which the last check rules out.
    p.client.layer->client_send(p.server.address, kGame, 0xE030, &v, 1);
    p.advance(2000, 50);
    const auto got = p.server.postsOfType(0xE030);
    ASSERT_EQ(got.size(), 4u);
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(got[k].number(), k);
    EXPECT_TRUE(p.sentOfType(ZQP_S_RESEND).empty());
}

// Joins beyond the client limit (by default the game's player limit) are refused like any refused
// join and still posted; a listed client is answered as before, and a freed place can be taken.
TEST(UdpConnection, JoinsBeyondTheClientLimitAreRefused)
{
    for (size_t limit : {_udp::kClientLimit, size_t(2)}) {
        SCOPED_TRACE(limit);
        Pair p;  // its client is the first of `limit`
        // The first pass leaves the limit unset, which tests the default itself and not just the
        // setter.
        if (limit != _udp::kClientLimit)
            p.server.layer->server_setClientLimit(kGame, limit);
        std::vector<UdpHarness::Node*> clients{&p.client};
        // One node more than the limit, so that exactly one is left over.
        while (clients.size() < limit + 1)
            clients.push_back(&p.addNode());
        // The joins go out in list order, so the last node is the one that finds the server full.
        for (UdpHarness::Node* c : clients)
            c->layer->client_join(p.server.address, kGame);
        p.settle();
        auto state = [&](UdpHarness::Node* c) { return c->layer->client_getState(p.server.address, kGame); };
        for (size_t i = 0; i < limit; ++i)
            EXPECT_EQ(state(clients[i]), USS_CLIENT_JOINED);
        UdpHarness::Node* extra = clients.back();
        EXPECT_EQ(state(extra), USS_CLIENT_REJECTED);
        EXPECT_EQ(extra->postsOfType(ZQP_S_REJECTJOIN).size(), 1u);
        EXPECT_EQ(p.server.layer->server_getClientCount(kGame), limit);
        // The refused join is posted as well, hence one more than the number of clients.
        EXPECT_EQ(p.server.postsOfType(ZQP_C_JOIN).size(), limit + 1);

        // A listed client that joins again is not refused.
        p.clock += _udp::kRepeatedJoinMs;
        // With the clock moved on, this join counts as a new one from a listed address. The server
        // is full, so it passes only because the client already has a place.
        p.restartNode(p.client);
        p.client.layer->client_join(p.server.address, kGame);
        p.settle();
        EXPECT_EQ(state(&p.client), USS_CLIENT_JOINED);

        // One leaves; the refused one's next join is accepted.
        clients[1]->layer->client_leave(p.server.address, kGame, false);
        // The leave has to be confirmed before the next join arrives, or the server would still be
        // full.
        p.settle();
        extra->layer->client_join(p.server.address, kGame);
        p.settle();
        EXPECT_EQ(state(extra), USS_CLIENT_JOINED);
        EXPECT_EQ(p.server.layer->server_getClientCount(kGame), limit);
    }
}

namespace {

// The system's sockets behind the shim, counting the receive thread's waits.
struct CountingSockets : platform::FaultyUdpSockets {
    CountingSockets() : platform::FaultyUdpSockets(1) {}
    bool waitReadable(platform::SocketHandle socket, uint32_t milliseconds) override
    {
        // Counted on entry, before the wait blocks, so a test can see that a wait has begun
        // without waiting for its end.
        ++shortWaits;
        return platform::FaultyUdpSockets::waitReadable(socket, milliseconds);
    }
    bool waitReadableOrWoken(platform::SocketHandle socket, const platform::WakeSignal& wake,
                             uint32_t milliseconds) override
    {
        ++idleWaits;
        return platform::FaultyUdpSockets::waitReadableOrWoken(socket, wake, milliseconds);
    }
    // Raised on the receive thread and read on the test thread, hence atomic.
    std::atomic<int> shortWaits{0};
    std::atomic<int> idleWaits{0};
};

// Polls the condition every millisecond for at most `limitMs`; true when it held.
bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    for (int i = 0; i < limitMs && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tested once more after the loop, so a condition that came true during the last sleep still
    // counts; with a limit of 0 this is the only test.
    return condition();
}

}  // namespace

// With nothing to resend or keep alive, the receive thread waits on its socket instead of waking
// every 5 ms; a join ends that wait and brings the short waits back while the join is open.
TEST(UdpConnection, AnIdleReceiveThreadWaitsOnItsSocketUntilAJoinWakesIt)
{
    // Declared before the layer, which keeps a pointer to it and is therefore destroyed first.
    CountingSockets sockets;
    _udp::Options o;
    o.sockets = &sockets;
    o.localIp = kLoopback;
    o.post = [](const uint8_t*, size_t) {};
    _udp layer(o);
    ASSERT_EQ(layer.start(0), _udp::START_OK);
    // The first idle wait shows that the thread has settled; only then is the count of short waits
    // a steady base for the comparison.
    ASSERT_TRUE(waitFor([&] { return sockets.idleWaits.load() >= 1; }, 10000));
    const int shortBefore = sockets.shortWaits.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // 200 ms of 5 ms polling would be 40 waits; the idle wait lasts up to a second.
    EXPECT_LE(sockets.idleWaits.load(), 2);
    // Not one short wait may have been added while the layer was idle.
    EXPECT_EQ(sockets.shortWaits.load(), shortBefore);

    // A join to a quiet port on loopback keeps the layer busy resending it.
    CountingSockets quietSockets;
    _udp::Options quietOptions;
    quietOptions.sockets = &quietSockets;
    // Without a thread, and never pumped, this layer leaves the join unanswered. Its socket is
    // open all the same, so the port exists.
    quietOptions.receiveThread = false;
    quietOptions.localIp = kLoopback;
    _udp quiet(quietOptions);
    ASSERT_EQ(quiet.start(0), _udp::START_OK);
    layer.client_join({kLoopback, quiet.getLocalPort()}, kGame);
    // Ten more short waits can come only from a thread that left its idle wait and keeps polling
    // for the next repeat of the join.
    EXPECT_TRUE(waitFor([&] { return sockets.shortWaits.load() >= shortBefore + 10; }, 20000));
    EXPECT_EQ(layer.client_getState({kLoopback, quiet.getLocalPort()}, kGame), USS_CLIENT_JOINING);
    layer.shutdown();
    quiet.shutdown();
}
