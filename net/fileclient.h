#pragma once
// CUSHFileClient: the client of the file service (service 7, datagrams in net/fileservice.h).
// It joins one file server, requests files by name and writes each to a local file; a request
// ends done (the file stays), cancelled or failed (the partial file is deleted). The start-up
// updater fetches the feed this way: construct, waitForJoin, request, waitForRequest.

#include "net/peeraddress.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _udp;

class CUSHFileClient {
public:
    // Request states; 0 for an id never seen.
    static constexpr int32_t STATE_INPROGRESS = 1;
    static constexpr int32_t STATE_DONE = 2;
    static constexpr int32_t STATE_CANCELLED = 3;
    static constexpr int32_t STATE_FAILED = 4;

    // The longest wait for the server's join answer.
    static constexpr int32_t kJoinWaitMs = 5000;
    // Largest file a download takes unless told otherwise; more fails the download.
    static constexpr int64_t kDefaultMaxDownload = 16 << 20;
    // Largest chunk a server sends.
    static constexpr size_t kMaxChunk = 1024;

    using Clock = std::function<int32_t()>;
    using Round = std::function<void()>;

    // Joins service 7 at host (resolved; a name that resolves to nothing joins nothing) and port.
    CUSHFileClient(_udp& udp, const char* host, uint16_t port, _message& bus = _message::getInstance());
    CUSHFileClient(_udp& udp, const PeerAddress& server, _message& bus = _message::getInstance());
    virtual ~CUSHFileClient();
    CUSHFileClient(const CUSHFileClient&) = delete;
    CUSHFileClient& operator=(const CUSHFileClient&) = delete;

    // Creates the local file (a game path) and asks for the remote one; the request id, or -1
    // (nothing sent) when the local file cannot be created.
    int32_t request(const char* remoteName, const char* localPath);
    // Ends a download in progress: its partial file is deleted and the server told.
    void cancel(uint32_t id);
    int32_t getState(uint32_t id) const;

    // The layer's state of the connection to the server (USS_CLIENT_*).
    uint16_t getJoinState() const;
    // True while joining, also while an earlier client's leave comes before the join.
    bool isJoining() const;
    bool isJoined() const;
    const PeerAddress& getServer() const { return m_server; }

    // Waits while the join is under way, at most kJoinWaitMs by the clock, running the round
    // (pump the bus, sleep) each time; true when joined.
    bool waitForJoin(const Clock& clock, const Round& round) const;
    // Waits while the request is in progress, at most limitMs by the clock; its state.
    int32_t waitForRequest(uint32_t id, int32_t limitMs, const Clock& clock, const Round& round) const;

    // Handles the queued posts of service 7.
    void update();
    // Handles one ServicePacket of service 7 (what the layer posts); others are ignored.
    void onPacket(const uint8_t* packet, size_t length);

    void setMaxDownload(int64_t bytes) { m_maxDownload = bytes; }
    size_t getDownloadCount() const { return m_downloads.size(); }

private:
    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    struct Download {
        uint32_t id = 0;
        std::unique_ptr<FILE, FileCloser> file;
        std::string localPath;  // the Linux path
        int64_t written = 0;
    };

    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    Download* find(uint32_t id);
    void onChunk(const uint8_t* payload, size_t length);
    void onError(const uint8_t* payload, size_t length);
    void onDone(const uint8_t* payload, size_t length);
    // Closes and deletes the download's file and drops its record; tells the server when asked.
    void drop(uint32_t id, bool tellServer);
    void failAll();
    void sendCancel(uint32_t id);

    _udp& m_udp;
    _message& m_bus;
    PeerAddress m_server;
    bool m_joinSent = false;  // false when the host resolved to nothing
    std::vector<Download> m_downloads;
    uint32_t m_requestCounter = 0;
    std::map<uint32_t, int32_t> m_states;
    int64_t m_maxDownload = kDefaultMaxDownload;
};

}  // namespace zq
