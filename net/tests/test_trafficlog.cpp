// The log of lines that outside datagrams cause: a few lines per kind and in all per period, the rest
// counted and told once the period is over; a layer flooded with random datagrams logs a bounded
// number of lines.
#include "net/trafficlog.h"
#include "udpharness.h"

#include "net/udpprotocol.h"

#include <random>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

struct Rig {
    int32_t now = 5000;
    std::vector<std::string> lines;
    TrafficLog log{3, 5, 1000, [this] { return now; }, [this](const char* text) { lines.emplace_back(text); }};
};

TEST(TrafficLog, EachKindAndAllKindsTogetherGetTheirLinesPerPeriodAndTheRestIsCounted)
{
    Rig r;
    for (int i = 0; i < 10; ++i)
        r.log.log("[a] line %d\n", i);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"[a] line 0\n", "[a] line 1\n", "[a] line 2\n"}));
    for (int i = 0; i < 10; ++i)
        r.log.log("[b] line %d\n", i);
    ASSERT_EQ(r.lines.size(), 5u) << "two of b's lines fill the period's five";
    EXPECT_EQ(r.lines[4], "[b] line 1\n");
    r.now += 999;
    r.log.flush();
    EXPECT_EQ(r.lines.size(), 5u) << "the period is not over yet";

    r.now += 1;
    r.log.log("[b] line %d\n", 10);
    ASSERT_EQ(r.lines.size(), 8u);
    EXPECT_EQ(r.lines[5], "[log] 7 more lines like \"[a] line %d\" left out in the last 1 s\n");
    EXPECT_EQ(r.lines[6], "[log] 8 more lines like \"[b] line %d\" left out in the last 1 s\n");
    EXPECT_EQ(r.lines[7], "[b] line 10\n") << "a new period starts with fresh lines";

    // A period with nothing left out says nothing; one that left out says so when flushed.
    r.now += 5000;
    r.log.flush();
    EXPECT_EQ(r.lines.size(), 8u);
    for (int i = 0; i < 4; ++i)
        r.log.log("[c]\n");
    r.now += 1000;
    r.log.flush();
    ASSERT_EQ(r.lines.size(), 12u);
    EXPECT_EQ(r.lines.back(), "[log] 1 more lines like \"[c]\" left out in the last 1 s\n");
}

// 100,000 random datagrams at a layer that serves the game and the session list: every one is
// handled, and the log takes the limit of one period plus one summary line per kind.
TEST(TrafficLog, AFloodOfRandomDatagramsLogsABoundedNumberOfLines)
{
    UdpHarness h;
    std::vector<std::string> lines;
    TrafficLog limited(TrafficLog::kLinesPerKind, TrafficLog::kLinesInAll, TrafficLog::kPeriodMs,
                       [&h] { return h.clock.load(); }, [&lines](const char* text) { lines.emplace_back(text); });
    _udp::Options o;
    o.sockets = &h.shim;
    o.clock = [&h] { return h.clock.load(); };
    size_t posts = 0;
    o.post = [&posts](const uint8_t*, size_t) { ++posts; };
    o.receiveThread = false;
    o.localIp = kLoopback;
    o.trafficLog = &limited;
    _udp layer(o);
    ASSERT_EQ(layer.start(0), _udp::START_OK);
    layer.server_add(UDP_SERVICE_GAME);
    layer.server_setAccept(UDP_SERVICE_GAME, true);
    layer.server_add(UDP_SERVICE_SESSIONLIST);

    LogCapture other;  // what goes to the log besides the traffic log's lines
    std::mt19937 random(7);
    std::vector<uint8_t> datagram;
    for (int i = 0; i < 100000; ++i) {
        datagram.resize(random() % 40);
        for (uint8_t& b : datagram)
            b = uint8_t(random());
        // Half of them at the layer's services with control types, the rest anything at all.
        if (i % 2 == 0 && datagram.size() >= 3) {
            datagram[0] = i % 4 == 0 ? UDP_SERVICE_GAME : UDP_SERVICE_SESSIONLIST;
            datagram[2] = 0xF0 | (datagram[2] & 0x0F);
        }
        const PeerAddress from{kLoopback, uint16_t(1000 + random() % 50000)};
        layer.receiveDatagram(from, datagram.data(), datagram.size());
    }
    EXPECT_LE(lines.size(), size_t(TrafficLog::kLinesInAll));
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LE(other.lines().size(), 10u) << "lines about outside datagrams all go through the traffic log";
    h.clock += TrafficLog::kPeriodMs;
    layer.pump();
    bool counted = false;
    for (const std::string& line : lines)
        counted |= line.rfind("[log] ", 0) == 0 && line.find("more lines like \"[_udp] dropped datagram") != std::string::npos;
    EXPECT_TRUE(counted) << "the drops left out are told";
    EXPECT_LE(lines.size(), size_t(TrafficLog::kLinesInAll) + 20);
    layer.shutdown();
}

}  // namespace
