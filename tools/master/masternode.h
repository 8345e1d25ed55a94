#pragma once
// CMasterNode: what the master program zq_master serves on one UDP layer: the master role of
// service 3 (update offers from a version table), server 6 of the session list (hosts register by
// joining it; queries are relayed to them; their session starts, 0xFA05, are kept) and the lobby
// chat of service 128. Every handler runs on the thread that calls frame().

#include "net/appsessions.h"
#include "net/chatclients.h"
#include "net/masterclient.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _udp;
class _message;
class _datastream;
class CItemDb;

// A session start a registered host announced.
struct AnnouncedSession {
    PeerAddress host;
    AppSessionBytes record{};
};

class CMasterNode {
public:
    static constexpr size_t kHostLimit = 1024;        // hosts registered at server 6
    static constexpr size_t kChatUserLimit = 256;     // users of the lobby chat
    static constexpr size_t kMaxAnnounced = 1024;     // session starts kept

    // The layer must be started; `versionTable` may be null (the master then answers no update
    // request, as a node without a table).
    CMasterNode(_udp& udp, _message& bus, std::unique_ptr<CItemDb> versionTable);
    virtual ~CMasterNode();
    CMasterNode(const CMasterNode&) = delete;
    CMasterNode& operator=(const CMasterNode&) = delete;

    // Runs every datagram posted since the last call.
    void frame();

    const std::vector<AnnouncedSession>& announced() const { return m_announced; }

    // Reads a version table written by the item-database writer; null with the reason in `error`.
    static std::unique_ptr<CItemDb> readVersionTable(const char* path, std::string& error);

private:
    static int32_t onSessionPosted(int32_t type, _datastream& payload, void* self);
    void onSessionStart(const uint8_t* packet, size_t length);

    _udp& m_udp;
    _message& m_bus;
    CUSHMaster m_master;
    CUSHAppSessions m_sessions;
    CUSHChatService m_chat;
    // The file service of service 7 (files of a served folder) takes its place here.
    std::vector<AnnouncedSession> m_announced;
};

}  // namespace zq
