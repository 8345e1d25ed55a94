#pragma once
// CUSHAppSessions: the session-list client of service 6. This is its least form: it keeps the
// queries it was asked for, lists no session and sends nothing; hosting announces nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class _udp;

// The fixed value every online-service request carries and the master server compares.
inline constexpr int32_t kOnlineServiceMarker = 0x4C4D5242;

class CUSHAppSessions {
public:
    explicit CUSHAppSessions(_udp& udp) : m_udp(udp) {}
    virtual ~CUSHAppSessions() = default;
    CUSHAppSessions(const CUSHAppSessions&) = delete;
    CUSHAppSessions& operator=(const CUSHAppSessions&) = delete;

    void hostSession(const char* masterAddresses);
    void unhostSession(const char* masterAddresses);
    void querySessionsAt(const char* addressList);
    int32_t getSessionCount() const { return 0; }
    void clearSessions() {}

    // The address lists querySessionsAt was given, oldest first.
    const std::vector<std::string>& queries() const { return m_queries; }
    _udp& udp() { return m_udp; }

private:
    _udp& m_udp;
    std::vector<std::string> m_queries;
};

}  // namespace zq
