// The master-server service: update requests and their answers, file descriptions, and the master
// role that answers update requests from a version table.
#include "net/masterclient.h"

#include "net/appsessions.h"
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
#include <strings.h>

namespace zq {

namespace {

constexpr int16_t kColumnKey = 0;
constexpr int16_t kColumnText = 1;
constexpr int16_t kColumnProceed = 100;
constexpr int16_t kColumnCancel = 101;
// The answer in onFileRequest writes this many zero bytes and onFile skips as many, so both sides
// must keep the same count.
constexpr size_t kUnreadFileBytes = 6;

// Texts are cut at 0x7FFF bytes because readText takes the length as signed: a 40000-byte text
// goes out as its first 32767 bytes, while a length of 0x8000 would be read as -32768 and refused.
void writeText(DatagramWriter& w, const std::string& text)
{
    const size_t length = std::min<size_t>(text.size(), 0x7FFF);
    w.u16(uint16_t(length)).block(reinterpret_cast<const uint8_t*>(text.data()), length);
}

// An i16-length text of at most `limit` bytes; false when it is longer, negative or cut short.
bool readText(DatagramReader& r, const uint8_t* data, size_t limit, std::string& out)
{
    // `data` must be the start of the bytes `r` was made over, since the text is found at data +
    // r.position(). On false, `out` is untouched, but the length may already be consumed, so
    // callers drop the whole packet.
    uint16_t raw = 0;
    if (!r.readU16(raw))
        return false;
    const int16_t length = int16_t(raw);
    // The sign test comes first: a raw 0xFFFF is -1, and cast to size_t it would be a huge number.
    if (length < 0 || size_t(length) > limit || size_t(length) > r.remaining())
        return false;
    out.assign(reinterpret_cast<const char*>(data + r.position()), size_t(length));
    r.skip(size_t(length));
    return true;
}

// Strips spaces and tabs at both ends only; null or blank text gives "". For "  a b ", first is 2
// and last is 4, so substr(2, 3) gives "a b".
std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

CUSHMaster::CUSHMaster(_udp& udp, const char* masterServers, _message* bus)
    : m_udp(udp), m_bus(bus ? *bus : _message::getInstance()), m_masterText(masterServers ? masterServers : "")
{
    // The list is parsed once here, and fromMaster compares senders with these stored addresses
    // for the object's whole life. Parts that give no address are left out, so an empty list means
    // that no answer is accepted.
    for (const PeerAddress& master : _inet::parseAddressList(m_masterText.c_str()))
        if (!master.isNone())
            m_masters.push_back(master);
    m_bus.addKeyListener(&CUSHMaster::onPosted, this, UDP_SERVICE_MASTER);
}

CUSHMaster::~CUSHMaster()
{
    // The bus holds a plain pointer to this object, so the listener has to go before the object
    // does; the bus itself must outlive it.
    m_bus.removeListener(_message::kKeyedType, &CUSHMaster::onPosted, this);
}

void CUSHMaster::setLanguage(const char* language)
{
    // The second letter is read only when the first is not zero, so null, "" and one-letter texts
    // are never read past their end. "e" gives 'e' and 0.
    m_language[0] = language && language[0] ? language[0] : 0;
    m_language[1] = m_language[0] ? language[1] : 0;
}

int32_t CUSHMaster::requestUpdateInfo(const char* addressList, int16_t version)
{
    // The earlier answer is forgotten even when the layer is not started and nothing is sent, so a
    // stale offer can't pass for the answer to this request.
    m_answerState = 0;
    m_answerText.clear();
    if (!m_udp.isStarted())
        return 0;
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_UPDATEREQUEST).u32(uint32_t(kOnlineServiceMarker)).u16(uint16_t(version));
    w.u8(uint8_t(m_language[0])).u8(uint8_t(m_language[1]));
    int32_t sent = 0;
    for (const PeerAddress& to : _inet::parseAddressList(addressList)) {
        if (to.isNone())
            continue;
        // Only sends that report UDP_OK count; one that would block is neither counted nor
        // repeated. Answers are still checked against the master setting, not against this list.
        if (m_udp.sendRaw(to, w.data(), w.size()) == _inet::UDP_OK)
            ++sent;
    }
    return sent;
}

void CUSHMaster::sendVersionType(int16_t versionType)
{
    // The setting's text is parsed anew on each call and gives a single destination, unlike
    // requestUpdateInfo, which sends to each address of its list.
    const PeerAddress to = _inet::parseAddress(m_masterText.c_str());
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_VERSIONTYPE).u32(uint32_t(kOnlineServiceMarker)).u16(uint16_t(kMasterVersion));
    w.u8(uint8_t(m_language[0])).u8(uint8_t(m_language[1])).u16(uint16_t(versionType));
    if (!to.isNone())
        m_udp.sendRaw(to, w.data(), w.size());
}

void CUSHMaster::requestFile()
{
    const PeerAddress to = _inet::parseAddress(m_masterText.c_str());
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_FILEREQUEST).u32(uint32_t(kOnlineServiceMarker)).u16(uint16_t(kMasterVersion));
    writeText(w, kFeedFileName);
    if (!to.isNone())
        m_udp.sendRaw(to, w.data(), w.size());
}

// Unlike the requests, this datagram carries no marker, version or language, just the type and the
// text. Null text is sent as an empty one.
void CUSHMaster::sendText(const char* address, const char* text)
{
    const PeerAddress to = _inet::parseAddress(address ? address : "");
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_TEXT);
    writeText(w, text ? text : "");
    if (!to.isNone())
        m_udp.sendRaw(to, w.data(), w.size());
}

const MasterFileEntry* CUSHMaster::getFileEntry() const
{
    // Null until a master has described the feed file. The pointer leads into the map, so a later
    // description under the same key changes the entry it points to.
    auto it = m_files.find(kFeedFileName);
    return it == m_files.end() ? nullptr : &it->second;
}

// Takes over the table; a later call replaces it. With a null table, requests are still recorded
// as contacts but get no answer.
void CUSHMaster::serve(std::unique_ptr<CItemDb> versionTable)
{
    m_udp.server_add(UDP_SERVICE_MASTER);
    m_udp.server_setAccept(UDP_SERVICE_MASTER, true);
    m_versionTable = std::move(versionTable);
}

std::string CUSHMaster::offerFor(const CItemDb& table, const char* language, int16_t version)
{
    const int32_t latest = table.getLong(0, kColumnKey, 0);
    // With 1099 in the table, a request with 1098 goes on to an offer, and one with 1099 or more
    // gets "".
    if (version >= latest)
        return "";
    // Row 1 stays chosen when no language row matches; the comparison ignores case, so "EN" finds
    // "en".
    int16_t row = 1;
    for (int16_t n = 1; n < table.itemCount; ++n) {
        const char* key = table.getString(n, kColumnKey, 0);
        if (key && strcasecmp(key, language) == 0) {
            row = n;
            break;
        }
    }
    // Both separators are added even around empty cells, so an offer holds at least ";;".
    // onRequest relies on this: an empty string can only mean that there is no update.
    std::string offer = table.getStringOrEmpty(row, kColumnText, 0);
    offer += ";";
    offer += table.getStringOrEmpty(row, kColumnProceed, 0);
    offer += ";";
    offer += table.getStringOrEmpty(row, kColumnCancel, 0);
    const int32_t count = table.getCount(0, kColumnText);
    for (int32_t n = 0; n < count; ++n) {
        // Blank locations are skipped, so they leave no empty part: "a", " ", "b" add ";a;b".
        const std::string location = trimmed(table.getString(0, kColumnText, int16_t(n)));
        if (!location.empty())
            offer += ";" + location;
    }
    return offer;
}

int32_t CUSHMaster::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHMaster*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

bool CUSHMaster::fromMaster(const PeerAddress& sender) const
{
    return std::find(m_masters.begin(), m_masters.end(), sender) != m_masters.end();
}

void CUSHMaster::onPacket(const uint8_t* packet, size_t length)
{
    DatagramReader r(packet, length);
    ServicePacketHead head;
    if (!readServicePacketHead(r, head)) {
        trafficLog().log("[master] packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    const int32_t reference = head.reference;
    const PeerAddress from = head.sender;
    // Reference 0 stands for this object's own layer. A packet that belongs to another layer, or
    // whose reference finds none, is ignored here.
    const uint16_t type = head.type;
    // The master role answers on the layer that received the request.
    _udp* layer = reference ? _udp::fromReference(int32_t(reference)) : &m_udp;
    if (layer != &m_udp)
        return;
    if (!isControlType(type))
        return;
    const uint8_t* data = packet + r.position();
    const size_t size = r.remaining();
    switch (type) {
    case ZQP_MASTER_OFFER:
    case ZQP_MASTER_NOUPDATE:
        // Answers must come from a master, while the request types further down are taken from
        // anyone, as clients send them.
        if (!fromMaster(from)) {
            trafficLog().log("[master] answer %04X from %s dropped: not a master server\n", type, _inet::addressPortToString(from));
            return;
        }
        if (type == ZQP_MASTER_NOUPDATE) {
            m_answerState = -1;
            if (m_sink)
                m_sink->onNoUpdate();
            return;
        }
        // strnlen stops at the first zero or at the packet's end, so an offer without its
        // terminator is not read beyond the packet. Text and state are set before the sink is
        // called, so it can already query them.
        m_answerText.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
        m_answerState = 1;
        if (m_sink)
            m_sink->onUpdateOffer(m_answerText);
        return;
    case ZQP_MASTER_FILE:
        onFile(from, data, size);
        return;
    case ZQP_MASTER_UPDATEREQUEST:
    case ZQP_MASTER_VERSIONTYPE:
        onRequest(*layer, from, type, data, size);
        return;
    case ZQP_MASTER_FILEREQUEST:
        onFileRequest(*layer, from, data, size);
        return;
    default:
        return;
    }
}

void CUSHMaster::onFile(const PeerAddress& from, const uint8_t* data, size_t length)
{
    if (!fromMaster(from)) {
        trafficLog().log("[master] file description from %s dropped: not a master server\n", _inet::addressPortToString(from));
        return;
    }
    DatagramReader r(data, length);
    std::string key;
    MasterFileEntry entry;
    // Fields are read in wire order, with the remote name before the local folder, and any failure
    // drops the whole description before the map is touched.
    if (!r.skip(kUnreadFileBytes) || !readText(r, data, kMaxKeyName, key) || !r.readU16(entry.version) ||
        !readText(r, data, kMaxFileText, entry.remoteName) || !readText(r, data, kMaxFileText, entry.localFolder)) {
        trafficLog().log("[master] file description from %s dropped: a text is cut short or too long\n",
               _inet::addressPortToString(from));
        return;
    }
    // The limit holds back new keys only; with 64 entries stored, a known key can still be
    // updated.
    if (m_files.size() >= kMaxFileEntries && !m_files.contains(key)) {
        trafficLog().log("[master] file description '%s' dropped: %d files are known\n", key.c_str(), int(kMaxFileEntries));
        return;
    }
    m_files[key] = entry;
}

void CUSHMaster::onFileRequest(_udp& layer, const PeerAddress& from, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    uint32_t marker = 0;
    uint16_t version = 0;
    std::string key;
    // Marker and version are read only to get past them to the key; neither decides the answer. A
    // key that was not given to serveFile is ignored without a log line.
    if (!r.readU32(marker) || !r.readU16(version) || !readText(r, data, kMaxKeyName, key)) {
        trafficLog().log("[master] file request from %s dropped: %d bytes are malformed\n", _inet::addressPortToString(from),
               int(length));
        return;
    }
    const auto it = m_served.find(key);
    if (it == m_served.end())
        return;
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_FILE);
    for (size_t i = 0; i < kUnreadFileBytes; ++i)
        w.u8(0);
    // This order must match the reads in onFile.
    writeText(w, key);
    w.u16(it->second.version);
    writeText(w, it->second.remoteName);
    writeText(w, it->second.localFolder);
    layer.sendRaw(from, w.data(), w.size());
}

void CUSHMaster::onRequest(_udp& layer, const PeerAddress& from, uint16_t type, const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    uint32_t marker = 0;
    uint16_t version = 0;
    uint8_t language[2] = {};
    uint16_t versionType = 0;
    if (!r.readU32(marker) || !r.readU16(version) || !r.readU8(language[0]) || !r.readU8(language[1]) ||
        (type == ZQP_MASTER_VERSIONTYPE && !r.readU16(versionType))) {
        trafficLog().log("[master] request %04X from %s dropped: %d bytes are too short\n", type, _inet::addressPortToString(from),
               int(length));
        return;
    }
    // A zero first letter makes the whole code empty, as in setLanguage.
    const char code[3] = {char(language[0]), char(language[0] ? language[1] : 0), 0};
    // Both request types are recorded as a contact, before the table is looked at; a version-type
    // report ends after that.
    layer.addMasterContact(from, code, int16_t(version), uint8_t(versionType), int32_t(marker));
    if (type != ZQP_MASTER_UPDATEREQUEST)
        return;
    if (!m_versionTable) {
        dbgLog("[master] %s asks with version %d (%s): no version table, not answered\n",
               _inet::addressPortToString(from), int(int16_t(version)), code);
        return;
    }
    const std::string offer = offerFor(*m_versionTable, code, int16_t(version));
    DatagramWriter w;
    w.u8(UDP_SERVICE_MASTER).u16(offer.empty() ? ZQP_MASTER_NOUPDATE : ZQP_MASTER_OFFER);
    // The extra byte is the terminating zero. The 3 bytes taken off the limit are the service byte
    // and the 16-bit type already written; an offer cut to fit loses its terminator, which the
    // receiving side's strnlen allows for.
    if (!offer.empty())
        w.block(reinterpret_cast<const uint8_t*>(offer.c_str()), std::min(offer.size() + 1, kMaxDatagramSize - 3));
    layer.sendRaw(from, w.data(), w.size());
    dbgLog("[master] %s asks with version %d (%s): %s\n", _inet::addressPortToString(from), int(int16_t(version)),
           code, offer.empty() ? "no update" : "offered");
}

}  // namespace zq
