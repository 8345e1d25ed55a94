// libFuzzer target for the datagram decoder of the UDP layer: every input is a run of datagrams
// handed to a fresh layer that serves two services and has joined one remote server, with clock
// steps and periodic passes in between. Nothing touches a real socket.
//
// Input: records of [u8 op][u8 length][length bytes]; op bit 0 picks the sender (a client of
// ours or the server we joined), bit 1 runs a periodic pass first, bits 2-7 move the clock on.
//
// The file service (service 7) decodes too: a file service over a small folder and a file client
// with one download under way get what the layer posts, and every datagram of service 7 straight
// as a posted packet as well.

#include "net/datagram.h"
#include "net/fileclient.h"
#include "net/fileservice.h"
#include "net/servicepacket.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace zq;

namespace {

class NullSockets final : public platform::UdpSockets {
public:
    platform::SocketHandle open(int&) override { return 7; }
    bool setNonBlocking(platform::SocketHandle, int&) override { return true; }
    bool setBroadcast(platform::SocketHandle, int&) override { return true; }
    int setBufferSizes(platform::SocketHandle, int bytes) override { return bytes; }
    bool bind(platform::SocketHandle, uint16_t, int&) override { return true; }
    uint16_t localPort(platform::SocketHandle) override { return 4000; }
    void close(platform::SocketHandle) override {}
    int recvFrom(platform::SocketHandle, uint8_t*, size_t, platform::SockAddr4&, bool&, int&) override
    {
        return platform::kSockWouldBlock;
    }
    bool waitReadable(platform::SocketHandle, uint32_t) override { return false; }
    int sendTo(platform::SocketHandle, const platform::SockAddr4&, const uint8_t*, size_t length, int&) override
    {
        return int(length);
    }
};

void quiet(const char*) {}

const PeerAddress kClient{0x7F000001, 5000};
const PeerAddress kServer{0x7F000001, 6000};

// A folder with one small file for the file service, and a place for the client's download.
const std::string& fileFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::ofstream(pattern + "/f", std::ios::binary) << std::string(3000, 'x');
        std::filesystem::create_directory(pattern + "/dl");
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        setLogOutputHook(&quiet);
        setSeverityLogHook(&quiet);
        return true;
    }();
    (void)once;

    static NullSockets sockets;
    int32_t clock = 100000;
    _udp::Options options;
    options.sockets = &sockets;
    options.clock = [&clock] { return clock; };
    std::function<void(const uint8_t*, size_t)> handlers = [](const uint8_t*, size_t) {};
    options.post = [&handlers](const uint8_t* bytes, size_t length) { handlers(bytes, length); };
    options.receiveThread = false;
    options.localIp = 0x7F000001;
    _udp layer(options);
    layer.start(4000);
    layer.server_add(UDP_SERVICE_GAME);
    layer.server_setAccept(UDP_SERVICE_GAME, true);
    layer.server_add(UDP_SERVICE_FILE);
    layer.server_setAccept(UDP_SERVICE_FILE, true);
    // A client of ours, and a joined connection to a remote server.
    DatagramWriter join;
    join.u8(UDP_SERVICE_GAME).u16(ZQP_C_JOIN).u32(0x7F000001).u16(kClient.port);
    layer.receiveDatagram(kClient, join.data(), join.size());
    layer.client_join(kServer, UDP_SERVICE_GAME);
    DatagramWriter ok;
    ok.u8(UDP_SERVICE_GAME).u16(ZQP_S_JOINOK).u32(0);
    layer.receiveDatagram(kServer, ok.data(), ok.size());
    // The file service and a file client of the server we joined, one download under way.
    CUSHFileService fileService(layer, fileFolder());
    CUSHFileClient fileClient(layer, kServer);
    fileClient.request("f", (fileFolder() + "/dl/f").c_str());
    handlers = [&](const uint8_t* bytes, size_t length) {
        fileService.onPacket(bytes, length);
        fileClient.onPacket(bytes, length);
    };
    for (uint8_t i = 0; i < 20; ++i) {
        layer.server_send(UDP_SERVICE_GAME, 0xE830, &i, 1);
        layer.client_send(kServer, UDP_SERVICE_GAME, 0xE030, &i, 1);
    }

    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t op = data[pos];
        const size_t length = data[pos + 1];
        pos += 2;
        const size_t take = length < size - pos ? length : size - pos;
        clock += int32_t(op >> 2) * 100;
        if (op & 2)
            layer.pump();
        const PeerAddress& from = op & 1 ? kServer : kClient;
        layer.receiveDatagram(from, data + pos, take);
        if (take > 0 && data[pos] == UDP_SERVICE_FILE) {
            const std::vector<uint8_t> packet = ServicePacket::build(layer.reference(), from, data + pos, take);
            handlers(packet.data(), packet.size());
        }
        fileService.update(int32_t(op >> 2) * 2);
        pos += take;
    }
    layer.pump();
    handlers = [](const uint8_t*, size_t) {};
    return 0;
}
