/*
 * Checks how the layer hands received datagrams to the program's message bus when no poster is
 * set. The first test pumps a server by hand while a harness client sends it a join and a raw chat
 * datagram; both wait on the bus until a listener's key is dispatched. The second test looks at
 * the layer the whole program shares. The bus outlives a test, so the first test drains it before
 * use.
 */
#include "udpharness.h"

#include "net/servicepacket.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/messaging/messagebus.h"

using namespace zq;
using namespace zq::test;

namespace {

struct Received {
    std::vector<std::vector<uint8_t>> payloads;
};

int32_t onServicePacket(int32_t, _datastream& payload, void* userData)
{
    auto* r = static_cast<Received*>(userData);
    r->payloads.emplace_back(payload.getData(), payload.getData() + payload.getSize());
    return 0;
}

}  // namespace

// Without a poster of its own the layer posts on message type 100, keyed by the service id.
TEST(UdpBus, PacketsArePostedOnType100KeyedByService)
{
    _message& bus = _message::getInstance();
    // Messages left by earlier code in this process would otherwise be dispatched to the listeners
    // below.
    while (bus.dispatchOne(ServicePacket::kMessageType)) {
    }
    UdpHarness h;
    _udp::Options o;
    o.sockets = &h.shim;
    o.clock = [&h] { return h.clock.load(); };
    o.receiveThread = false;
    o.localIp = kLoopback;
    _udp server(o);
    ASSERT_EQ(server.start(0), _udp::START_OK);
    EXPECT_EQ(bus.getKeyOffset(ServicePacket::kMessageType), 10);
    server.server_add(UDP_SERVICE_GAME);
    server.server_setAccept(UDP_SERVICE_GAME, true);
    auto& client = h.addNode();
    const PeerAddress to{kLoopback, server.getLocalPort()};
    client.layer->client_join(to, UDP_SERVICE_GAME);
    // The server never added this service, yet its datagram must still be posted under its own
    // key.
    const auto chat = datagram(UDP_SERVICE_CHAT, 0xF004);
    client.layer->sendRaw(to, chat.data(), chat.size());
    for (int i = 0; i < 3; ++i) {
        server.pump();
        h.settle(1);
    }

    Received game;
    Received chatService;
    bus.addKeyListener(&onServicePacket, &game, UDP_SERVICE_GAME);
    bus.addKeyListener(&onServicePacket, &chatService, UDP_SERVICE_CHAT);
    EXPECT_TRUE(bus.dispatchKey(UDP_SERVICE_GAME));
    // Each key held one message, so a second dispatch finds nothing.
    EXPECT_FALSE(bus.dispatchKey(UDP_SERVICE_GAME));
    EXPECT_TRUE(bus.dispatchKey(UDP_SERVICE_CHAT));
    // The listeners point at locals of this test and must go before those do.
    bus.removeListener(ServicePacket::kMessageType, &onServicePacket, &game);
    bus.removeListener(ServicePacket::kMessageType, &onServicePacket, &chatService);

    ASSERT_EQ(game.payloads.size(), 1u);
    const Post join{game.payloads[0]};
    EXPECT_EQ(join.type(), ZQP_C_JOIN);
    EXPECT_EQ(join.reference(), server.reference());
    EXPECT_EQ(join.sender(), client.address);
    ASSERT_EQ(chatService.payloads.size(), 1u);
    EXPECT_EQ(Post{chatService.payloads[0]}.type(), 0xF004);
}

TEST(UdpBus, TheProgramLayerIsOneObject)
{
    _udp& layer = _udp::getInstance();
    EXPECT_EQ(&layer, &_udp::getInstance());
    EXPECT_FALSE(layer.isStarted());
    EXPECT_EQ(_udp::fromReference(layer.reference()), &layer);
}
