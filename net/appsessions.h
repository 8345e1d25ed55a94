#pragma once
// CUSHAppSessions: the session list of service 6. A host opens its own server 6 and joins service 6
// at every master address, so that a master (or any node with server 6 open) can relay queries to
// it; a player asks masters or hosts and collects the 148-byte session records that hosts send.
//
//   0xFA00 relay       u32 address, u16 port, u32 marker      node with server 6 -> its clients
//   0xFA01 query       u32 local address, u16 port, u32 marker querier -> master or host
//   0xFA02 direct      the same fields                         querier -> host or broadcast
//   0xFA03 host list   u32 marker, then u32+u16 public, u32+u16 local per client of server 6
//   0xFA04 session     the 148-byte record                     host -> querier
//   0xFA05 start       the 148-byte record                     host -> its masters
//
// Relays (0xFA00) and host lists (0xFA03) count only from the addresses this object treats as
// masters: those it hosted at or queried. The marker is a protocol id, never a trust decision. A
// node relays a query for the address the query came from, never for the local address it names.
// A relay's address and port name the querier, to which the host sends its record.

#include "net/peeraddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zq {

class _udp;
class _message;
class _datastream;

// The fixed value every online-service request carries and the master server compares.
inline constexpr int32_t kOnlineServiceMarker = 0x4C4D5242;

inline constexpr uint16_t ZQP_SESSIONS_RELAY = 0xFA00;
inline constexpr uint16_t ZQP_SESSIONS_QUERY = 0xFA01;
inline constexpr uint16_t ZQP_SESSIONS_DIRECTQUERY = 0xFA02;
inline constexpr uint16_t ZQP_SESSIONS_HOSTLIST = 0xFA03;
inline constexpr uint16_t ZQP_SESSIONS_SESSION = 0xFA04;
inline constexpr uint16_t ZQP_SESSIONS_START = 0xFA05;

// The session record `_APPSESSION` as it travels: name (64, zero-terminated), info block (64),
// u32 host address and u16 port (filled in by the receiver), 2 reserved, u16 state word,
// u16 version, u32 value, u32 unique id (the host's clock when the record was initialised).
inline constexpr size_t kAppSessionBytes = 148;
using AppSessionBytes = std::array<uint8_t, kAppSessionBytes>;

inline constexpr uint16_t kAppSessionVersion1098 = 1098;

struct AppSessionFields {
    static constexpr size_t kName = 0;
    static constexpr size_t kNameSize = 64;
    static constexpr size_t kInfo = 64;
    static constexpr size_t kInfoSize = 64;
    static constexpr size_t kAddress = 128;
    static constexpr size_t kPort = 132;
    static constexpr size_t kState = 136;
    static constexpr size_t kVersion = 138;
    static constexpr size_t kUniqueId = 144;
};

// The name of a record (at most 63 characters); "" when its first byte is zero.
std::string appSessionName(const AppSessionBytes& record);
int32_t appSessionUniqueId(const AppSessionBytes& record);

class CUSHAppSessions {
public:
    // Hands out the record a host answers with; empty name: nothing is hosted.
    using HostedSource = std::function<AppSessionBytes()>;

    static constexpr size_t kMaxSessions = 256;       // listed sessions, at most
    static constexpr size_t kMaxHostListEntries = 64;  // addresses of one host list acted on
    static constexpr size_t kMaxMasters = 64;          // addresses treated as masters

    // Listens for service 6 on the bus (null: the program's).
    explicit CUSHAppSessions(_udp& udp, _message* bus = nullptr);
    virtual ~CUSHAppSessions();
    CUSHAppSessions(const CUSHAppSessions&) = delete;
    CUSHAppSessions& operator=(const CUSHAppSessions&) = delete;

    // Opens server 6 (accepting joins) and joins service 6 at every master of the list; the hosted
    // record starts anew (zeros, a fresh unique id, version 1098).
    void hostSession(const char* masterAddresses);
    // Shuts server 6 down and leaves service 6 at every master of the list (also done by the
    // destructor, with the list hostSession was given, while hosting).
    void unhostSession(const char* masterAddresses);
    // Sends a query (0xFA01) to every address of the list.
    void querySessionsAt(const char* addressList);

    int32_t getSessionCount() const;
    // False (the record untouched) when n is negative or not below the count.
    bool getSession(int32_t n, AppSessionBytes& out) const;
    void clearSessions();
    // Appends the record unless a listed one has the same unique id; false when not listed.
    bool addSession(const AppSessionBytes& record);
    // Zeros the record and gives it the clock as its unique id.
    static void initSession(AppSessionBytes& record);

    // The hosted record: this object's own, or what the source gives once one is installed.
    AppSessionBytes hostedRecord() const;
    AppSessionBytes& ownHostedRecord() { return m_hosted; }
    void setHostedSource(HostedSource source) { m_hostedSource = std::move(source); }
    void setHostedName(const char* name);

    // Makes the address count as a master (relays and host lists are taken from it).
    void addMaster(const PeerAddress& address);
    bool isMaster(const PeerAddress& address) const;

    // One posted ServicePacket of service 6.
    void onPacket(const uint8_t* packet, size_t length);

    _udp& udp() { return m_udp; }
    // While hosting, the master address list hostSession was given.
    bool isHosting() const { return m_hosting; }
    const std::string& hostedAt() const { return m_hostedAt; }

private:
    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    void sendQuery(const PeerAddress& to, uint16_t type);
    void sendRecordTo(const PeerAddress& to);
    void onQuery(const PeerAddress& from, const uint8_t* fields, size_t length);
    void onRelay(const PeerAddress& from, const uint8_t* fields, size_t length);
    void onDirectQuery(const PeerAddress& from);
    void onHostList(const PeerAddress& from, const uint8_t* fields, size_t length);
    void onSession(const PeerAddress& from, const uint8_t* fields, size_t length);

    int32_t m_marker = kOnlineServiceMarker;
    int16_t m_version = int16_t(kAppSessionVersion1098);
    _udp& m_udp;
    _message& m_bus;
    AppSessionBytes m_hosted{};
    HostedSource m_hostedSource;
    bool m_hosting = false;
    std::string m_hostedAt;
    std::vector<PeerAddress> m_masters;
    mutable std::mutex m_listLock;
    std::vector<AppSessionBytes> m_sessions;
};

}  // namespace zq
