#pragma once
// CUSHFileService: the server role of the file service (service 7) over one folder. Clients join
// server 7 and request files by name; the service sends each requested file in numbered chunks of
// 1024 bytes, one chunk every 6 ms shared in turn among its transfers (at most 5 per update), then
// a done. A chunk goes only to the client that asked; the others get empty packages of the same
// number.
//
// Numbered datagrams of service 7 (little-endian; "text" is an i16 length and that many bytes):
//   0xE050 request  client to server  u32 request id, text remote file name
//   0xE051 cancel   client to server  u32 request id
//   0xE851 chunk    server to client  u32 request id, file bytes (up to 1024)
//   0xE852 error    server to client  u32 request id, i32 error code (2: the file cannot be opened,
//                                     16: the client has as many transfers running as it may)
//   0xE853 done     server to client  u32 request id

#include "net/datagram.h"
#include "net/peeraddress.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/ticker.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _udp;

inline constexpr uint16_t ZQP_FILE_REQUEST = 0xE050;
inline constexpr uint16_t ZQP_FILE_CANCEL = 0xE051;
inline constexpr uint16_t ZQP_FILE_CHUNK = 0xE851;
inline constexpr uint16_t ZQP_FILE_ERROR = 0xE852;
inline constexpr uint16_t ZQP_FILE_DONE = 0xE853;

// The fields of a posted ServicePacket that the file service's handlers use.
using FilePacket = PostedPacket;

// False when the packet is shorter than its header.
bool parseFilePacket(const uint8_t* packet, size_t length, FilePacket& out);

class CUSHFileService {
public:
    static constexpr size_t kChunkSize = 1024;
    static constexpr int32_t kSendPeriodMs = 6;
    static constexpr int32_t kMaxChunksPerUpdate = 5;
    // The error code of a request that names no file the service gives out.
    static constexpr int32_t kErrorCannotOpen = 2;
    static constexpr size_t kMaxNameLength = 1023;
    // The error code of a request refused because its client has as many transfers running as it may.
    static constexpr int32_t kErrorTooManyTransfers = 16;
    // Transfers one client may have running at once unless told otherwise.
    static constexpr size_t kDefaultTransfersPerClient = 4;

    // Serves the files below `folder` (a Linux path) as server 7 of the layer, accepting joins.
    CUSHFileService(_udp& udp, std::string folder, _message& bus = _message::getInstance());
    virtual ~CUSHFileService();
    CUSHFileService(const CUSHFileService&) = delete;
    CUSHFileService& operator=(const CUSHFileService&) = delete;

    // At most this many transfers run for one client at once (at least 1); a further request is
    // answered with error kErrorTooManyTransfers.
    void setTransfersPerClient(size_t limit) { m_transfersPerClient = limit > 0 ? limit : 1; }
    size_t transfersPerClient() const { return m_transfersPerClient; }

    // Handles the queued posts of service 7, then sends the chunks of the periods passed.
    void update(int32_t elapsedMs);
    // Handles one ServicePacket of service 7 (what the layer posts); others are ignored.
    void onPacket(const uint8_t* packet, size_t length);

    size_t getTransferCount() const { return m_transfers.size(); }
    const std::string& getFolder() const { return m_folder; }

private:
    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    struct Transfer {
        PeerAddress client;
        uint32_t id = 0;
        std::unique_ptr<FILE, FileCloser> file;
    };

    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    void onRequest(const PeerAddress& from, const uint8_t* payload, size_t length);
    void onCancel(const PeerAddress& from, const uint8_t* payload, size_t length);
    void dropClient(const PeerAddress& client);
    // The open file of a name from a client, or null when the name is refused or cannot be opened.
    FILE* openServed(const std::string& name) const;
    void sendChunk();
    void sendError(const PeerAddress& to, uint32_t id, int32_t code);
    void sendDone(const PeerAddress& to, uint32_t id);

    _udp& m_udp;
    _message& m_bus;
    std::string m_folder;
    std::string m_canonicalFolder;
    _ticker m_sendTimer;
    std::vector<Transfer> m_transfers;
    uint32_t m_roundRobin = 0;
    size_t m_transfersPerClient = kDefaultTransfersPerClient;
};

}  // namespace zq
