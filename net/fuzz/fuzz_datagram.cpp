// libFuzzer target for the datagram decoder of the UDP layer: every input is a run of datagrams
// handed to a fresh layer that serves two services and has joined one remote server, with clock
// steps and periodic passes in between. Every packet the layer posts goes on to the decoders of the
// online services on it: the master service and master role (3), the session list hosting at the
// joined server (6), the file service over a small folder and a file client with one download
// under way (7), and the chat service and a chat client of the joined server (128); every datagram
// of those services also goes to them straight, as a posted packet. Nothing touches a real socket.
//
// Input: records of [u8 op][u8 length][length bytes]; op bit 0 picks the sender (a client of
// ours or the server we joined), bit 1 runs a periodic pass first, bits 2-7 move the clock on.

#include "net/appsessions.h"
#include "net/chatclients.h"
#include "net/datagram.h"
#include "net/fileclient.h"
#include "net/fileservice.h"
#include "net/masterclient.h"
#include "net/servicepacket.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

std::vector<uint8_t> versionTableBytes()
{
    using Cell = CIdbWriterCell;
    CItemDbWriter w;
    w.propertyNames.resize(102);
    const int16_t head = w.addClass({0, 1});
    const int16_t language = w.addClass({0, 1, 100, 101});
    w.addItem("latest", head, {Cell::makeLong(1098), Cell::makeList({Cell::makeText(" a/b "), Cell::makeText("c/d")})});
    w.addItem("en", language, {Cell::makeText("en"), Cell::makeText("Q"), Cell::makeText("Y"), Cell::makeText("N")});
    return w.build();
}

std::unique_ptr<CItemDb> versionTable()
{
    static const std::vector<uint8_t> bytes = versionTableBytes();
    auto db = std::make_unique<CItemDb>();
    db->readBytes(bytes.data(), bytes.size());
    return db;
}

// The online services of one run, by service id; the layer's posts reach their decoders at once.
struct Services {
    std::vector<std::pair<uint8_t, std::function<void(const uint8_t*, size_t)>>> decoders;
    void post(const uint8_t* bytes, size_t length)
    {
        if (length <= ServicePacket::kKeyOffset)
            return;
        for (auto& [service, decode] : decoders)
            if (service == bytes[ServicePacket::kKeyOffset])
                decode(bytes, length);
    }
    bool serves(uint8_t service) const
    {
        for (const auto& decoder : decoders)
            if (decoder.first == service)
                return true;
        return false;
    }
};


// A folder with one small file for the file service, and a place for the client's download.
const std::string& fileFolder()
{
    static const bool once = [] {
        std::ofstream(fuzz::scratchFolder() + "/f", std::ios::binary) << std::string(3000, 'x');
        std::filesystem::create_directory(fuzz::scratchFolder() + "/dl");
        return true;
    }();
    (void)once;
    return fuzz::scratchFolder();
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
    Services services;
    options.post = [&services](const uint8_t* bytes, size_t length) { services.post(bytes, length); };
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
    // The online services, on a bus of their own that nothing dispatches.
    _message bus;
    CUSHMaster masterClient(layer, "127.0.0.1:6000", &bus);
    CUSHMaster masterRole(layer, "", &bus);
    masterRole.serve(versionTable());
    CUSHAppSessions sessions(layer, &bus);
    sessions.hostSession("127.0.0.1:6000");
    sessions.setHostedName("fuzz");
    CUSHChatService chatService(layer, &bus);
    CUSHChatClient chatClient(layer, "127.0.0.1", kServer.port, UDP_SERVICE_CHAT, "me", &bus);
    // The file service and a file client of the server we joined, one download under way.
    CUSHFileService fileService(layer, fileFolder());
    CUSHFileClient fileClient(layer, kServer);
    fileClient.request("f", (fileFolder() + "/dl/f").c_str());
    services.decoders = {
        {UDP_SERVICE_MASTER, [&](const uint8_t* b, size_t n) { masterClient.onPacket(b, n); }},
        {UDP_SERVICE_MASTER, [&](const uint8_t* b, size_t n) { masterRole.onPacket(b, n); }},
        {UDP_SERVICE_SESSIONLIST, [&](const uint8_t* b, size_t n) { sessions.onPacket(b, n); }},
        {UDP_SERVICE_FILE, [&](const uint8_t* b, size_t n) { fileService.onPacket(b, n); }},
        {UDP_SERVICE_FILE, [&](const uint8_t* b, size_t n) { fileClient.onPacket(b, n); }},
        {UDP_SERVICE_CHAT, [&](const uint8_t* b, size_t n) { chatService.onPacket(b, n); }},
        {UDP_SERVICE_CHAT, [&](const uint8_t* b, size_t n) { chatClient.onPacket(b, n); }},
    };
    DatagramWriter chatJoin;
    chatJoin.u8(UDP_SERVICE_CHAT).u16(ZQP_C_JOIN).u32(0x7F000001).u16(kClient.port);
    layer.receiveDatagram(kClient, chatJoin.data(), chatJoin.size());
    DatagramWriter chatOk;
    chatOk.u8(UDP_SERVICE_CHAT).u16(ZQP_S_JOINOK).u32(0);
    layer.receiveDatagram(kServer, chatOk.data(), chatOk.size());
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
        // Every service's datagrams also go straight to its decoders, as if the layer had posted them.
        if (take > 0 && services.serves(data[pos])) {
            const std::vector<uint8_t> packet = ServicePacket::build(layer.reference(), from, data + pos, take);
            services.post(packet.data(), packet.size());
        }
        fileService.update(int32_t(op >> 2) * 2);
        pos += take;
    }
    layer.pump();
    chatClient.update();
    services.decoders.clear();
    return 0;
}
