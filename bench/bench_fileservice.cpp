// The file service sending a 256 KB file to one client on loopback through the socket shim, on a
// fake clock stepped 6 ms at a time, at 0 and 20 % loss of every datagram. Reports the delivery
// rate in KB per fake second against the service's ceiling (1024 bytes per 6 ms, 166.7 KB/s) and
// the real time a transfer takes.

#include "net/fileclient.h"
#include "net/fileservice.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/testsupport/faultyudpsockets.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace zq;

namespace {

constexpr size_t kFileSize = 256 * 1024;
// One step equals the service's send period, so each service.update call covers exactly one period
// of sending.
constexpr int32_t kStepMs = CUSHFileService::kSendPeriodMs;

void quiet(const char*) {}

// Returns the path of a new temporary folder holding file.bin. mkdtemp replaces the X's inside the
// string itself, so pattern is the real path afterwards. The caller removes the folder.
std::string makeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    std::string bytes(kFileSize, '\0');
    // The i / 977 term keeps the data from repeating every 256 bytes: offset 0 holds 0, but offset
    // 1024 holds 1, since 1024 * 31 wraps to 0 and 1024 / 977 adds 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 977);
    std::ofstream(pattern + "/file.bin", std::ios::binary) << bytes;
    return pattern;
}

// The socket layer's post callback holds a reference to its Layer and looks up handler at each
// packet, so the receiver can be swapped between rounds. A Layer must therefore stay where it is
// once set up.
struct Layer {
    std::function<void(const uint8_t*, size_t)> handler = [](const uint8_t*, size_t) {};
    std::unique_ptr<_udp> udp;
};

void BM_FileServiceDelivery(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    setSeverityLogHook(&quiet);
    const double loss = double(state.range(0)) / 100.0;
    const std::string folder = makeFolder();
    std::atomic<int32_t> clock{100000};
    platform::FaultyUdpSockets shim(1, platform::systemUdpSockets(), [&] { return uint32_t(clock.load()); });
    platform::SocketFaults faults;
    faults.loss = loss;
    shim.setFaults(faults);

    auto makeLayer = [&](Layer& l) {
        _udp::Options o;
        o.sockets = &shim;
        o.clock = [&] { return clock.load(); };
        o.post = [&l](const uint8_t* b, size_t n) { l.handler(b, n); };
        // Without a receive thread, the pump calls in step drive both ends from this thread, in a
        // fixed order.
        o.receiveThread = false;
        o.localIp = 0x7F000001;
        l.udp = std::make_unique<_udp>(o);
        l.udp->start(0);
    };
    Layer server, client;
    makeLayer(server);
    makeLayer(client);
    CUSHFileService service(*server.udp, folder);
    server.handler = [&](const uint8_t* b, size_t n) { service.onPacket(b, n); };

    int64_t fakeMs = 0;
    int64_t transfers = 0;
    for (auto _ : state) {
        CUSHFileClient fileClient(*client.udp, PeerAddress{0x7F000001, server.udp->getLocalPort()});
        client.handler = [&](const uint8_t* b, size_t n) { fileClient.onPacket(b, n); };
        // The clock moves first because the shim and both layers read it. The pumps before the
        // update bring in what has arrived, and those after it handle what the update caused.
        auto step = [&](int32_t ms) {
            clock += ms;
            shim.flush();
            client.udp->pump();
            server.udp->pump();
            service.update(ms);
            server.udp->pump();
            client.udp->pump();
        };
        // The client of the last round may still be leaving: its rejoin comes first.
        for (int i = 0; i < 5000 && !fileClient.isJoined(); ++i)
            step(kStepMs);
        const int32_t id = fileClient.request("file.bin", (folder + "/copy.bin").c_str());
        // Taken after the join loop, so fake time covers the transfer alone, while the benchmark's
        // real time includes joining.
        const int32_t start = clock.load();
        while (fileClient.getState(uint32_t(id)) == CUSHFileClient::STATE_INPROGRESS)
            step(kStepMs);
        if (fileClient.getState(uint32_t(id)) != CUSHFileClient::STATE_DONE ||
            std::filesystem::file_size(folder + "/copy.bin") != kFileSize) {
            state.SkipWithError("the file did not arrive whole");
            break;
        }
        fakeMs += clock.load() - start;
        ++transfers;
        // The old handler refers to fileClient, which is destroyed when this round ends.
        client.handler = [](const uint8_t*, size_t) {};
    }
    const double kb = double(kFileSize) * double(transfers) / 1024.0;
    // 1024 / 6 * 1000 / 1024 gives 166.7 KB/s, so 256 KB needs at least 1.536 s of fake time.
    const double ceiling = 1024.0 / kStepMs * 1000.0 / 1024.0;
    state.counters["KB_per_fake_s"] = fakeMs > 0 ? kb / (double(fakeMs) / 1000.0) : 0.0;
    state.counters["ceiling_KB_per_s"] = ceiling;
    state.counters["share_of_ceiling"] = fakeMs > 0 ? kb / (double(fakeMs) / 1000.0) / ceiling : 0.0;
    state.SetBytesProcessed(int64_t(kFileSize) * transfers);
    server.handler = [](const uint8_t*, size_t) {};
    std::filesystem::remove_all(folder);
}

// The arguments are loss percentages.
BENCHMARK(BM_FileServiceDelivery)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
