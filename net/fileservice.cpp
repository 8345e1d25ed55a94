// CUSHFileService: sends the files of one folder to the clients of server 7 in chunks.
#include "net/fileservice.h"

#include "net/datagram.h"
#include "net/inet.h"
#include "net/trafficlog.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cerrno>
#include <filesystem>

namespace zq {

namespace {

// Serves file requests from a single folder and feeds the running transfers in turn. onRequest
// checks a request and, through openServed, turns it into an entry of m_transfers with an open
// file; update first dispatches the queued posts and then lets sendChunk serve one transfer per
// timer period. A transfer is identified by client address and request id together, and ends by
// completion, read error, cancel or loss of its client. This helper returns an empty string on
// failure, which makes openServed refuse every name.
std::string canonicalFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(platform::resolvePath(folder), error);
    return error ? std::string() : path.string();
}

}  // namespace

bool parseFilePacket(const uint8_t* packet, size_t length, FilePacket& out)
{
    return readPostedPacket(packet, length, out);
}

// m_canonicalFolder is built from m_folder because the parameter has already been moved from;
// m_folder must therefore stay declared ahead of it.
CUSHFileService::CUSHFileService(_udp& udp, std::string folder, _message& bus)
    : m_udp(udp), m_bus(bus), m_folder(std::move(folder)), m_canonicalFolder(canonicalFolder(m_folder))
{
    m_sendTimer.start(kSendPeriodMs, true);
    m_bus.addKeyListener(&CUSHFileService::onPosted, this, UDP_SERVICE_FILE);
    if (!m_udp.server_add(UDP_SERVICE_FILE)) {
        // A server 7 that still waits for its clients to leave gives way.
        m_udp.server_remove(UDP_SERVICE_FILE);
        m_udp.server_add(UDP_SERVICE_FILE);
    }
    m_udp.server_setAccept(UDP_SERVICE_FILE, true);
}

CUSHFileService::~CUSHFileService()
{
    m_bus.removeListener(_message::kKeyedType, &CUSHFileService::onPosted, this);
    m_udp.server_shutdown(UDP_SERVICE_FILE);
    m_transfers.clear();
}

int32_t CUSHFileService::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHFileService*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

void CUSHFileService::update(int32_t elapsedMs)
{
    while (m_bus.dispatchKey(UDP_SERVICE_FILE)) {
    }
    int32_t periods = m_sendTimer.advance(elapsedMs);
    // After a long pause the surplus periods are discarded, so one call sends at most
    // kMaxChunksPerUpdate chunks. The loop must also stop on an empty list, since sendChunk takes
    // a remainder by its size.
    if (periods > kMaxChunksPerUpdate)
        periods = kMaxChunksPerUpdate;
    for (int32_t i = 0; i < periods && !m_transfers.empty(); ++i)
        sendChunk();
}

void CUSHFileService::onPacket(const uint8_t* packet, size_t length)
{
    FilePacket p;
    if (!parseFilePacket(packet, length, p)) {
        trafficLog().log("[_fileService] packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    // Reference 0: a notice of the layer that names no layer; every other one must be ours.
    if (p.service != UDP_SERVICE_FILE || (p.reference != 0 && p.reference != m_udp.reference()))
        return;
    switch (p.type) {
    case ZQP_FILE_REQUEST:
        onRequest(p.sender, p.payload, p.payloadLength);
        break;
    case ZQP_FILE_CANCEL:
        onCancel(p.sender, p.payload, p.payloadLength);
        break;
    case ZQP_C_LEAVE:
        dropClient(p.sender);
        break;
    // The client to drop is read from the payload here, not taken from the packet's sender.
    case ZQP_CONNECTIONLOST: {
        DatagramReader r(p.payload, p.payloadLength);
        PeerAddress lost;
        if (r.readU32(lost.address) && r.readU16(lost.port))
            dropClient(lost);
        break;
    }
    default:
        break;
    }
}

void CUSHFileService::onRequest(const PeerAddress& from, const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint32_t id = 0;
    uint16_t nameLength = 0;
    // The cast rejects lengths from 0x8000 up, and the last test keeps the name inside the
    // payload: of 11 bytes, 6 go to id and length, so a name length of 5 passes and 6 is dropped
    // without an answer.
    if (!r.readU32(id) || !r.readU16(nameLength) || int16_t(nameLength) < 0 || nameLength > r.remaining()) {
        trafficLog().log("[_fileService] request of %d bytes dropped: bad name length\n", int(length));
        return;
    }
    const std::string name(reinterpret_cast<const char*>(payload) + r.position(), nameLength);
    size_t running = 0;
    for (const Transfer& t : m_transfers) {
        if (t.client == from && t.id == id) {
            trafficLog().log("[_fileService] request %u repeated while its transfer runs\n", id);
            sendError(from, id, kErrorCannotOpen);
            return;
        }
        running += t.client == from ? 1 : 0;
    }
    if (running >= m_transfersPerClient) {
        trafficLog().log("[_fileService] request %u from %s refused: %d transfers of that client run\n", id,
                         _inet::addressPortToString(from), int(running));
        sendError(from, id, kErrorTooManyTransfers);
        return;
    }
    FILE* file = nullptr;
    if (name.size() > kMaxNameLength) {
        trafficLog().log("[_fileService] request %u refused: a name of %d bytes\n", id, int(name.size()));
    } else {
        file = openServed(name);
        if (!file)
            trafficLog().log("[_fileService] request %u refused: '%s' is no file of the served folder\n", id, name.c_str());
    }
    if (!file) {
        sendError(from, id, kErrorCannotOpen);
        return;
    }
    m_transfers.push_back({from, id, std::unique_ptr<FILE, FileCloser>(file)});
}

FILE* CUSHFileService::openServed(const std::string& name) const
{
    // A zero character would end the path early in fopen, so the file opened could differ from the
    // name checked.
    if (name.empty() || name.find('\0') != std::string::npos || m_canonicalFolder.empty())
        return nullptr;
    std::string path;
    if (!platform::resolveInRoot(m_folder, name, path))
        return nullptr;
    // A symbolic link inside the folder must not lead out of it either.
    std::error_code error;
    const std::string real = std::filesystem::weakly_canonical(path, error).string();
    // A matching prefix is not enough: for the folder /srv/files, the path /srv/files2/a begins
    // with the same 10 characters but has '2' instead of a slash at index 10. The size test comes
    // first so that this index exists.
    if (error || real.size() <= m_canonicalFolder.size() || real.compare(0, m_canonicalFolder.size(), m_canonicalFolder) != 0 ||
        real[m_canonicalFolder.size()] != '/')
        return nullptr;
    if (!std::filesystem::is_regular_file(real, error))
        return nullptr;
    return std::fopen(real.c_str(), "rb");
}

void CUSHFileService::onCancel(const PeerAddress& from, const uint8_t* payload, size_t length)
{
    DatagramReader r(payload, length);
    uint32_t id = 0;
    if (!r.readU32(id)) {
        trafficLog().log("[_fileService] cancel of %d bytes dropped: too short\n", int(length));
        return;
    }
    // Both parts are compared because clients number their requests independently, so two of them
    // can each have a request 1.
    std::erase_if(m_transfers, [&](const Transfer& t) { return t.client == from && t.id == id; });
}

void CUSHFileService::dropClient(const PeerAddress& client)
{
    std::erase_if(m_transfers, [&](const Transfer& t) { return t.client == client; });
}

void CUSHFileService::sendChunk()
{
    // The counter grows with each chunk, so transfers take turns: with three running, 7 picks
    // index 1 and 8 picks index 2.
    const size_t index = m_roundRobin % m_transfers.size();
    Transfer& t = m_transfers[index];
    uint8_t bytes[4 + kChunkSize];
    DatagramWriter w(sizeof bytes);
    w.u32(t.id);
    const size_t n = std::fread(bytes + 4, 1, kChunkSize, t.file.get());
    w.block(bytes + 4, n);
    m_udp.server_sendToClient(t.client, ZQP_FILE_CHUNK, w.data(), w.size());
    // End of file shows only once a read comes up short, so a file of exactly two chunks takes a
    // third call, which sends an empty chunk with just the id and then the done. The done must use
    // t before the erase invalidates it.
    if (std::feof(t.file.get())) {
        sendDone(t.client, t.id);
        m_transfers.erase(m_transfers.begin() + std::ptrdiff_t(index));
    } else if (std::ferror(t.file.get())) {
        const int32_t code = errno != 0 ? int32_t(errno) : EIO;
        dbgLog("[_fileService] transfer %u: read error %d\n", t.id, code);
        sendError(t.client, t.id, code);
        m_transfers.erase(m_transfers.begin() + std::ptrdiff_t(index));
    }
    ++m_roundRobin;
}

void CUSHFileService::sendError(const PeerAddress& to, uint32_t id, int32_t code)
{
    DatagramWriter w;
    // The signed code travels as its 32-bit pattern: -1 goes out as FF FF FF FF, and the client's
    // cast restores it.
    w.u32(id).u32(uint32_t(code));
    m_udp.server_sendToClient(to, ZQP_FILE_ERROR, w.data(), w.size());
}

void CUSHFileService::sendDone(const PeerAddress& to, uint32_t id)
{
    DatagramWriter w;
    w.u32(id);
    m_udp.server_sendToClient(to, ZQP_FILE_DONE, w.data(), w.size());
}

}  // namespace zq
