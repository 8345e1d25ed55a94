// libFuzzer target for the datagram decoder of the UDP layer: every input is a run of datagrams
// handed to a layer that serves the game and has joined one remote server, with clock steps and
// periodic passes in between. The online services come up as the input reaches them: the master
// service and master role (3), the session list hosting at the joined server (6), the file
// service over a small folder and a file client with one download under way (7), and the chat
// service and a chat client of the joined server (128). Every packet the layer posts goes on to
// their decoders, and every datagram of those services also goes to them straight, as a posted
// packet. Nothing touches a real socket.
//
// The layer and the message bus are made once per process: starting the layer again for each
// input drops every server, client, connection and record of the input before, and it is shut
// down again at the end of the input, so that an input leaves nothing allocated behind it. The
// services are made for each input; on the bus they only listen (nothing posts to it, the layer
// hands its posts to them straight) and take their listeners away when they go, so nothing of one
// input reaches the next.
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
#include "tools/fuzz/fuzzsockets.h"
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
#include <optional>
#include <string>
#include <vector>

using namespace zq;

namespace {

using fuzz::NullSockets;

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

namespace {

// The layer of the process, the clock it reads and the bus the services listen on; the posts go
// to the services of the input.
struct Network {
    NullSockets sockets;
    int32_t clock = 0;
    Services* services = nullptr;
    std::unique_ptr<_udp> layer;
    _message bus;

    Network()
    {
        _udp::Options options;
        options.sockets = &sockets;
        options.clock = [this] { return clock; };
        options.post = [this](const uint8_t* bytes, size_t length) {
            if (services)
                services->post(bytes, length);
        };
        options.receiveThread = false;
        options.localIp = 0x7F000001;
        layer = std::make_unique<_udp>(options);
    }
};

Network& network()
{
    static Network* made = new Network;  // lives to the end of the process
    return *made;
}

// One input's layer state and services: the layer started afresh, serving the game, a client of
// ours joined and a connection joined to a remote server, with packages in flight both ways. An
// online service comes up when the input first sends it a datagram (as if it had run from the
// start): the master client and master role (3), the session list hosting at the joined server
// (6), the file service with a download of its client under way (7), the chat service with a
// client of ours joined and a chat client joined at the remote server (128). They sit on the
// process's bus, which nothing dispatches. An input pays only for the services it reaches.
class Session {
public:
    Session() : m_net(network()), m_layer(startLayer(m_net)), m_bus(m_net.bus)
    {
        m_net.services = &m_services;
        DatagramWriter join;
        join.u8(UDP_SERVICE_GAME).u16(ZQP_C_JOIN).u32(0x7F000001).u16(kClient.port);
        m_layer.receiveDatagram(kClient, join.data(), join.size());
        m_layer.client_join(kServer, UDP_SERVICE_GAME);
        joinedAtServer(UDP_SERVICE_GAME);
        for (uint8_t i = 0; i < 8; ++i) {
            m_layer.server_send(UDP_SERVICE_GAME, 0xE830, &i, 1);
            m_layer.client_send(kServer, UDP_SERVICE_GAME, 0xE030, &i, 1);
        }
    }

    ~Session()
    {
        m_services.decoders.clear();
        m_net.services = nullptr;
    }

    // One datagram from the client (false) or the joined server (true) after the clock moved on.
    void receive(bool fromServer, int32_t stepMs, bool pump, const uint8_t* bytes, size_t length)
    {
        m_net.clock += stepMs;
        if (pump)
            m_layer.pump();
        if (length > 0)
            bringUp(bytes[0]);
        const PeerAddress& from = fromServer ? kServer : kClient;
        m_layer.receiveDatagram(from, bytes, length);
        // Every service's datagrams also go straight to its decoders, as if the layer had posted them.
        if (length > 0 && m_services.serves(bytes[0])) {
            const std::vector<uint8_t> packet = ServicePacket::build(m_layer.reference(), from, bytes, length);
            m_services.post(packet.data(), packet.size());
        }
        if (m_fileService)
            m_fileService->update(stepMs / 50);
    }

    void finish()
    {
        m_layer.pump();
        if (m_chatClient)
            m_chatClient->update();
    }

    void say(const char* text)
    {
        bringUp(UDP_SERVICE_CHAT);
        m_chatClient->say(text);
    }
    void askMaster()
    {
        bringUp(UDP_SERVICE_MASTER);
        m_masterClient->requestUpdateInfo("127.0.0.1:6000", 1098);
    }

private:
    static _udp& startLayer(Network& net)
    {
        net.clock = 100000;
        _udp& layer = *net.layer;
        layer.start(4000);  // drops everything of the input before
        layer.server_add(UDP_SERVICE_GAME);
        layer.server_setAccept(UDP_SERVICE_GAME, true);
        return layer;
    }

    // The remote server answers our join of the service.
    void joinedAtServer(uint8_t service)
    {
        DatagramWriter ok;
        ok.u8(service).u16(ZQP_S_JOINOK).u32(0);
        m_layer.receiveDatagram(kServer, ok.data(), ok.size());
    }

    // The services of that id, made and set up when the input reaches them first.
    void bringUp(uint8_t service)
    {
        auto& decoders = m_services.decoders;
        if (service == UDP_SERVICE_MASTER && !m_masterClient) {
            m_masterClient.emplace(m_layer, "127.0.0.1:6000", &m_bus);
            m_masterRole.emplace(m_layer, "", &m_bus);
            m_masterRole->serve(versionTable());
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_masterClient->onPacket(b, n); }});
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_masterRole->onPacket(b, n); }});
        } else if (service == UDP_SERVICE_SESSIONLIST && !m_sessions) {
            m_sessions.emplace(m_layer, &m_bus);
            m_sessions->hostSession("127.0.0.1:6000");
            m_sessions->setHostedName("fuzz");
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_sessions->onPacket(b, n); }});
        } else if (service == UDP_SERVICE_FILE && !m_fileService) {
            m_fileService.emplace(m_layer, fileFolder(), m_bus);
            m_fileClient.emplace(m_layer, kServer, m_bus);
            m_fileClient->request("f", (fileFolder() + "/dl/f").c_str());
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_fileService->onPacket(b, n); }});
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_fileClient->onPacket(b, n); }});
        } else if (service == UDP_SERVICE_CHAT && !m_chatService) {
            m_chatService.emplace(m_layer, &m_bus);
            m_chatClient.emplace(m_layer, "127.0.0.1", kServer.port, UDP_SERVICE_CHAT, "me", &m_bus);
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_chatService->onPacket(b, n); }});
            decoders.push_back({service, [this](const uint8_t* b, size_t n) { m_chatClient->onPacket(b, n); }});
            DatagramWriter join;
            join.u8(service).u16(ZQP_C_JOIN).u32(0x7F000001).u16(kClient.port);
            m_layer.receiveDatagram(kClient, join.data(), join.size());
            joinedAtServer(service);
        }
    }

    Network& m_net;
    _udp& m_layer;
    _message& m_bus;
    Services m_services;
    std::optional<CUSHMaster> m_masterClient;
    std::optional<CUSHMaster> m_masterRole;
    std::optional<CUSHAppSessions> m_sessions;
    std::optional<CUSHChatService> m_chatService;
    std::optional<CUSHChatClient> m_chatClient;
    std::optional<CUSHFileService> m_fileService;
    std::optional<CUSHFileClient> m_fileClient;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    {
        Session session;
        size_t pos = 0;
        while (pos + 2 <= size) {
            const uint8_t op = data[pos];
            const size_t length = data[pos + 1];
            pos += 2;
            const size_t take = length < size - pos ? length : size - pos;
            session.receive(op & 1, int32_t(op >> 2) * 100, op & 2, data + pos, take);
            pos += take;
        }
        session.finish();
    }
    // The services have left their servers; the rest of the input's layer state goes too.
    network().layer->shutdown();
    return 0;
}

namespace {

void record(std::string& out, uint8_t op, const std::vector<uint8_t>& datagram)
{
    if (datagram.size() > 255)
        return;
    out.push_back(char(op));
    out.push_back(char(datagram.size()));
    out.append(datagram.begin(), datagram.end());
}

std::vector<uint8_t> datagramOf(std::initializer_list<uint32_t> fields, std::initializer_list<int> widths)
{
    DatagramWriter w;
    auto width = widths.begin();
    for (uint32_t field : fields) {
        const int bytes = width != widths.end() ? *width++ : 1;
        if (bytes == 1)
            w.u8(uint8_t(field));
        else if (bytes == 2)
            w.u16(uint16_t(field));
        else
            w.u32(field);
    }
    return w.bytes();
}

}  // namespace

// Joins, leaves and keep-alives of each service, numbered packages both ways, and the datagrams
// the services themselves send (as our layer sent them during a session: requests of our clients
// come back from our client to our servers, answers of our servers from the joined server to our
// clients).
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    fuzz::quietLogs();
    std::string joins;
    for (uint8_t service : {UDP_SERVICE_GAME, UDP_SERVICE_MASTER, UDP_SERVICE_SESSIONLIST, UDP_SERVICE_FILE, UDP_SERVICE_CHAT}) {
        record(joins, 0, datagramOf({service, ZQP_C_JOIN, 0x7F000001, 5000}, {1, 2, 4, 2}));
        record(joins, 1, datagramOf({service, ZQP_S_JOINOK, 7}, {1, 2, 4}));
        record(joins, 4 | 2, datagramOf({service, ZQP_C_KEEPALIVE, 0, 100000, 3}, {1, 2, 2, 4, 4}));
        record(joins, 1, datagramOf({service, ZQP_S_KEEPALIVEOK, 100000, 3}, {1, 2, 4, 4}));
        record(joins, 0, datagramOf({service, ZQP_C_RESEND, 0, 4}, {1, 2, 4, 4}));
    }
    record(joins, 0, datagramOf({UDP_SERVICE_GAME, ZQP_C_LEAVE, 7, 7}, {1, 2, 4, 4}));
    record(joins, 1, datagramOf({UDP_SERVICE_GAME, ZQP_S_SHUTDOWN}, {1, 2}));
    fuzz::writeSeed(folder, "joins", joins);

    std::string packages;
    for (uint32_t number = 0; number < 12; ++number) {
        const uint32_t order = number == 4 ? 6 : number == 6 ? 4 : number;  // one pair out of order
        record(packages, 0, datagramOf({UDP_SERVICE_GAME, 0xE030, order, order * 3}, {1, 2, 4, 1}));
        record(packages, number % 3 == 0 ? 1 | 2 | 8 : 1, datagramOf({UDP_SERVICE_GAME, 0xE830, order, order}, {1, 2, 4, 1}));
    }
    record(packages, 1, datagramOf({UDP_SERVICE_GAME, ZQP_S_EMPTYPACKAGE, 12}, {1, 2, 4}));
    record(packages, 0 | 2 | 40, datagramOf({UDP_SERVICE_GAME, ZQP_C_RESEND, 2, 3}, {1, 2, 4, 4}));
    fuzz::writeSeed(folder, "packages", packages);

    // What the services send in a session, turned round.
    std::vector<std::pair<PeerAddress, std::vector<uint8_t>>> sent;
    network().sockets.sent = &sent;
    {
        Session session;
        session.say("hello there");
        session.askMaster();
        session.finish();
    }
    network().sockets.sent = nullptr;
    std::string services;
    for (const auto& [to, datagram] : sent) {
        if (datagram.empty() || datagram[0] == UDP_SERVICE_GAME)
            continue;
        record(services, to == kServer ? 0 : 1, datagram);
    }
    fuzz::writeSeed(folder, "services", services);
    // The answers to those, once more round.
    sent.clear();
    network().sockets.sent = &sent;
    {
        Session session;
        for (size_t pos = 0; pos + 2 <= services.size();) {
            const size_t length = uint8_t(services[pos + 1]);
            session.receive(services[pos] & 1, 100, true, reinterpret_cast<const uint8_t*>(services.data()) + pos + 2, length);
            pos += 2 + length;
        }
        session.finish();
    }
    network().sockets.sent = nullptr;
    std::string answers = services;
    for (const auto& [to, datagram] : sent)
        if (!datagram.empty() && datagram[0] != UDP_SERVICE_GAME)
            record(answers, to == kServer ? 0 : 1 | 2, datagram);
    fuzz::writeSeed(folder, "answers", answers);
}
