#pragma once
// CMasterNode: what the master program zq_master serves on one UDP layer: the master role of
// service 3 (update offers from a version table), server 6 of the session list (hosts register by
// joining it; queries are relayed to them; their session starts, 0xFA05, are kept) and the lobby
// chat of service 128, and, given a folder, the file service of service 7 over it. Every handler
// runs on the thread that calls frame().

#include "net/appsessions.h"
#include "net/chatclients.h"
#include "net/fileservice.h"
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
    static constexpr size_t kFileClientLimit = 64;    // file clients at once

    // The layer must be started; `versionTable` may be null (the master then answers no update
    // request, as a node without a table); an empty `filesFolder` serves no files.
    CMasterNode(_udp& udp, _message& bus, std::unique_ptr<CItemDb> versionTable, const std::string& filesFolder = "");
    virtual ~CMasterNode();
    CMasterNode(const CMasterNode&) = delete;
    CMasterNode& operator=(const CMasterNode&) = delete;

    // Runs every datagram posted since the last call, then sends the file chunks of the time passed.
    void frame(int32_t elapsedMs);
    bool servesFiles() const { return m_files != nullptr; }
    // The file service while files are served, else null.
    CUSHFileService* fileService() { return m_files.get(); }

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
    std::unique_ptr<CUSHFileService> m_files;
    std::vector<AnnouncedSession> m_announced;
};

}  // namespace zq
