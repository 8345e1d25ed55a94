// The session list of service 6: hosting, relayed and direct queries, and the found sessions.
#include "net/appsessions.h"

#include "net/datagram.h"
#include "net/inet.h"
#include "net/trafficlog.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zq {

namespace {

// Address, port and marker of a query or relay.
constexpr size_t kQueryFields = 10;
// One address and port, 4 + 2 bytes. A host fills two such entries, its public and its local
// address.
constexpr size_t kHostListEntry = 6;

// Sender and type are written even when the header is too short, so they count only if this
// returns true.
bool readHeader(DatagramReader& r, PeerAddress& sender, uint16_t& type)
{
    ServicePacketHead head;
    const bool ok = readServicePacketHead(r, head);
    sender = head.sender;
    type = head.type;
    return ok;
}

}  // namespace

// The search for the end stops after 63 bytes, so a name field without a zero cannot run on into
// the info block.
std::string appSessionName(const AppSessionBytes& record)
{
    const char* name = reinterpret_cast<const char*>(record.data() + AppSessionFields::kName);
    return std::string(name, strnlen(name, AppSessionFields::kNameSize - 1));
}

int32_t appSessionUniqueId(const AppSessionBytes& record)
{
    return int32_t(getLE32(record.data() + AppSessionFields::kUniqueId));
}

CUSHAppSessions::CUSHAppSessions(_udp& udp, _message* bus)
    : m_udp(udp), m_bus(bus ? *bus : _message::getInstance())
{
    initSession(m_hosted);
    // initSession zeroes the version too, so it has to be written afterwards; hostSession and
    // unhostSession keep the same order.
    putLE16(m_hosted.data() + AppSessionFields::kVersion, uint16_t(m_version));
    // The bus keeps this object's address and hands it back to onPosted, so the listener has to be
    // removed before the object goes.
    m_bus.addKeyListener(&CUSHAppSessions::onPosted, this, UDP_SERVICE_SESSIONLIST);
}

CUSHAppSessions::~CUSHAppSessions()
{
    // A session list that goes while it hosts takes its registration at the masters with it.
    if (m_hosting)
        unhostSession(m_hostedAt.c_str());
    std::lock_guard lock(m_listLock);
    m_bus.removeListener(_message::kKeyedType, &CUSHAppSessions::onPosted, this);
    m_sessions.clear();
}

void CUSHAppSessions::hostSession(const char* masterAddresses)
{
    if (!m_udp.server_add(UDP_SERVICE_SESSIONLIST)) {
        // A server of an earlier session that still waits for its clients to leave gives way.
        m_udp.server_remove(UDP_SERVICE_SESSIONLIST);
        m_udp.server_add(UDP_SERVICE_SESSIONLIST);
    }
    m_udp.server_setAccept(UDP_SERVICE_SESSIONLIST, true);
    m_hosting = true;
    // Kept so that the destructor can leave the same masters.
    m_hostedAt = masterAddresses ? masterAddresses : "";
    for (const PeerAddress& master : _inet::parseAddressList(masterAddresses)) {
        if (master.isNone())
            continue;
        // Known as a master before the join, so that a relay it sends from then on passes isMaster
        // in onRelay.
        addMaster(master);
        m_udp.client_join(master, UDP_SERVICE_SESSIONLIST);
    }
    // The record starts anew here, which wipes an earlier name: call setHostedName after
    // hostSession, not before.
    initSession(m_hosted);
    putLE16(m_hosted.data() + AppSessionFields::kVersion, uint16_t(m_version));
}

// The destructor passes m_hostedAt's own text, so m_hostedAt must not change while the list is in
// use. The addresses stay in m_masters, and their relays and host lists still count afterwards.
void CUSHAppSessions::unhostSession(const char* masterAddresses)
{
    m_hosting = false;
    m_udp.server_shutdown(UDP_SERVICE_SESSIONLIST);
    for (const PeerAddress& master : _inet::parseAddressList(masterAddresses))
        m_udp.client_leave(master, UDP_SERVICE_SESSIONLIST, false);
    // Clearing the name also silences onDirectQuery, unless an installed source supplies the
    // record.
    initSession(m_hosted);
    putLE16(m_hosted.data() + AppSessionFields::kVersion, uint16_t(m_version));
}

void CUSHAppSessions::querySessionsAt(const char* addressList)
{
    for (const PeerAddress& to : _inet::parseAddressList(addressList)) {
        if (to.isNone() || to.port == 0)
            continue;
        // Has to come before the query, since onHostList drops the answer of an address that is
        // not a master.
        addMaster(to);
        sendQuery(to, ZQP_SESSIONS_QUERY);
    }
}

void CUSHAppSessions::sendQuery(const PeerAddress& to, uint16_t type)
{
    // Query and direct query share this layout and differ in type alone: 3 bytes of service and
    // type, then the 10 bytes of fields.
    DatagramWriter w;
    w.u8(UDP_SERVICE_SESSIONLIST).u16(type).u32(m_udp.localIp()).u16(m_udp.getLocalPort()).u32(uint32_t(m_marker));
    m_udp.sendRaw(to, w.data(), w.size());
}

int32_t CUSHAppSessions::getSessionCount() const
{
    std::lock_guard lock(m_listLock);
    return int32_t(m_sessions.size());
}

// The list may shrink between getSessionCount and this call, so the index is checked under the
// lock and the record copied out instead of referenced.
bool CUSHAppSessions::getSession(int32_t n, AppSessionBytes& out) const
{
    std::lock_guard lock(m_listLock);
    if (n < 0 || size_t(n) >= m_sessions.size())
        return false;
    out = m_sessions[size_t(n)];
    return true;
}

void CUSHAppSessions::clearSessions()
{
    std::lock_guard lock(m_listLock);
    m_sessions.clear();
}

bool CUSHAppSessions::addSession(const AppSessionBytes& record)
{
    // Held over both the search and the append, so that two threads cannot list the same id twice.
    std::lock_guard lock(m_listLock);
    const int32_t id = appSessionUniqueId(record);
    // The first record with an id stays: a later one does not refresh its name or address until
    // clearSessions. Duplicates are turned away before the size check, so they are not logged as
    // drops from a full list.
    for (const AppSessionBytes& listed : m_sessions)
        if (appSessionUniqueId(listed) == id)
            return false;
    if (m_sessions.size() >= kMaxSessions) {
        trafficLog().log("[sessions] list full (%d sessions): '%s' dropped\n", int(kMaxSessions), appSessionName(record).c_str());
        return false;
    }
    m_sessions.push_back(record);
    return true;
}

void CUSHAppSessions::initSession(AppSessionBytes& record)
{
    record.fill(0);
    // The millisecond clock cut to 32 bits. All other fields, the version among them, are left at
    // zero for the caller.
    putLE32(record.data() + AppSessionFields::kUniqueId, uint32_t(GetTimeMs()));
}

AppSessionBytes CUSHAppSessions::hostedRecord() const
{
    // An installed source replaces m_hosted entirely, so setHostedName then no longer affects what
    // is sent.
    return m_hostedSource ? m_hostedSource() : m_hosted;
}

void CUSHAppSessions::setHostedName(const char* name)
{
    // The whole field is cleared first, so a shorter name leaves nothing of a longer one. At most
    // 63 bytes are copied after that: a 70-character name loses 7 and the last byte stays zero.
    // Null just clears the name.
    std::memset(m_hosted.data() + AppSessionFields::kName, 0, AppSessionFields::kNameSize);
    if (name)
        std::memcpy(m_hosted.data() + AppSessionFields::kName, name,
                    strnlen(name, AppSessionFields::kNameSize - 1));
}

void CUSHAppSessions::addMaster(const PeerAddress& address)
{
    if (isMaster(address))
        return;
    // The 65th address pushes out the one added first, whose relays and host lists are then
    // refused. Adding a known address again does not renew its place.
    if (m_masters.size() >= kMaxMasters)
        m_masters.erase(m_masters.begin());
    m_masters.push_back(address);
}

bool CUSHAppSessions::isMaster(const PeerAddress& address) const
{
    return std::find(m_masters.begin(), m_masters.end(), address) != m_masters.end();
}

int32_t CUSHAppSessions::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHAppSessions*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

void CUSHAppSessions::onPacket(const uint8_t* packet, size_t length)
{
    DatagramReader r(packet, length);
    PeerAddress from;
    uint16_t type = 0;
    if (!readHeader(r, from, type)) {
        trafficLog().log("[sessions] packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    // The fields begin where the header reader stopped; the handlers get just the bytes after it
    // and check the length themselves.
    const uint8_t* fields = packet + r.position();
    const size_t size = r.remaining();
    switch (type) {
    case ZQP_SESSIONS_QUERY:
        onQuery(from, fields, size);
        return;
    case ZQP_SESSIONS_RELAY:
        onRelay(from, fields, size);
        return;
    case ZQP_SESSIONS_DIRECTQUERY:
        onDirectQuery(from);
        return;
    case ZQP_SESSIONS_HOSTLIST:
        onHostList(from, fields, size);
        return;
    case ZQP_SESSIONS_SESSION:
        onSession(from, fields, size);
        return;
    default:
        // 0xFA05 among them: the session start is meant for the master.
        return;
    }
}

void CUSHAppSessions::sendRecordTo(const PeerAddress& to)
{
    // Fetched anew for each answer, so changes to the hosted record show in the next reply.
    const AppSessionBytes record = hostedRecord();
    DatagramWriter w(3 + kAppSessionBytes);
    w.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_SESSIONS_SESSION).block(record.data(), record.size());
    m_udp.sendRaw(to, w.data(), w.size());
}

void CUSHAppSessions::onQuery(const PeerAddress& from, const uint8_t* fields, size_t length)
{
    DatagramReader r(fields, length);
    PeerAddress local;
    // The local address is read only to prove the packet long enough; nothing is sent to it.
    if (!r.readU32(local.address) || !r.readU16(local.port)) {
        trafficLog().log("[sessions] query from %s dropped: %d bytes are too short\n", _inet::addressPortToString(from),
               int(length));
        return;
    }
    // Held to the end of the function, because the server record and its client list are used
    // until the last send.
    std::unique_ptr<_lock> lock = _udp::lock();
    ServerRecord* server = m_udp.findServer(UDP_SERVICE_SESSIONLIST);
    if (!server)
        return;
    auto relay = [&](const PeerAddress& querier) {
        DatagramWriter w;
        w.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_SESSIONS_RELAY).u32(querier.address).u16(querier.port)
            .u32(uint32_t(m_marker));
        for (const ClientRecord& client : server->clients)
            m_udp.sendRaw(client.publicAddress, w.data(), w.size());
    };
    // Only the address the query came from is relayed: the hosts answer it with their records, many
    // times the query's size, so an address the querier merely names (its local one, or anybody's)
    // would turn the hosts into a flood at it. A querier behind the same router as a host reaches
    // the host's local address through the host list's direct queries.
    relay(from);
    DatagramWriter list;
    list.u8(UDP_SERVICE_SESSIONLIST).u16(ZQP_SESSIONS_HOSTLIST).u32(uint32_t(m_marker));
    // As many hosts as a querier acts on (two addresses each): a forged query gets no long answer.
    size_t listed = 0;
    for (const ClientRecord& client : server->clients) {
        // 32 hosts make 64 entries and still pass; the 33rd ends the list. The answer is thus at
        // most 3 + 4 + 32 x 12 = 391 bytes.
        if (2 * ++listed > kMaxHostListEntries)
            break;
        list.u32(client.publicAddress.address).u16(client.publicAddress.port);
        list.u32(client.localAddress.address).u16(client.localAddress.port);
    }
    // Sent even without clients; the querier then gets the marker alone and queries nobody.
    m_udp.sendRaw(from, list.data(), list.size());
}

void CUSHAppSessions::onRelay(const PeerAddress& from, const uint8_t* fields, size_t length)
{
    DatagramReader r(fields, length);
    PeerAddress querier;
    // The two reads need 6 bytes; the length test also demands the 4 of the marker, whose value is
    // not looked at.
    if (!r.readU32(querier.address) || !r.readU16(querier.port) || length < kQueryFields) {
        trafficLog().log("[sessions] relay from %s dropped: %d bytes are too short\n", _inet::addressPortToString(from),
               int(length));
        return;
    }
    // The record goes to an address named inside the packet, so the packet's sender has to be a
    // known master.
    if (!isMaster(from)) {
        trafficLog().log("[sessions] relay from %s dropped: not a master\n", _inet::addressPortToString(from));
        return;
    }
    if (querier.isNone() || querier.port == 0)
        return;
    sendRecordTo(querier);
}

void CUSHAppSessions::onDirectQuery(const PeerAddress& from)
{
    // An installed source is called with this lock held, so it must not wait for a thread that
    // needs the lock.
    std::unique_ptr<_lock> lock = _udp::lock();
    // An empty name means nothing is hosted, and the query goes unanswered. Unlike a relay, it
    // needs no master, as the reply returns to its sender.
    if (appSessionName(hostedRecord()).empty())
        return;
    sendRecordTo(from);
}

void CUSHAppSessions::onHostList(const PeerAddress& from, const uint8_t* fields, size_t length)
{
    DatagramReader r(fields, length);
    uint32_t marker = 0;
    if (!r.readU32(marker)) {
        trafficLog().log("[sessions] host list from %s dropped: %d bytes are too short\n", _inet::addressPortToString(from),
               int(length));
        return;
    }
    if (!isMaster(from)) {
        trafficLog().log("[sessions] host list from %s dropped: not a master\n", _inet::addressPortToString(from));
        return;
    }
    std::string line = "[sessions] hosts: ";
    // The size test ensures both reads below succeed, and a tail of under 6 bytes is ignored.
    // Entries without a usable address are logged and use up the limit, but are not queried.
    for (size_t n = 0; n < kMaxHostListEntries && r.remaining() >= kHostListEntry; ++n) {
        PeerAddress host;
        r.readU32(host.address);
        r.readU16(host.port);
        line += _inet::addressPortToString(host);
        line += ' ';
        // A host may be asked at both its public and its local address and answer twice;
        // addSession then drops the second record by its unique id.
        if (!host.isNone() && host.port != 0)
            sendQuery(host, ZQP_SESSIONS_DIRECTQUERY);
    }
    line += '\n';
    dbgLog("%s", line.c_str());
}

void CUSHAppSessions::onSession(const PeerAddress& from, const uint8_t* fields, size_t length)
{
    // Bytes beyond the 148 are ignored, so a longer packet is still accepted.
    if (length < kAppSessionBytes) {
        trafficLog().log("[sessions] session from %s dropped: %d bytes are too short\n", _inet::addressPortToString(from),
               int(length));
        return;
    }
    AppSessionBytes record;
    std::memcpy(record.data(), fields, kAppSessionBytes);
    // The name is forced zero-terminated: a record always reads as at most 63 characters.
    record[AppSessionFields::kName + AppSessionFields::kNameSize - 1] = 0;
    if (appSessionName(record).empty()) {
        trafficLog().log("[err] session from %s without a name dropped\n", _inet::addressPortToString(from));
        return;
    }
    // What the record says about its own address is overwritten with where the packet came from.
    // If a host answers from two addresses, the first answer decides which one is listed.
    putLE32(record.data() + AppSessionFields::kAddress, from.address);
    putLE16(record.data() + AppSessionFields::kPort, from.port);
    addSession(record);
}

}  // namespace zq
