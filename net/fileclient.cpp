// CUSHFileClient: downloads files from a file server into local files.
#include "net/fileclient.h"

#include "net/datagram.h"
#include "net/fileservice.h"
#include "net/inet.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"

#include <cstdint>
#include <cstdio>

namespace zq {

// Each running download is a record in m_downloads with an open local file and a byte count, and
// its state is kept separately in m_states. The constructor hooks the bus and joins, request
// creates the file and sends the name, and the caller must then keep running update, which passes
// queued posts through onPosted to onPacket and its handlers. However a download ends, its record
// goes but its state entry stays, so getState can still answer. This overload passes address 0 for
// a null host.
CUSHFileClient::CUSHFileClient(_udp& udp, const char* host, uint16_t port, _message& bus)
    : CUSHFileClient(udp, PeerAddress{host ? _inet::resolve(host) : 0, port}, bus)
{
}

CUSHFileClient::CUSHFileClient(_udp& udp, const PeerAddress& server, _message& bus)
    : m_udp(udp), m_bus(bus), m_server(server)
{
    m_bus.addKeyListener(&CUSHFileClient::onPosted, this, UDP_SERVICE_FILE);
    if (m_server.address == 0) {
        dbgLog("[_fileClient] no file server address: nothing joined\n");
        return;
    }
    m_udp.client_join(m_server, UDP_SERVICE_FILE);
    m_joinSent = true;
}

CUSHFileClient::~CUSHFileClient()
{
    // The listener holds a raw pointer to this object, so it is removed first. The cancels go out
    // before the leave ends the connection they need.
    m_bus.removeListener(_message::kKeyedType, &CUSHFileClient::onPosted, this);
    while (!m_downloads.empty())
        cancel(m_downloads.front().id);
    if (m_joinSent)
        m_udp.client_leave(m_server, UDP_SERVICE_FILE, false);
}

int32_t CUSHFileClient::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHFileClient*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

int32_t CUSHFileClient::request(const char* remoteName, const char* localPath)
{
    // The counter advances before any check, so a refused request uses up its number: if the first
    // call fails, the next one gets id 2.
    const uint32_t id = ++m_requestCounter;
    if (!remoteName || !localPath)
        return -1;
    const std::string remote(remoteName);
    if (remote.size() > size_t(INT16_MAX)) {
        dbgLog("[_fileClient] request for a name of %d bytes not sent\n", int(remote.size()));
        return -1;
    }
    const std::string path = platform::resolvePath(localPath);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        dbgLog("[_fileClient] cannot create '%s'\n", localPath);
        return -1;
    }
    m_downloads.push_back({id, std::unique_ptr<FILE, FileCloser>(file), path, 0});
    DatagramWriter w;
    // For id 1 and "a.txt" this gives 01 00 00 00, 05 00 and the five characters, 11 bytes in all;
    // no terminating zero is sent.
    w.u32(id).u16(uint16_t(remote.size())).block(reinterpret_cast<const uint8_t*>(remote.data()), remote.size());
    m_udp.client_send(m_server, UDP_SERVICE_FILE, ZQP_FILE_REQUEST, w.data(), w.size());
    m_states[id] = STATE_INPROGRESS;
    return int32_t(id);
}

void CUSHFileClient::cancel(uint32_t id)
{
    if (!find(id))
        return;
    drop(id, true);
    m_states[id] = STATE_CANCELLED;
}

int32_t CUSHFileClient::getState(uint32_t id) const
{
    const auto it = m_states.find(id);
    return it == m_states.end() ? 0 : it->second;
}

uint16_t CUSHFileClient::getJoinState() const
{
    return m_joinSent ? m_udp.client_getState(m_server, UDP_SERVICE_FILE) : USS_CLIENT_NONE;
}

bool CUSHFileClient::isJoining() const
{
    // A connection that an earlier client on this layer still leaves joins again afterwards.
    const uint16_t state = getJoinState();
    return state == USS_CLIENT_JOINING || state == USS_CLIENT_LEAVING_WITHREJOIN;
}

bool CUSHFileClient::isJoined() const
{
    return getJoinState() == USS_CLIENT_JOINED;
}

bool CUSHFileClient::waitForJoin(const Clock& clock, const Round& round) const
{
    const int32_t start = clock();
    // The limit applies to elapsed time: with start 1000 a round still runs at 6000 but not at
    // 6001. The loop itself pumps nothing, so the round has to.
    while (isJoining() && clock() - start <= kJoinWaitMs)
        round();
    if (isJoining())
        dbgLog("[_fileClient] the file server did not answer the join within %d ms\n", kJoinWaitMs);
    return isJoined();
}

int32_t CUSHFileClient::waitForRequest(uint32_t id, int32_t limitMs, const Clock& clock, const Round& round) const
{
    const int32_t start = clock();
    // Running out of time ends only the wait: the result is then STATE_INPROGRESS and the download
    // stays open until something else ends it, such as cancel.
    while (getState(id) == STATE_INPROGRESS && clock() - start <= limitMs)
        round();
    return getState(id);
}

void CUSHFileClient::update()
{
    while (m_bus.dispatchKey(UDP_SERVICE_FILE)) {
    }
}

CUSHFileClient::Download* CUSHFileClient::find(uint32_t id)
{
    for (Download& d : m_downloads)
        if (d.id == id)
            return &d;
    return nullptr;
}

void CUSHFileClient::onPacket(const uint8_t* packet, size_t length)
{
    FilePacket p;
    if (!parseFilePacket(packet, length, p)) {
        dbgLog("[_fileClient] packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    if (p.service != UDP_SERVICE_FILE || (p.reference != 0 && p.reference != m_udp.reference()))
        return;
    // The lost peer is named in the payload, so this case comes before the sender check, and only
    // the loss of our own server fails the downloads.
    if (p.type == ZQP_CONNECTIONLOST) {
        DatagramReader r(p.payload, p.payloadLength);
        PeerAddress lost;
        if (r.readU32(lost.address) && r.readU16(lost.port) && lost == m_server)
            failAll();
        return;
    }
    // Everything else counts only from our server.
    if (!(p.sender == m_server))
        return;
    switch (p.type) {
    case ZQP_FILE_CHUNK:
        onChunk(p.payload, p.payloadLength);
        break;
    case ZQP_FILE_ERROR:
        onError(p.payload, p.payloadLength);
        break;
    case ZQP_FILE_DONE:
        onDone(p.payload, p.payloadLength);
        break;
    case ZQP_S_SHUTDOWN:
        failAll();
        break;
    default:
        break;
    }
}

void CUSHFileClient::onChunk(const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint32_t id = 0;
    if (!r.readU32(id)) {
        dbgLog("[_fileClient] chunk of %d bytes dropped: too short\n", int(length));
        return;
    }
    Download* d = find(id);
    if (!d)
        return;
    // What follows the id is file data. The packet carries no offset, so chunks are appended in
    // the order they are handled.
    const size_t size = r.remaining();
    const char* why = nullptr;
    // The write comes last, so a chunk over either limit never reaches the file. With the default
    // limit of 16777216 bytes and 16776704 written, a chunk of 512 just fits and one of 513 fails.
    if (size > kMaxChunk)
        why = "a chunk larger than 1024 bytes";
    else if (d->written + int64_t(size) > m_maxDownload)
        why = "larger than the download limit";
    else if (size > 0 && std::fwrite(payload + r.position(), 1, size, d->file.get()) != size)
        why = "the local file cannot be written";
    if (why) {
        dbgLog("[_fileClient] download %u failed: %s\n", id, why);
        drop(id, true);
        m_states[id] = STATE_FAILED;
        return;
    }
    d->written += int64_t(size);
}

void CUSHFileClient::onError(const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint32_t id = 0;
    uint32_t code = 0;
    if (!r.readU32(id) || !r.readU32(code)) {
        dbgLog("[_fileClient] error of %d bytes dropped: too short\n", int(length));
        return;
    }
    if (!find(id))
        return;
    drop(id, true);
    logError("An error occured while downloading: %d...", int32_t(code));
    m_states[id] = STATE_FAILED;
}

void CUSHFileClient::onDone(const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint32_t id = 0;
    if (!r.readU32(id)) {
        dbgLog("[_fileClient] done of %d bytes dropped: too short\n", int(length));
        return;
    }
    Download* d = find(id);
    if (!d)
        return;
    // The closer of the unique_ptr discards the result of fclose. Closing by hand catches a
    // failure to write the last buffered data, which must not count as done.
    FILE* file = d->file.release();
    const bool written = std::fclose(file) == 0;
    if (!written) {
        dbgLog("[_fileClient] download %u failed: the local file cannot be written\n", id);
        // The file is already closed, so drop only deletes it and the record. The server needs no
        // cancel, having ended the transfer itself.
        drop(id, false);
        m_states[id] = STATE_FAILED;
        return;
    }
    std::erase_if(m_downloads, [id](const Download& x) { return x.id == id; });
    m_states[id] = STATE_DONE;
}

void CUSHFileClient::drop(uint32_t id, bool tellServer)
{
    Download* d = find(id);
    if (!d)
        return;
    // The file is closed before it is deleted. After the erase d no longer points to this record,
    // so sendCancel works from the id.
    d->file.reset();
    std::remove(d->localPath.c_str());
    std::erase_if(m_downloads, [id](const Download& x) { return x.id == id; });
    if (tellServer)
        sendCancel(id);
}

void CUSHFileClient::failAll()
{
    while (!m_downloads.empty()) {
        // Copied, because drop erases the record it is read from. No cancel is sent, as the server
        // is lost or shutting down.
        const uint32_t id = m_downloads.front().id;
        drop(id, false);
        m_states[id] = STATE_FAILED;
    }
}

void CUSHFileClient::sendCancel(uint32_t id)
{
    DatagramWriter w;
    w.u32(id);
    m_udp.client_send(m_server, UDP_SERVICE_FILE, ZQP_FILE_CANCEL, w.data(), w.size());
}

}  // namespace zq
