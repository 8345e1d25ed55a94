// Speed of the game-message layer: a host writes 1 MB of mixed object messages, a client receives
// them package by package and dispatches them into recording actions; memcpy of the same bytes for
// comparison; and the insertion of a package into a queue that already holds 100.
#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/fakeshell.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTotalBytes = 1 << 20;
constexpr NetStream kS = NetStream::Scheduled;

void quiet(const char*) {}

// Forwards every flushed package to the client.
class Pipe final : public INetMsgTransport {
public:
    // Must be set before the host's first flush, as send() uses it without asking.
    CNetMsgLayer* to = nullptr;
    int64_t bytes = 0;
    bool send(const uint8_t* data, int32_t length) override
    {
        bytes += length;
        // Receiving and dispatching happen inside the host's send, so when a flush returns, the
        // client has already been given the package and run its queue.
        to->receive(data, length, -1);
        to->processQueue(false);
        return true;
    }
};

struct Recorder {
    int64_t messages = 0;
    int64_t sum = 0;
};
// Global because the actions are plain functions with no object of their own; it is reset at the
// start of each iteration.
Recorder g_recorder;

// One action per message kind. It decodes the whole message, so decoding is part of the measured
// work, and counts only those that read correctly.
template <uint16_t Op>
void record(NetMsgContext& ctx)
{
    NetMsg<Op> msg;
    if (netmsgRead(ctx.msg, ctx.length, msg)) {
        ++g_recorder.messages;
        g_recorder.sum += ctx.length;
    }
}

// One round of mixed messages for object n.
void writeObjectMessages(CNetMsgLayer& host, int16_t n)
{
    // The object is chosen first because messages such as SETENERGY and SETPOSITION_IMM carry only
    // their values, not the object they are for.
    host.selectObject(kS, n);
    netmsgWrite(host, kS, NetMsg<NETMSG_SETENERGY>{int16_t(n * 3)});
    netmsgWrite(host, kS, NetMsg<NETMSG_SETPOSITION_IMM>{int16_t(n), int16_t(n + 1)});
    netmsgWrite(host, kS, NetMsg<NETMSG_SETSCNT>{uint8_t(n % 10), int16_t(n)});
    netmsgWrite(host, kS, NetMsg<NETMSG_ADDCOMMANDTOLIST_DEST>{7, 0x20, 1, 2, int16_t(n), 40});
    netmsgWrite(host, kS, NetMsg<NETMSG_PLAYSOUND>{12, 100, 200, n});
    netmsgWrite(host, kS, NetMsg<NETMSG_SETPATHPOS>{int16_t(n), 1.5f});
}

// Must not be copied or moved: the pipe points to the client, the host to the pipe, and the object
// look-up captures this.
struct Sides {
    test::FakeShell hostShell;
    test::FakeShell clientShell;
    CNetMsgLayer host{&hostShell};
    CNetMsgLayer client{&clientShell};
    Pipe pipe;
    std::array<_OBJECT, 256> world{};

    Sides()
    {
        host.session().host = true;
        client.session().client = true;
        pipe.to = &client;
        host.setTransport(&pipe);
        // Host numbers 0 to 255 map to the same numbers on the client, which covers every n the
        // writing loop produces.
        for (size_t i = 0; i < world.size(); ++i) {
            world[i].sObjNr = int16_t(i);
            client.dispatcher().mapObject(int32_t(i), int16_t(i));
        }
        client.dispatcher().setObjectLookup([this](int32_t n) { return n < 256 ? &world[size_t(n)] : nullptr; });
        CNetMsgDispatcher& d = client.dispatcher();
        // One action for each of the six kinds that writeObjectMessages writes with netmsgWrite; a
        // kind added there needs its action here to be counted.
        d.setAction(NetFamily::Client, NETMSG_SETENERGY, &record<NETMSG_SETENERGY>);
        d.setAction(NetFamily::Client, NETMSG_SETPOSITION_IMM, &record<NETMSG_SETPOSITION_IMM>);
        d.setAction(NetFamily::Client, NETMSG_SETSCNT, &record<NETMSG_SETSCNT>);
        d.setAction(NetFamily::Client, NETMSG_ADDCOMMANDTOLIST_DEST, &record<NETMSG_ADDCOMMANDTOLIST_DEST>);
        d.setAction(NetFamily::Client, NETMSG_PLAYSOUND, &record<NETMSG_PLAYSOUND>);
        d.setAction(NetFamily::Client, NETMSG_SETPATHPOS, &record<NETMSG_SETPATHPOS>);
    }
};

void BM_WriteReceiveDispatch1MB(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    Sides sides;
    int64_t messages = 0;
    for (auto _ : state) {
        sides.pipe.bytes = 0;
        g_recorder = {};
        int16_t n = 0;
        // The byte count moves only when the layer sends a package, so the loop relies on the host
        // sending by itself while it is being written to.
        while (sides.pipe.bytes < kTotalBytes) {
            writeObjectMessages(sides.host, n);
            n = int16_t((n + 1) & 255);
        }
        // Sends what is still in the buffer, so its messages are counted in this round and don't
        // run into the next.
        sides.host.flush(kS);
        messages += g_recorder.messages;
        benchmark::DoNotOptimize(g_recorder.sum);
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_WriteReceiveDispatch1MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy1MB(benchmark::State& state)
{
    std::vector<uint8_t> from(kTotalBytes, 0x5A);
    std::vector<uint8_t> to(kTotalBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so the copy can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
}
BENCHMARK(BM_Memcpy1MB)->Unit(benchmark::kMillisecond);

// A package of about 1,000 bytes with a stamp.
std::vector<uint8_t> packageOf(int32_t stamp)
{
    // Two bytes of message number and four left free for the stamp, which is copied in at offset
    // 2.
    std::vector<uint8_t> bytes = {0x1E, 0x00, 0, 0, 0, 0};
    std::memcpy(bytes.data() + 2, &stamp, 4);
    // 166 pairs of 4 + 2 bytes make 996; with the 6 bytes before and the 2 after, the package is
    // 1,004 bytes long.
    for (int i = 0; i < 166; ++i) {
        bytes.insert(bytes.end(), {0x05, 0x02, uint8_t(i), 0});  // SETENERGY
        bytes.insert(bytes.end(), {0x15, 0x00});                  // REPING
    }
    bytes.insert(bytes.end(), {0x1F, 0x00});
    return bytes;
}

void BM_QueueBehind100Packages(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    test::FakeShell shell;
    CNetMsgLayer client(&shell);
    client.session().client = true;
    std::vector<std::vector<uint8_t>> packages;
    // The stamps are 0, 2, 4 and so on up to 198. A late stamp of 100 therefore equals that of the
    // package at index 50, while -1 and 1000 lie outside the range.
    for (int32_t i = 0; i < 100; ++i)
        packages.push_back(packageOf(i * 2));
    const int32_t stamp = int32_t(state.range(0));
    const std::vector<uint8_t> late = packageOf(stamp);
    for (auto _ : state) {
        // The timed receive leaves its package in the queue, so the queue is emptied and filled
        // again to exactly 100 with the clock stopped. Only the insertion of the late package is
        // measured; nothing is dispatched.
        state.PauseTiming();
        client.clearQueue();
        for (const auto& p : packages)
            client.receive(p.data(), int32_t(p.size()), -1);
        state.ResumeTiming();
        client.receive(late.data(), int32_t(late.size()), -1);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(late.size()));
}
// A stamp before all queued packages (everything moves up), in the middle, after all of them.
BENCHMARK(BM_QueueBehind100Packages)->Arg(-1)->Arg(100)->Arg(1000);

}  // namespace
