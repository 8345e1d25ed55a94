#pragma once
// Test harness for the online services: UDP layers on loopback through the harness's socket shim,
// each posting to a message bus of its own (as separate programs would), on the fake clock.

#include "net/servicepacket.h"
#include "net/tests/udpharness.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq::test {

struct ServiceNode {
    _message bus;
    std::unique_ptr<_udp> layer;
    PeerAddress address;
    bool dispatch = true;  // false: the test's services pump their own posts (update)

    std::string text() const { return "127.0.0.1:" + std::to_string(address.port); }
    // A ServicePacket as this node's layer would post it.
    std::vector<uint8_t> packet(const PeerAddress& from, const std::vector<uint8_t>& datagram) const
    {
        return ServicePacket::build(layer->reference(), from, datagram.data(), datagram.size());
    }
};

class ServiceHarness {
public:
    ServiceNode& add()
    {
        ServiceNode& n = nodes.emplace_back();
        n.bus.setKeyOffset(ServicePacket::kMessageType, ServicePacket::kKeyOffset);
        _udp::Options o;
        o.sockets = &udp.shim;
        o.clock = [this] { return udp.clock.load(); };
        o.post = [&n](const uint8_t* b, size_t len) { n.bus.postKeyed(b, int32_t(len)); };
        o.receiveThread = false;
        o.localIp = kLoopback;
        n.layer = std::make_unique<_udp>(o);
        EXPECT_EQ(n.layer->start(0), _udp::START_OK);
        n.address = {kLoopback, n.layer->getLocalPort()};
        return n;
    }

    // Moves the clock on in steps; after each, every layer is pumped and every bus dispatched.
    void run(int32_t ms, int32_t step = 10)
    {
        for (int32_t done = 0; done < ms; done += step) {
            udp.clock += step;
            for (int r = 0; r < 3; ++r)
                for (ServiceNode& n : nodes)
                    n.layer->pump();
            for (ServiceNode& n : nodes)
                if (n.dispatch)
                    while (n.bus.dispatchOne(ServicePacket::kMessageType)) {
                    }
            if (each)
                each();
        }
    }

    bool until(const std::function<bool()>& condition, int32_t limitMs = 5000)
    {
        for (int32_t done = 0; done <= limitMs; done += 10) {
            if (condition())
                return true;
            run(10);
        }
        return condition();
    }


    UdpHarness udp;
    std::deque<ServiceNode> nodes;
    std::function<void()> each;  // runs after every step (services' update)
};

}  // namespace zq::test
