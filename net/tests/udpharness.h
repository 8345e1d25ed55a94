#pragma once
// Test harness: several UDP layers in one process on loopback, through the fault-injecting socket
// shim, on one fake millisecond clock, pumped by the test (no receive threads).

#include "net/datagram.h"
#include "net/udp.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zq::test {

inline constexpr uint32_t kLoopback = 0x7F000001;

struct SentDatagram {
    platform::SockAddr4 to;
    std::vector<uint8_t> bytes;
    uint16_t type() const { return bytes.size() >= 3 ? uint16_t(bytes[1] | bytes[2] << 8) : 0; }
    uint32_t number() const
    {
        return bytes.size() >= 7 ? uint32_t(bytes[3] | bytes[4] << 8 | bytes[5] << 16 | uint32_t(bytes[6]) << 24) : 0;
    }
};

// A posted ServicePacket, decoded.
struct Post {
    std::vector<uint8_t> bytes;
    int32_t reference() const { return int32_t(read32(0)); }
    PeerAddress sender() const { return {read32(4), uint16_t(bytes[8] | bytes[9] << 8)}; }
    uint8_t serviceId() const { return bytes[10]; }
    uint16_t type() const { return uint16_t(bytes[11] | bytes[12] << 8); }
    uint32_t number() const { return read32(13); }
    uint32_t read32(size_t at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
};

class UdpHarness {
public:
    struct Node {
        std::unique_ptr<_udp> layer;
        std::vector<Post> posts;
        PeerAddress address;

        std::vector<Post> postsOfType(uint16_t type) const
        {
            std::vector<Post> out;
            for (const Post& p : posts)
                if (p.type() == type)
                    out.push_back(p);
            return out;
        }
    };

    explicit UdpHarness(uint32_t seed = 1)
        : shim(seed, platform::systemUdpSockets(), [this] { return uint32_t(clock.load()); })
    {
        shim.setDropHook([this](platform::SocketHandle, const platform::SockAddr4& to, const uint8_t* data,
                                size_t length) {
            SentDatagram d{to, std::vector<uint8_t>(data, data + length)};
            const bool dropped = drop && drop(d);
            if (record)
                sent.push_back(std::move(d));
            return dropped;
        });
    }

    Node& addNode(int socketBuffer = _udp::kSocketBuffer)
    {
        Node& n = nodes.emplace_back();
        n.layer = makeLayer(n, socketBuffer);
        EXPECT_EQ(n.layer->start(0), _udp::START_OK);
        n.address = {kLoopback, n.layer->getLocalPort()};
        return n;
    }

    // A crashed and restarted program: a fresh layer on the same port, with nothing of the old one.
    void restartNode(Node& n)
    {
        n.layer.reset();
        n.layer = makeLayer(n, _udp::kSocketBuffer);
        EXPECT_EQ(n.layer->start(n.address.port), _udp::START_OK);
    }

    // Pumps every layer a few times without moving the clock.
    void settle(int rounds = 3)
    {
        for (int r = 0; r < rounds; ++r)
            for (Node& n : nodes)
                n.layer->pump();
    }

    // Moves the clock on by `ms` in steps, pumping every layer after each step.
    void advance(int32_t ms, int32_t step = 10)
    {
        for (int32_t done = 0; done < ms; done += step) {
            clock += step < ms - done ? step : ms - done;
            settle();
        }
    }

    // Advances until the condition holds or the limit passes; true when it held.
    bool runUntil(const std::function<bool()>& condition, int32_t limitMs, int32_t step = 10)
    {
        for (int32_t done = 0; done <= limitMs; done += step) {
            if (condition())
                return true;
            advance(step, step);
        }
        return condition();
    }

    std::vector<SentDatagram> sentOfType(uint16_t type) const
    {
        std::vector<SentDatagram> out;
        for (const SentDatagram& d : sent)
            if (d.type() == type)
                out.push_back(d);
        return out;
    }

    std::unique_ptr<_udp> makeLayer(Node& n, int socketBuffer)
    {
        _udp::Options o;
        o.sockets = &shim;
        o.clock = [this] { return clock.load(); };
        o.post = [&n](const uint8_t* b, size_t len) { n.posts.push_back({std::vector<uint8_t>(b, b + len)}); };
        o.receiveThread = false;
        o.localIp = kLoopback;
        o.socketBuffer = socketBuffer;
        o.trafficLog = &everyLine;
        return std::make_unique<_udp>(o);
    }

    std::atomic<int32_t> clock{100000};
    // The harness's layers log every line about outside datagrams (the limits are tested on their own).
    TrafficLog everyLine{INT32_MAX, INT32_MAX, TrafficLog::kPeriodMs, [this] { return clock.load(); }};
    platform::FaultyUdpSockets shim;
    std::deque<Node> nodes;
    std::function<bool(const SentDatagram&)> drop;
    bool record = true;
    std::vector<SentDatagram> sent;
};

// Collects the texts of the debug log and the severity log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        clear();
        setLogOutputHook(&LogCapture::collect);
        setSeverityLogHook(&LogCapture::collect);
    }
    ~LogCapture()
    {
        setLogOutputHook(nullptr);
        setSeverityLogHook(nullptr);
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex());
        return store();
    }
    bool contains(const std::string& text) const
    {
        for (const std::string& l : lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock(mutex());
        store().clear();
    }

private:
    static void collect(const char* text)
    {
        std::lock_guard lock(mutex());
        store().push_back(text);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

// Keeps the debug log quiet while it lives (the layer logs every resend request).
class QuietLog {
public:
    QuietLog() { setLogOutputHook(&QuietLog::drop); }
    ~QuietLog() { setLogOutputHook(nullptr); }

private:
    static void drop(const char*) {}
};

inline std::vector<uint8_t> datagram(uint8_t serviceId, uint16_t type, std::initializer_list<uint32_t> u32s = {})
{
    DatagramWriter w;
    w.u8(serviceId).u16(type);
    for (uint32_t v : u32s)
        w.u32(v);
    return w.bytes();
}

}  // namespace zq::test
