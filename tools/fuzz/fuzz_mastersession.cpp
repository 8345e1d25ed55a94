// Fuzz target of the master program's handling of the session list (service 6): hosts register by
// joining it, announce their session starts (0xFA05) and answer queries relayed to them; clients
// query. The node runs on a layer without sockets; every datagram goes through the layer as the
// program receives it, and the node's frame dispatches what the layer posted.
//
// Input: records of [u8 op][u8 length][length bytes]; op bits 0-1 pick the sender (a registered
// host, a second registered host, a peer that never joined, a client), bit 2 runs a frame first,
// bits 3-7 pass time. Every run starts with both hosts joined.

#include "net/appsessions.h"
#include "net/datagram.h"
#include "net/servicepacket.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "tools/fuzz/fuzzinput.h"
#include "tools/fuzz/fuzzsockets.h"
#include "tools/master/masternode.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zq;

namespace {

using fuzz::NullSockets;

const PeerAddress kPeers[] = {{0x0A000001, 5000}, {0x0A000002, 5001}, {0x0A000003, 5002}, {0x0A000004, 5003}};

std::vector<uint8_t> joinOf(const PeerAddress& peer)
{
    DatagramWriter join;
    join.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_C_JOIN).u32(peer.address).u16(peer.port);
    return join.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    static NullSockets sockets;
    int32_t clock = 100000;
    _message bus;
    bus.setKeyOffset(ServicePacket::kMessageType, ServicePacket::kKeyOffset);
    _udp::Options options;
    options.sockets = &sockets;
    options.clock = [&clock] { return clock; };
    options.post = [&bus](const uint8_t* bytes, size_t length) { bus.postKeyed(bytes, int32_t(length)); };
    options.receiveThread = false;
    options.localIp = 0x7F000001;
    _udp layer(options);
    layer.start(4000);
    {
        CMasterNode node(layer, bus, nullptr);
        for (int host = 0; host < 2; ++host) {
            const std::vector<uint8_t> join = joinOf(kPeers[host]);
            layer.receiveDatagram(kPeers[host], join.data(), join.size());
        }
        node.frame(0);
        size_t pos = 0;
        while (pos + 2 <= size) {
            const uint8_t op = data[pos];
            const size_t take = std::min<size_t>(data[pos + 1], size - pos - 2);
            pos += 2;
            clock += int32_t(op >> 3) * 50;
            if (op & 4)
                node.frame(int32_t(op >> 3) * 50);
            layer.receiveDatagram(kPeers[op & 3], data + pos, take);
            pos += take;
        }
        node.frame(16);
        // The kept starts are of registered hosts, one each, their names terminated.
        if (node.announced().size() > CMasterNode::kMaxAnnounced)
            std::abort();
        for (const AnnouncedSession& started : node.announced())
            if (started.record[AppSessionFields::kNameSize - 1] != 0)
                std::abort();
    }
    return 0;
}

namespace {

void record(std::string& out, uint8_t op, const std::vector<uint8_t>& datagram)
{
    out.push_back(char(op));
    out.push_back(char(datagram.size()));
    out.append(datagram.begin(), datagram.end());
}

std::vector<uint8_t> sessionStart(const char* name, int32_t id)
{
    AppSessionBytes session{};
    for (size_t i = 0; name[i] && i + 1 < AppSessionFields::kNameSize; ++i)
        session[i] = uint8_t(name[i]);
    session[AppSessionFields::kInfo] = 'i';
    for (int i = 0; i < 4; ++i)
        session[AppSessionFields::kUniqueId + size_t(i)] = uint8_t(uint32_t(id) >> (8 * i));
    DatagramWriter w;
    w.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_SESSIONS_START);
    for (uint8_t b : session)
        w.u8(b);
    return w.bytes();
}

std::vector<uint8_t> control(uint16_t type, std::initializer_list<uint8_t> rest = {})
{
    DatagramWriter w;
    w.u8(UDP_SERVICE_SESSIONLIST).u16(type);
    for (uint8_t b : rest)
        w.u8(b);
    return w.bytes();
}

}  // namespace

// Session starts of both hosts and of a peer that never joined, queries of a client, a host's
// answers and a host that leaves.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    std::string starts;
    record(starts, 0, sessionStart("first game", 11));
    record(starts, 1 | 4, sessionStart("second game", 12));
    record(starts, 2, sessionStart("not registered", 13));
    record(starts, 0 | 4 | 8, sessionStart("first game again", 14));
    fuzz::writeSeed(folder, "starts", starts);
    std::string queries;
    record(queries, 3, control(ZQP_SESSIONS_QUERY));
    record(queries, 3 | 4, control(ZQP_SESSIONS_DIRECTQUERY, {1, 0, 0, 10, 0x88, 0x13}));
    record(queries, 0, control(ZQP_SESSIONS_SESSION, {'h', 'o', 's', 't', 0}));
    record(queries, 0 | 4, control(ZQP_SESSIONS_HOSTLIST));
    record(queries, 0, control(ZQP_SESSIONS_RELAY, {4, 0, 0, 10, 0x8B, 0x13}));
    fuzz::writeSeed(folder, "queries", queries);
    std::string leave;
    record(leave, 0, sessionStart("leaving", 21));
    DatagramWriter bye;
    bye.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_C_LEAVE).u32(0).u32(0);
    record(leave, 0 | 4, bye.bytes());
    record(leave, 1, sessionStart("staying", 22));
    fuzz::writeSeed(folder, "leave", leave);
}
