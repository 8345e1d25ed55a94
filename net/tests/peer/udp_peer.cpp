// A second process for the loopback test: joins the game service of a server on 127.0.0.1, sends
// numbered packages, checks that the server's echoes come back once each and in order, reports
// the result in a last package and leaves. Exits 0 when everything arrived.
//
//   udp_peer <server port> <count> <seed>

#include "net/datagram.h"
#include "net/udp.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/perfcounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace zq;

namespace {

// Runs the peer as one straight sequence in main: start a layer over a socket shim that loses,
// doubles and reorders datagrams, join, send, wait for the echoes, report, leave. onPacket is the
// layer's post callback and shares just g_expected and g_outOfOrder with main, which polls them
// through waitFor. The stages that can fail have their own exit codes: 2 for the arguments, 3 for
// the start, 4 for the join, 1 for echoes or leaving.
constexpr uint8_t kGame = 255;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kReportMarker = 0xFFFFFFFF;

// Atomic because main reads it while the layer's callback counts it up; it is both the next number
// due and the number of echoes so far.
std::atomic<uint32_t> g_expected{0};
std::atomic<bool> g_outOfOrder{false};

void quiet(const char*) {}

void onPacket(const uint8_t* bytes, size_t length)
{
    // ServicePacket: 10-byte header, then service id, type, number, payload.
    DatagramReader r(bytes, length);
    uint16_t type = 0;
    uint32_t number = 0;
    uint32_t value = 0;
    // The 10 header bytes and the service id, which leaves the reader at the type.
    r.skip(11);
    if (!r.readU16(type) || type != 0xE830 || !r.readU32(number) || !r.readU32(value))
        return;
    // After 0 and 1 a repeated 1 is compared with 2 and sets the flag. The counter moves on
    // regardless, so a duplicate also pushes the total past count.
    if (value != g_expected.load())
        g_outOfOrder = true;
    ++g_expected;
}

bool waitFor(const std::function<bool()>& condition, int32_t limitMs)
{
    const int32_t start = GetTimeMs();
    while (!condition()) {
        if (GetTimeMs() - start > limitMs)
            return false;
        platform::sleepMs(2);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: udp_peer <server port> <count> <seed>\n");
        return 2;
    }
    setLogOutputHook(&quiet);
    const PeerAddress server{kLoopback, uint16_t(std::atoi(argv[1]))};
    const uint32_t count = uint32_t(std::atoi(argv[2]));

    platform::FaultyUdpSockets shim(uint32_t(std::atoi(argv[3])));
    shim.setFaults({.loss = 0.1, .duplicate = 0.05, .reorder = 0.05});
    _udp::Options options;
    options.sockets = &shim;
    options.post = &onPacket;
    options.localIp = kLoopback;
    _udp layer(options);
    if (layer.start(0) != _udp::START_OK)
        return 3;

    layer.client_join(server, kGame);
    if (!waitFor([&] { return layer.client_getState(server, kGame) == USS_CLIENT_JOINED; }, 10000)) {
        std::fprintf(stderr, "udp_peer: join failed\n");
        return 4;
    }
    for (uint32_t i = 0; i < count; ++i) {
        DatagramWriter w;
        w.u32(i);
        layer.client_send(server, kGame, 0xE030, w.data(), w.size());
        if (i % 20 == 19)
            platform::sleepMs(5);
    }
    // Waits with >= so that a surplus echo also ends the wait; the exact count is tested on the
    // next line.
    const bool all = waitFor([&] { return g_expected.load() >= count; }, 30000);
    const bool ok = all && !g_outOfOrder.load() && g_expected.load() == count;

    DatagramWriter report;
    report.u32(kReportMarker).u32(ok ? 1 : 0).u32(g_expected.load());
    layer.client_send(server, kGame, 0xE030, report.data(), report.size());
    layer.client_leave(server, kGame, false);
    // The leave is a network exchange too, so the layer must keep running until the state is back
    // to none.
    const bool left = waitFor([&] { return layer.client_getState(server, kGame) == USS_CLIENT_NONE; }, 15000);
    layer.shutdown();
    if (!ok)
        std::fprintf(stderr, "udp_peer: %u of %u echoes, order %s\n", g_expected.load(), count,
                     g_outOfOrder.load() ? "broken" : "kept");
    return ok && left ? 0 : 1;
}
