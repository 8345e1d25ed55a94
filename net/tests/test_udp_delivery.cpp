#include "udpharness.h"

#include "net/udpprotocol.h"

using namespace zq;
using namespace zq::test;

namespace {

constexpr uint8_t kGame = UDP_SERVICE_GAME;
constexpr uint8_t kFile = UDP_SERVICE_FILE;

struct Pair : UdpHarness {
    Node& server;
    Node& client;
    uint8_t service;

    explicit Pair(uint8_t serviceId = kGame, uint32_t seed = 1)
        : UdpHarness(seed), server(addNode()), client(addNode()), service(serviceId)
    {
        server.layer->server_add(service);
        server.layer->server_setAccept(service, true);
        client.layer->client_join(server.address, service);
        settle();
        EXPECT_EQ(client.layer->client_getState(server.address, service), USS_CLIENT_JOINED);
    }
};

std::vector<uint8_t> payload(uint32_t i)
{
    DatagramWriter w;
    w.u32(i).u32(~i);
    return w.bytes();
}

// The payload values of the numbered posts of a type, in delivery order.
std::vector<uint32_t> delivered(const UdpHarness::Node& node, uint16_t type)
{
    std::vector<uint32_t> values;
    for (const Post& p : node.posts) {
        if (p.type() != type)
            continue;
        EXPECT_EQ(p.bytes.size(), 17u + 8u);
        EXPECT_EQ(p.read32(21), ~p.read32(17));
        values.push_back(p.read32(17));
    }
    return values;
}

}  // namespace

TEST(UdpDelivery, TenThousandDatagramsThroughLossDuplicationAndReorderArriveOnceInOrder)
{
    Pair p(kGame, 20261214);
    p.record = false;
    p.shim.setFaults({.loss = 0.2, .duplicate = 0.2, .reorder = 0.2, .delayMinMs = 0, .delayMaxMs = 15});
    constexpr uint32_t kCount = 10000;
    auto count = [](const UdpHarness::Node& n, uint16_t type) {
        size_t c = 0;
        for (const Post& post : n.posts)
            c += post.type() == type;
        return c;
    };
    // Both directions at once, 300 datagrams a second each: what one peer can recover through
    // 20% loss with a request of 64 numbers every 500 ms.
    uint32_t next = 0;
    while (next < kCount) {
        for (int k = 0; k < 3 && next < kCount; ++k, ++next) {
            const auto b = payload(next);
            p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
            p.client.layer->client_send(p.server.address, kGame, 0xE030, b.data(), b.size());
        }
        p.advance(10, 10);
    }
    ASSERT_TRUE(p.runUntil([&] { return count(p.client, 0xE830) >= kCount && count(p.server, 0xE030) >= kCount; },
                           20000, 20));
    p.advance(3000, 20);  // late duplicates must not be delivered again

    std::vector<uint32_t> expected(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        expected[i] = i;
    EXPECT_EQ(delivered(p.client, 0xE830), expected);
    EXPECT_EQ(delivered(p.server, 0xE030), expected);
    const auto stats = p.shim.stats();
    EXPECT_GT(stats.dropped, 4000u);
    EXPECT_GT(stats.duplicated, 3000u);
    EXPECT_GT(stats.reordered, 3000u);
    EXPECT_TRUE(p.client.postsOfType(ZQP_CONNECTIONLOST).empty());
    EXPECT_EQ(p.client.layer->client_getState(p.server.address, kGame), USS_CLIENT_JOINED);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
}

TEST(UdpDelivery, ResendRequestEncodesTheMissingNumbersAsRuns)
{
    Pair p;
    // Packages 0..5 sent; 1, 4 and 5 never arrive.
    p.drop = [](const SentDatagram& d) {
        return d.type() == 0xE830 && (d.number() == 1 || d.number() >= 4);
    };
    for (uint32_t i = 0; i < 6; ++i) {
        const auto b = payload(i);
        p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    }
    p.settle();
    EXPECT_EQ(delivered(p.client, 0xE830), (std::vector<uint32_t>{0}));
    // The first request knows only the gap; after a keep-alive answer announced 5 it asks for the tail.
    const std::vector<uint8_t> first = {kGame, 0x03, 0xF0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> full = {kGame, 0x03, 0xF0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_FALSE(p.sentOfType(ZQP_C_RESEND).empty());
    EXPECT_EQ(p.sentOfType(ZQP_C_RESEND)[0].bytes, first);
    p.advance(1600, 10);
    const auto requests = p.sentOfType(ZQP_C_RESEND);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.back().bytes, full);
    // Requests go every 500 ms, not faster.
    EXPECT_LE(requests.size(), 5u);
    p.drop = nullptr;
    p.advance(600, 10);
    EXPECT_EQ(delivered(p.client, 0xE830), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(UdpDelivery, AResendRequestCarriesAtMost64Numbers)
{
    Pair p;
    p.drop = [](const SentDatagram& d) { return d.type() == 0xE830 && d.number() < 70; };
    for (uint32_t i = 0; i < 70; ++i) {
        const auto b = payload(i);
        p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    }
    // Let the keep-alive answer announce 69, then look at the requests: the first 64 numbers, and
    // at once after them the 6 not asked for yet.
    p.advance(1100, 10);
    const auto requests = p.sentOfType(ZQP_C_RESEND);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, (std::vector<uint8_t>{kGame, 0x03, 0xF0, 0, 0, 0, 0, 64, 0, 0, 0}));
    EXPECT_EQ(requests[1].bytes, (std::vector<uint8_t>{kGame, 0x03, 0xF0, 64, 0, 0, 0, 6, 0, 0, 0}));
    p.drop = [](const SentDatagram& d) { return d.type() == 0xE830 && d.number() < 70 && d.bytes.size() == 0; };
    p.advance(1100, 10);
    EXPECT_EQ(delivered(p.client, 0xE830).size(), 70u);
}

TEST(UdpDelivery, AddressedSendsGiveTheOtherClientsEmptyPackages)
{
    Pair p(kFile);
    UdpHarness::Node& other = p.addNode();
    other.layer->client_join(p.server.address, kFile);
    p.settle();
    ASSERT_EQ(p.server.layer->server_getClientCount(kFile), 2u);

    const auto secret = payload(77);
    p.server.layer->server_sendToClient(p.client.address, 0xE851, secret.data(), secret.size());
    const auto shared = payload(78);
    p.server.layer->server_send(kFile, 0xE852, shared.data(), shared.size());
    p.settle();
    EXPECT_EQ(delivered(p.client, 0xE851), (std::vector<uint32_t>{77}));
    EXPECT_TRUE(delivered(other, 0xE851).empty());
    const auto empty = other.postsOfType(ZQP_S_EMPTYPACKAGE);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].number(), 0u);
    EXPECT_EQ(empty[0].bytes.size(), 17u);  // 10-byte header + the 7-byte datagram
    EXPECT_EQ(delivered(other, 0xE852), (std::vector<uint32_t>{78}));
    EXPECT_EQ(delivered(p.client, 0xE852), (std::vector<uint32_t>{78}));
}

TEST(UdpDelivery, AResendOfAPackageMeantForAnotherClientGivesTheEmptyPackage)
{
    Pair p(kFile);
    UdpHarness::Node& other = p.addNode();
    other.layer->client_join(p.server.address, kFile);
    p.settle();
    const PeerAddress otherAddress = other.address;
    // Everything numbered to the other client is lost the first time.
    bool lose = true;
    p.drop = [&](const SentDatagram& d) { return lose && d.to.port == otherAddress.port && d.bytes.size() >= 7 && !isControlType(d.type()); };
    const auto secret = payload(5);
    p.server.layer->server_sendToClient(p.client.address, 0xE851, secret.data(), secret.size());
    const auto shared = payload(6);
    p.server.layer->server_send(kFile, 0xE852, shared.data(), shared.size());
    p.settle();
    lose = false;
    p.sent.clear();
    p.advance(1600, 10);
    // The resend to the other client carried the empty package, never the data.
    size_t resent = 0;
    for (const SentDatagram& d : p.sent) {
        if (d.to.port != otherAddress.port || d.number() != 0 || isControlType(d.type()))
            continue;
        EXPECT_EQ(d.bytes, (std::vector<uint8_t>{kFile, 0x40, 0xE8, 0, 0, 0, 0}));
        ++resent;
    }
    EXPECT_GE(resent, 1u);
    EXPECT_TRUE(delivered(other, 0xE851).empty());
    EXPECT_EQ(other.postsOfType(ZQP_S_EMPTYPACKAGE).size(), 1u);
    EXPECT_EQ(delivered(other, 0xE852), (std::vector<uint32_t>{6}));
}

TEST(UdpDelivery, ARequestForAnExpiredPackageDropsThePeer)
{
    Pair p;
    // 17 packages, then 20 s later the first ones are forgotten.
    for (uint32_t i = 0; i < 17; ++i) {
        const auto b = payload(i);
        p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    }
    p.settle();
    p.advance(20100, 100);
    // A request (crafted, from the client's own address) for number 0 cannot be served.
    const auto request = datagram(kGame, ZQP_C_RESEND, {0, 1});
    p.client.layer->sendRaw(p.server.address, request.data(), request.size());
    p.settle(1);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 0u);
    const auto lost = p.server.postsOfType(ZQP_CONNECTIONLOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].reference(), 0);
    EXPECT_TRUE(p.server.layer->takeLostClientEvent(kGame).has_value());
}

TEST(UdpDelivery, AForgedHighestNumberCannotMakeTheServerDropTheClient)
{
    Pair p;
    for (uint32_t i = 0; i < 3; ++i) {
        const auto b = payload(i);
        p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    }
    p.settle();
    // A keep-alive answer forged with the server's address announces numbers never sent; the
    // client asks for them, and the server serves what it has and ignores the rest.
    const auto forged = datagram(kGame, ZQP_S_KEEPALIVEOK, {0, 1000});
    p.client.layer->receiveDatagram(p.server.address, forged.data(), forged.size());
    p.sent.clear();
    p.advance(2000, 20);
    EXPECT_FALSE(p.sentOfType(ZQP_C_RESEND).empty());
    EXPECT_TRUE(p.sentOfType(0xE830).empty());
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
    EXPECT_EQ(p.client.layer->client_getState(p.server.address, kGame), USS_CLIENT_JOINED);
    EXPECT_TRUE(p.server.postsOfType(ZQP_CONNECTIONLOST).empty());
    EXPECT_EQ(delivered(p.client, 0xE830), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(UdpDelivery, ResendRequestsAreRateLimitedPerPeer)
{
    Pair p;
    for (uint32_t i = 0; i < 3; ++i) {
        const auto b = payload(i);
        p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    }
    p.settle();
    p.sent.clear();
    // A peer may have 256 numbers sent again per 100 ms: a flood of requests is served only so far.
    const auto request = datagram(kGame, ZQP_C_RESEND, {0, 3});
    for (int i = 0; i < 200; ++i)
        p.client.layer->sendRaw(p.server.address, request.data(), request.size());
    p.settle(1);
    const size_t served = p.sentOfType(0xE830).size();
    EXPECT_GE(served, 256u);
    EXPECT_LE(served, 258u);
    p.client.layer->sendRaw(p.server.address, request.data(), request.size());
    p.settle(1);
    EXPECT_EQ(p.sentOfType(0xE830).size(), served);
    p.clock += 100;
    p.client.layer->sendRaw(p.server.address, request.data(), request.size());
    p.settle(1);
    EXPECT_EQ(p.sentOfType(0xE830).size(), served + 3);
}

TEST(UdpDelivery, ARequestFromANonClientIsNotServed)
{
    Pair p;
    UdpHarness::Node& stranger = p.addNode();
    const auto b = payload(1);
    p.server.layer->server_send(kGame, 0xE830, b.data(), b.size());
    p.settle();
    p.sent.clear();
    const auto request = datagram(kGame, ZQP_C_RESEND, {0, 1});
    stranger.layer->sendRaw(p.server.address, request.data(), request.size());
    p.settle(1);
    EXPECT_TRUE(p.sentOfType(0xE830).empty());
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
}

TEST(UdpDelivery, PackagesFarAheadOfAGapAreNotKeptButAskedForLater)
{
    QuietLog quiet;
    Pair p;
    p.record = false;
    bool holdGap = true;
    p.drop = [&](const SentDatagram& d) { return holdGap && d.type() == 0xE030 && d.number() == 0; };
    // Package 0 stays lost while the client sends past the window, in bursts the socket can take
    // (the send window lets them out as the time passes).
    constexpr uint32_t kCount = _udp::kReceiveWindow + 10;
    for (uint32_t i = 0; i < kCount; ++i) {
        const auto b = payload(i);
        p.client.layer->client_send(p.server.address, kGame, 0xE030, b.data(), b.size());
        if (i % 256 == 255) {
            p.clock += SendWindows::kDrainPeriodMs;
            p.settle(1);
        }
    }
    while (p.client.layer->waitingToSend()) {
        p.clock += SendWindows::kDrainPeriodMs;
        p.settle(1);
    }
    // A crafted package far beyond the window is not kept either.
    const auto far = datagram(kGame, 0xE030, {0xFFFFFF00});
    p.client.layer->sendRaw(p.server.address, far.data(), far.size());
    p.settle();
    {
        auto lock = _udp::lock();
        const _pbRecv& store = p.server.layer->findServer(kGame)->clients.at(0).received;
        EXPECT_EQ(store.counter(), 0u);
        EXPECT_EQ(store.count(), size_t(_udp::kReceiveWindow - 1));
        EXPECT_FALSE(store.holds(_udp::kReceiveWindow));
        EXPECT_FALSE(store.holds(0xFFFFFF00));
    }
    // The gap is filled, then the packages beyond the window come again on request.
    holdGap = false;
    auto count = [&] {
        size_t c = 0;
        for (const Post& post : p.server.posts)
            c += post.type() == 0xE030;
        return c;
    };
    ASSERT_TRUE(p.runUntil([&] { return count() >= kCount; }, 10000, 20));
    std::vector<uint32_t> expected(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        expected[i] = i;
    EXPECT_EQ(delivered(p.server, 0xE030), expected);
    EXPECT_EQ(p.server.layer->server_getClientCount(kGame), 1u);
}
