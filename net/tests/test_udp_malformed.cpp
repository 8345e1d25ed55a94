/*
 * Checks how the UDP layer treats datagrams of the wrong size or of an unknown type, on the
 * receiving and on the sending side. The first two tests hand their bytes straight to
 * receiveDatagram, the third goes through the loopback socket, and the last stays within one
 * sending layer. The harness layers run without receive threads on one shared fake clock, so a
 * datagram waiting in a socket is read only when settle pumps the layers.
 */
#include "udpharness.h"

#include "net/udpprotocol.h"

using namespace zq;
using namespace zq::test;

namespace {

constexpr uint8_t kGame = UDP_SERVICE_GAME;

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list)
{
    return std::vector<uint8_t>(list);
}

// The length must not exceed the datagram's own size: resize would otherwise pad with zero bytes
// and build a longer datagram instead of a truncated one.
std::vector<uint8_t> cut(std::vector<uint8_t> d, size_t length)
{
    d.resize(length);
    return d;
}

struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
};

// What both layers hold, to see that a dropped datagram changed nothing.
struct Snapshot {
    size_t serverPosts, clientPosts, sent;
    uint16_t state;
    size_t clients;
    uint32_t clientCounter, serverCounter;
    // The defaulted comparison covers each member, so a field added here joins the check without
    // further code.
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

TEST(UdpMalformed, EveryControlTypeIsDroppedWithALogLineAndChangesNothing)
{
    UdpHarness h;
    // The harness keeps its nodes in a deque, so this reference stays valid when the second node
    // is added.
    auto& server = h.addNode();
    auto& client = h.addNode();
    server.layer->server_add(kGame);
    server.layer->server_setAccept(kGame, true);
    client.layer->client_join(server.address, kGame);
    h.settle();
    ASSERT_EQ(client.layer->client_getState(server.address, kGame), USS_CLIENT_JOINED);
    // Three packages each way move the receive counters off zero, so a counter that is reset shows
    // up as well as one that advances.
    for (uint8_t i = 0; i < 3; ++i) {
        server.layer->server_send(kGame, 0xE830, &i, 1);
        client.layer->client_send(server.address, kGame, 0xE030, &i, 1);
    }
    h.settle();

    // Needs a joined client: clients.at(0) throws on an empty list. The sent count covers both
    // nodes, so even a reply to a malformed datagram would break the equality.
    auto snapshot = [&] {
        ClientConnection* c = client.layer->findConnection(server.address, kGame);
        return Snapshot{server.posts.size(), client.posts.size(), h.sent.size(),
                        client.layer->client_getState(server.address, kGame),
                        server.layer->server_getClientCount(kGame), c ? c->received.counter() : 0,
                        server.layer->findServer(kGame)->clients.at(0).received.counter()};
    };

    // The cut numbered datagrams carry number 3, the one due next after 0, 1 and 2, so their
    // length is what rules them out and not a stale number. In the resend cases the values are
    // pairs of start and count: 40 + 40 asks for 80 numbers although neither run alone exceeds 64.
    const std::vector<Case> toServer = {
        {"empty", {}},
        {"one byte", bytes({kGame})},
        {"two bytes", bytes({kGame, 0x30})},
        {"numbered, 5 bytes", cut(datagram(kGame, 0xE030, {3}), 5)},
        {"numbered, 6 bytes", cut(datagram(kGame, 0xE030, {3}), 6)},
        {"join, header only", datagram(kGame, ZQP_C_JOIN)},
        {"join, 8 bytes", cut(datagram(kGame, ZQP_C_JOIN, {kLoopback, 0}), 8)},
        {"leave, 10 bytes", cut(datagram(kGame, ZQP_C_LEAVE, {2, 2}), 10)},
        {"keep-alive, 12 bytes", cut(datagram(kGame, ZQP_C_KEEPALIVE, {0, 0, 0}), 12)},
        {"resend, no runs", datagram(kGame, ZQP_C_RESEND)},
        {"resend, half a run", cut(datagram(kGame, ZQP_C_RESEND, {0, 1}), 10)},
        {"resend, count 65", datagram(kGame, ZQP_C_RESEND, {0, 65})},
        {"resend, count 0xFFFFFFFF", datagram(kGame, ZQP_C_RESEND, {0, 0xFFFFFFFF})},
        {"resend, runs over 64 numbers", datagram(kGame, ZQP_C_RESEND, {0, 40, 100, 40})},
        {"announce, 8 bytes", cut(datagram(kGame, ZQP_C_ANNOUNCE, {kLoopback, 0}), 8)},
        {"connection lost from the network", datagram(kGame, ZQP_CONNECTIONLOST, {kLoopback, 0})},
        {"unknown 0xF005", datagram(kGame, 0xF005)},
        {"unknown 0xF806", datagram(kGame, 0xF806)},
        {"unknown 0xF904", datagram(kGame, 0xF904)},
        {"unknown 0xFFFF", datagram(kGame, 0xFFFF, {1, 2})},
    };
    const std::vector<Case> toClient = {
        {"numbered, 6 bytes", cut(datagram(kGame, 0xE830, {3}), 6)},
        {"join ok, 6 bytes", cut(datagram(kGame, ZQP_S_JOINOK, {0}), 6)},
        {"keep-alive ok, 10 bytes", cut(datagram(kGame, ZQP_S_KEEPALIVEOK, {0, 9}), 10)},
        {"resend, no runs", datagram(kGame, ZQP_S_RESEND)},
        {"resend, count 65", datagram(kGame, ZQP_S_RESEND, {0, 65})},
        {"resend, 65 runs", [] {
             DatagramWriter w;
             w.u8(kGame).u16(ZQP_S_RESEND);
             // Each run has count 0, so the total stays 0 and a limit on the total alone would let
             // this through; it is the 65 runs that are too many.
             for (uint32_t i = 0; i < 65; ++i)
                 w.u32(i * 2).u32(0);
             return w.bytes();
         }()},
        {"peer address, 14 bytes", cut(datagram(kGame, ZQP_S_PEERADDRESS, {kLoopback, 0, 0, 0}), 14)},
        {"unknown 0xF8FF", datagram(kGame, 0xF8FF)},
    };

    LogCapture log;
    auto check = [&](UdpHarness::Node& target, const PeerAddress& from, const Case& c) {
        const Snapshot before = snapshot();
        // Cleared for each case, or the line logged for an earlier datagram would satisfy the
        // check below.
        log.clear();
        target.layer->receiveDatagram(from, c.datagram.data(), c.datagram.size());
        // One round lets a reply or a post surface before the second snapshot. The clock stands
        // still, so no time passes for the layers between the two snapshots.
        h.settle(1);
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_TRUE(log.contains("[_udp] dropped datagram from ")) << c.name;
    };
    for (const Case& c : toServer)
        check(server, client.address, c);
    for (const Case& c : toClient)
        check(client, server.address, c);

    // The layers still work.
    const uint8_t v = 9;
    server.layer->server_send(kGame, 0xE830, &v, 1);
    h.settle();
    // Three packages from the setup plus this one; it arrives only if the numbering survived the
    // malformed datagrams.
    EXPECT_EQ(client.postsOfType(0xE830).size(), 4u);
}

TEST(UdpMalformed, LongerControlDatagramsAreReadOnlyAsFarAsTheirFields)
{
    UdpHarness h;
    auto& server = h.addNode();
    auto& client = h.addNode();
    server.layer->server_add(kGame);
    server.layer->server_setAccept(kGame, true);
    // A join with trailing bytes is still a join.
    auto join = datagram(kGame, ZQP_C_JOIN, {kLoopback, 0x12345678});
    // The datagram is 11 bytes long: 3 of header and two values of 4. The server is checked
    // without a settle, so the join has to take effect within this call.
    server.layer->receiveDatagram(client.address, join.data(), join.size());
    EXPECT_EQ(server.layer->server_getClientCount(kGame), 1u);
}

TEST(UdpMalformed, OversizedDatagramFromTheNetworkIsDropped)
{
    UdpHarness h;
    auto& server = h.addNode();
    auto& client = h.addNode();
    server.layer->server_add(kGame);
    server.layer->server_setAccept(kGame, true);
    LogCapture log;
    std::vector<uint8_t> big = datagram(kGame, 0xF004);
    // Only the tail is filled with 0xAB; the service id and type in front stay intact, so the
    // length is the only thing wrong.
    big.resize(kMaxDatagramSize + 10, 0xAB);
    EXPECT_EQ(client.layer->sendRaw(server.address, big.data(), big.size()), 0);
    const auto ok = datagram(kGame, 0xF004, {1});
    client.layer->sendRaw(server.address, ok.data(), ok.size());
    h.settle();
    // The long one is dropped, the next one still read.
    ASSERT_EQ(server.postsOfType(0xF004).size(), 1u);
    // A post puts 4 bytes of reference and 6 of sender address before the datagram: 10 + 7 = 17.
    EXPECT_EQ(server.postsOfType(0xF004)[0].bytes.size(), 17u);
    EXPECT_TRUE(log.contains("longer than 16374 bytes dropped"));
}

TEST(UdpMalformed, SendsLongerThanADatagramAreRefused)
{
    UdpHarness h;
    auto& server = h.addNode();
    server.layer->server_add(kGame);
    LogCapture log;
    // One byte more than the payload that fits beside the numbered header; the pop_back below
    // brings it to the exact limit.
    std::vector<uint8_t> big(kMaxDatagramSize - kNumberedHeader + 1, 1);
    server.layer->server_send(kGame, 0xE830, big.data(), big.size());
    // A refused send must not use up a package number, since receivers would then wait for a
    // package that was never sent.
    EXPECT_EQ(server.layer->findServer(kGame)->sent.counter(), 0u);
    EXPECT_TRUE(log.contains("do not fit in one datagram"));
    big.pop_back();
    server.layer->server_send(kGame, 0xE830, big.data(), big.size());
    EXPECT_EQ(server.layer->findServer(kGame)->sent.counter(), 1u);
}
