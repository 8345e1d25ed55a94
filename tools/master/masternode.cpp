// The services of the master program on one UDP layer: master role, session server and lobby chat.
#include "tools/master/masternode.h"

#include "net/autoupdater.h"
#include "net/datagram.h"
#include "net/inet.h"
#include "net/trafficlog.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace zq {

// Serves update offers, the session list, the lobby chat and, given a folder, files over one UDP
// layer and one message bus. The constructor sets the services up and subscribes to posted
// session-list datagrams. After that frame() drains the bus, so the handlers run inside it, and
// advances the file transfers. A session start passes through onSessionPosted to onSessionStart,
// which keeps it only for a host registered at the session server. The layer and the bus are held
// by reference and must outlive the node.
CMasterNode::CMasterNode(_udp& udp, _message& bus, std::unique_ptr<CItemDb> versionTable,
                         const std::string& filesFolder)
    : m_udp(udp), m_bus(bus), m_master(udp, "", &bus), m_sessions(udp, &bus), m_chat(udp, &bus)
{
    if (!filesFolder.empty()) {
        m_files = std::make_unique<CUSHFileService>(udp, filesFolder, bus);
        m_udp.server_setClientLimit(UDP_SERVICE_FILE, kFileClientLimit);
        // A feed text in the folder is described to the games' feed requests, with its version
        // (property 0 of item 0), to be stored as "misc\tdb_feed.txt".
        const std::filesystem::path feed = std::filesystem::path(filesFolder) / kFeedFileName;
        // With an error_code the test does not throw: a missing feed just means that none is
        // described.
        std::error_code error;
        if (std::filesystem::is_regular_file(feed, error)) {
            MasterFileEntry entry;
            entry.localFolder = "misc";
            entry.remoteName = kFeedFileName;
            // The version is read once, here; a feed replaced while the node runs is still
            // described with the old one.
            entry.version = uint16_t(CAutoUpdater::feedVersionOf(feed.string().c_str()));
            m_master.serveFile(kFeedFileName, entry);
            dbgLog("[master] describing the feed '%s' (version %d)\n", feed.string().c_str(), int(entry.version));
        }
    }
    m_master.serve(std::move(versionTable));
    // Server 6 open and registered nowhere: hosts join it, queries are relayed to them.
    m_sessions.hostSession("");
    m_udp.server_setClientLimit(UDP_SERVICE_SESSIONLIST, kHostLimit);
    m_udp.server_setClientLimit(UDP_SERVICE_CHAT, kChatUserLimit);
    m_bus.addKeyListener(&CMasterNode::onSessionPosted, this, UDP_SERVICE_SESSIONLIST);
}

CMasterNode::~CMasterNode()
{
    // Names the same callback and pointer as the constructor did, so that the bus keeps no pointer
    // to a destroyed node.
    m_bus.removeListener(_message::kKeyedType, &CMasterNode::onSessionPosted, this);
}

void CMasterNode::frame(int32_t elapsedMs)
{
    // Loops until dispatchOne answers false, so one call works off a whole burst before file
    // chunks go out.
    while (m_bus.dispatchOne(_message::kKeyedType)) {
    }
    if (m_files)
        m_files->update(elapsedMs);
}

std::unique_ptr<CItemDb> CMasterNode::readVersionTable(const char* path, std::string& error)
{
    auto table = std::make_unique<CItemDb>();
    ItemDbReadError why;
    if (!table->readFile(path, &why)) {
        error = why.opened ? why.reason + " at byte " + std::to_string(why.offset) : "cannot be read";
        return nullptr;
    }
    if (!table->hasItem(0) || !table->hasItem(1)) {
        error = "needs row 0 (latest version, locations) and row 1 (the fallback language)";
        return nullptr;
    }
    return table;
}

int32_t CMasterNode::onSessionPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CMasterNode*>(self)->onSessionStart(payload.getData(), size_t(payload.getSize()));
    return 0;
}

void CMasterNode::onSessionStart(const uint8_t* packet, size_t length)
{
    DatagramReader r(packet, length);
    ServicePacketHead head;
    if (!readServicePacketHead(r, head) || head.type != ZQP_SESSIONS_START)
        return;
    const PeerAddress from = head.sender;
    // Guards the fixed-size copy below; a longer packet passes and its tail is ignored.
    if (r.remaining() < kAppSessionBytes) {
        trafficLog().log("[master] session start from %s dropped: %d bytes are too short\n", _inet::addressPortToString(from),
               int(r.remaining()));
        return;
    }
    // Only hosts registered at server 6 announce.
    bool registered = false;
    {
        // The client list is read under the layer's lock, which the inner block releases before
        // logging.
        std::unique_ptr<_lock> lock = _udp::lock();
        if (ServerRecord* server = m_udp.findServer(UDP_SERVICE_SESSIONLIST))
            for (const ClientRecord& client : server->clients)
                registered = registered || client.publicAddress == from;
    }
    if (!registered) {
        trafficLog().log("[master] session start from %s dropped: not a registered host\n", _inet::addressPortToString(from));
        return;
    }
    AnnouncedSession started;
    started.host = from;
    std::memcpy(started.record.data(), packet + r.position(), kAppSessionBytes);
    // Ends the name within its field even if the host filled all kNameSize bytes.
    started.record[AppSessionFields::kNameSize - 1] = 0;
    // Keeps one entry per host, the newest at the back. Removing the host's old entry first means
    // that a repeat announcement at a full list (1024, then 1023) pushes out no other host; a new
    // host drops the oldest.
    std::erase_if(m_announced, [&](const AnnouncedSession& s) { return s.host == from; });
    if (m_announced.size() >= kMaxAnnounced)
        m_announced.erase(m_announced.begin());
    m_announced.push_back(started);
    dbgLog("[master] session started: '%s' from %s\n", appSessionName(started.record).c_str(),
           _inet::addressPortToString(from));
}

}  // namespace zq
