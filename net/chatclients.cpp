// The lobby chat: the chat service that lists users and relays what they say, and the chat client.
#include "net/chatclients.h"

#include "net/datagram.h"
#include "net/inet.h"
#include "net/trafficlog.h"
#include "net/udp.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cstring>

namespace zq {

// The constructors and destructors below neither set nor clear these pointers; that is up to the
// code that creates the objects.
CUSHChatClient* g_chatClients[2] = {nullptr, nullptr};
CUSHChatService* g_chatService = nullptr;

namespace {

// What the service blanks in names and texts, and what the client blanks in what it appends: the
// separators of the log and the markup of the interface toolkit.
constexpr const char* kServiceBlanked = "<>[];%";
// Without ';', because append() first needs it to split name and text and then blanks it in the
// text separately.
constexpr const char* kClientBlanked = "<>[]%";
constexpr const char* kVersionText = "1098";  // the program version "1.09.8" without its dots

// Whether a packet of another layer reached this bus (tests run several layers on one bus).
bool foreignLayer(const PostedPacket& h, const _udp* udp)
{
    // A reference of 0 names no layer and is accepted, and so is every packet when udp is null.
    return udp && h.reference != 0 && h.reference != udp->reference();
}

// A zero-terminated text: up to its zero, or to the end of the datagram.
std::string zeroText(const uint8_t* data, size_t length)
{
    const char* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, length));
}

// An i16-length text; false when the length is negative or runs past the datagram.
bool lengthText(DatagramReader& r, const uint8_t* data, std::string& out)
{
    // The length is read unsigned and then taken as signed: 0xFFFF becomes -1 and is refused. data
    // must be the start of the buffer that r reads, because r.position() is used as an index into
    // it.
    uint16_t raw = 0;
    if (!r.readU16(raw))
        return false;
    const int16_t length = int16_t(raw);
    if (length < 0 || size_t(length) > r.remaining())
        return false;
    out.assign(reinterpret_cast<const char*>(data + r.position()), size_t(length));
    r.skip(size_t(length));
    return true;
}

// Cuts at the first zero before applying the limit, so a stored name holds no embedded zero. The
// limit counts bytes, not characters.
std::string cutName(std::string name)
{
    name = zeroText(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    if (name.size() > kChatNameLimit)
        name.resize(kChatNameLimit);
    return name;
}

// Used for the log only; an unlisted type shows as "?" and has no effect on its handling.
const char* typeName(uint16_t type)
{
    switch (type) {
    case ZQP_C_US_CHAT_SAY:
        return "ZQP_C_US_CHAT_SAY";
    case ZQP_C_US_CHAT_MYNAMEIS:
        return "ZQP_C_US_CHAT_MYNAMEIS";
    case ZQP_C_US_CHAT_USER:
        return "ZQP_C_US_CHAT_USER";
    case ZQP_S_US_CHAT_APPEND:
        return "ZQP_S_US_CHAT_APPEND";
    case ZQP_S_US_CHAT_USERS:
        return "ZQP_S_US_CHAT_USERS";
    case ZQP_S_US_CHAT_USER:
        return "ZQP_S_US_CHAT_USER";
    case ZQP_S_US_CHAT_USERLEFT:
        return "ZQP_S_US_CHAT_USERLEFT";
    case ZQP_C_LEAVE:
        return "ZQP_C_LEAVE";
    case ZQP_CONNECTIONLOST:
        return "ZQP_CONNECTIONLOST";
    case ZQP_S_JOINOK:
        return "ZQP_S_JOINOK";
    default:
        return "?";
    }
}

void logType(uint8_t service, uint16_t type)
{
    dbgLog("[_ucc] %02X %s\n", service, typeName(type));
}

void dropped(const char* who, uint16_t type, const PeerAddress& from, const char* why)
{
    trafficLog().log("[_ucc] %s: %04X from %s dropped: %s\n", who, type, _inet::addressPortToString(from), why);
}

}  // namespace

void chatBlank(std::string& text, const char* characters)
{
    // std::strchr also finds the terminating zero of its list, so zero bytes need the separate
    // test or they would be blanked too. The text keeps its length.
    for (char& c : text)
        if (c != 0 && std::strchr(characters, c))
            c = ' ';
}

// ---------------------------------------------------------------------------------------------
// Client

CUSHChatClient::CUSHChatClient(_udp& udp, const char* host, uint16_t port, uint8_t serviceId, const char* name,
                               _message* bus)
    : m_udp(&udp), m_bus(bus ? bus : &_message::getInstance()), m_serviceId(serviceId)
{
    // The name and the cleared joined flag are set before the join, because the handler for the
    // join answer sends both.
    setName(name);
    setJoined(false);
    // Registered before joining, so that the answer finds its listener.
    m_bus->addKeyListener(&CUSHChatClient::onPosted, this, serviceId);
    m_server = {_inet::resolve(host ? host : ""), port};
    // Without an address or port the object stays usable but unjoined.
    if (m_server.address != 0 && port != 0)
        m_udp->client_join(m_server, m_serviceId);
    else
        dbgLog("[_ucc] chat server '%s:%d' not found: not joined\n", host ? host : "", int(port));
}

CUSHChatClient::~CUSHChatClient()
{
    if (!m_udp)
        return;
    // The bus holds a bare pointer to this object, so the listener has to go before the object
    // does.
    m_bus->removeListener(_message::kKeyedType, &CUSHChatClient::onPosted, this);
    m_udp->client_leave(m_server, m_serviceId, false);
}

// Sends the info block, a 16-bit length and the name without a zero: "Bob" takes 64 + 2 + 3 = 69
// bytes. A change to state reaches the others only through this call.
void CUSHChatClient::sendName()
{
    dbgLog("CUSHChatClient::sendName\n");
    m_self.info[ChatInfoFields::kStatus] = state;
    if (!m_udp)
        return;
    DatagramWriter w;
    w.block(m_self.info.data(), m_self.info.size()).u16(uint16_t(m_self.name.size()));
    w.block(reinterpret_cast<const uint8_t*>(m_self.name.data()), m_self.name.size());
    send(ZQP_C_US_CHAT_USER, w.data(), w.size());
}

void CUSHChatClient::update()
{
    // Dispatches until no packet for this service is left, so a burst is handled in one call.
    if (m_udp)
        while (m_bus->dispatchKey(m_serviceId)) {
        }
    // Drops only the oldest entry per call, so a long log shrinks gradually. An entry ends at its
    // second ';': "A;hi;B;yo;" becomes "B;yo;". If no second ';' exists, the whole log is cleared.
    if (entryCount(text) >= kTrimEntries) {
        size_t end = text.find(';');
        end = end == std::string::npos ? end : text.find(';', end + 1);
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
}

void CUSHChatClient::send(uint16_t type, const uint8_t* data, size_t length)
{
    if (m_udp)
        m_udp->client_send(m_server, m_serviceId, type, data, length);
}

// Sends the text with its terminating zero and without a name, which the service adds from its own
// list.
void CUSHChatClient::say(const std::string& said)
{
    const std::string line = zeroText(reinterpret_cast<const uint8_t*>(said.data()), said.size());
    send(ZQP_C_US_CHAT_SAY, reinterpret_cast<const uint8_t*>(line.c_str()), line.size() + 1);
}

void CUSHChatClient::setName(const char* name)
{
    m_self.name = cutName(name ? name : "");
}

void CUSHChatClient::setVersionText(const char* version)
{
    // Clearing first removes the rest of a longer earlier text. At most kVersionSize - 1 bytes are
    // copied, so the field always ends in a zero.
    std::fill_n(m_self.info.begin() + ChatInfoFields::kVersion, ChatInfoFields::kVersionSize, 0);
    if (version)
        std::memcpy(m_self.info.data() + ChatInfoFields::kVersion, version,
                    strnlen(version, ChatInfoFields::kVersionSize - 1));
}

void CUSHChatClient::setJoined(bool joined)
{
    m_self.info[ChatInfoFields::kJoined] = joined ? 1 : 0;
}

// Each entry has exactly two ';', so five of them count as two entries. This holds because
// append() keeps ';' out of both fields.
int32_t CUSHChatClient::entryCount(const std::string& log)
{
    return int32_t(std::count(log.begin(), log.end(), ';') / 2);
}

// self is the pointer given to addKeyListener, which lets a static function reach the object.
int32_t CUSHChatClient::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHChatClient*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

void CUSHChatClient::onPacket(const uint8_t* packet, size_t length)
{
    PostedPacket h;
    if (!readPostedPacket(packet, length, h)) {
        trafficLog().log("[_ucc] client: packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    // Only packets from the joined server for this service are handled; others are ignored without
    // a log line.
    if (foreignLayer(h, m_udp) || h.sender != m_server || h.service != m_serviceId)
        return;
    const uint8_t* data = h.payload;
    const size_t size = h.payloadLength;
    switch (h.type) {
    case ZQP_S_JOINOK: {
        logType(h.service, h.type);
        const std::string& name = m_self.name;
        // The bare name goes first and lists this client with a blank info block. Version and
        // joined flag must be set before sendName(), which sends the filled block that replaces
        // it.
        send(ZQP_C_US_CHAT_MYNAMEIS, reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
        setVersionText(kVersionText);
        setJoined(true);
        sendName();
        return;
    }
    case ZQP_S_US_CHAT_APPEND:
        logType(h.service, h.type);
        append(data, size);
        return;
    // Only logged: the client builds its list from the single user packets, which also carry
    // address and info.
    case ZQP_S_US_CHAT_USERS:
        logType(h.service, h.type);
        return;
    case ZQP_S_US_CHAT_USER:
        logType(h.service, h.type);
        onUser(data, size);
        return;
    case ZQP_S_US_CHAT_USERLEFT:
        logType(h.service, h.type);
        onUserLeft(data, size);
        return;
    default:
        return;
    }
}

void CUSHChatClient::append(const uint8_t* data, size_t length)
{
    // Whatever the service sent becomes exactly one entry of two ';'-ended fields without markup.
    std::string entry = zeroText(data, length);
    // "Bob;hi;there;" splits into "Bob" and "hi;there;", loses the last ';' and is stored as
    // "Bob;hi there;". An entry without ';' is taken as a name with empty text.
    const size_t split = entry.find(';');
    std::string name = cutName(split == std::string::npos ? entry : entry.substr(0, split));
    std::string said = split == std::string::npos ? std::string() : entry.substr(split + 1);
    if (!said.empty() && said.back() == ';')
        said.pop_back();
    chatBlank(name, kClientBlanked);
    chatBlank(said, kClientBlanked);
    chatBlank(said, ";");
    // Makes room before adding, so the new entry does not push the log above kMaxEntries.
    while (entryCount(text) >= kMaxEntries) {
        size_t end = text.find(';');
        end = text.find(';', end + 1);
        text.erase(0, end + 1);
    }
    text += name + ";" + said + ";";
}

// The layout is address, port, two unused bytes, info block, language and a name with its length
// in front. It must match what CUSHChatService::setUser writes.
void CUSHChatClient::onUser(const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    ChatUser user;
    uint8_t language[ChatInfoFields::kLanguageSize] = {};
    // Covers the info block and the language together, so the two copies below stay inside the
    // datagram.
    if (!r.readU32(user.address.address) || !r.readU16(user.address.port) || !r.skip(2) ||
        r.remaining() < kChatInfoSize + sizeof language) {
        dropped("client", ZQP_S_US_CHAT_USER, m_server, "too short");
        return;
    }
    std::memcpy(user.info.data(), data + r.position(), kChatInfoSize);
    r.skip(kChatInfoSize);
    std::memcpy(language, data + r.position(), sizeof language);
    r.skip(sizeof language);
    std::string name;
    if (!lengthText(r, data, name)) {
        dropped("client", ZQP_S_US_CHAT_USER, m_server, "bad text length");
        return;
    }
    user.name = cutName(name);
    // The language sent by the service overwrites the one inside the user's own info block.
    std::memcpy(user.info.data() + ChatInfoFields::kLanguage, language, sizeof language);
    // The address identifies a user, so a repeated packet updates the entry in place, and a
    // changed name adds no second one.
    for (ChatUser& listed : m_users) {
        if (listed.address == user.address) {
            listed = user;
            return;
        }
    }
    m_users.push_back(user);
}

void CUSHChatClient::onUserLeft(const uint8_t* data, size_t length)
{
    DatagramReader r(data, length);
    PeerAddress address;
    if (!r.readU32(address.address) || !r.readU16(address.port)) {
        dropped("client", ZQP_S_US_CHAT_USERLEFT, m_server, "too short");
        return;
    }
    // An address that is not listed removes nothing.
    std::erase_if(m_users, [&](const ChatUser& u) { return u.address == address; });
}

// ---------------------------------------------------------------------------------------------
// Service

CUSHChatService::CUSHChatService(_udp& udp, _message* bus, uint8_t serviceId)
    : m_udp(&udp), m_bus(bus ? bus : &_message::getInstance()), m_serviceId(serviceId)
{
    // The listener is in place before the service is added and starts accepting, so the first join
    // already has a receiver.
    m_bus->addKeyListener(&CUSHChatService::onPosted, this, serviceId);
    m_udp->server_add(serviceId);
    m_udp->server_setAccept(serviceId, true);
}

CUSHChatService::~CUSHChatService()
{
    m_bus->removeListener(_message::kKeyedType, &CUSHChatService::onPosted, this);
    m_udp->server_shutdown(m_serviceId);
}

void CUSHChatService::update()
{
    while (m_bus->dispatchKey(m_serviceId)) {
    }
}

void CUSHChatService::broadcast(uint16_t type, const uint8_t* data, size_t length)
{
    m_udp->server_send(m_serviceId, type, data, length);
}

// Adds or updates the user at this address, then sends the complete list again. With three users
// that makes three user packets and one name list, which is how a newcomer learns of those already
// present.
void CUSHChatService::setUser(const PeerAddress& address, const ChatInfoBlock& info, std::string name)
{
    name = cutName(std::move(name));
    // Blanking ';' here keeps the name list and the chat entries splittable, as both use it as
    // separator.
    chatBlank(name, kServiceBlanked);
    auto it = std::find_if(m_users.begin(), m_users.end(), [&](const ChatUser& u) { return u.address == address; });
    if (it != m_users.end()) {
        it->name = name;
        it->info = info;
    } else {
        m_users.push_back({address, info, name});
    }
    for (const ChatUser& user : m_users) {
        char language[ChatInfoFields::kLanguageSize] = {};
        // Without a master contact the language goes out as two zero bytes. An empty first letter
        // also clears the second.
        if (std::optional<MasterContact> contact = m_udp->findMasterContact(user.address)) {
            language[0] = contact->language[0];
            language[1] = contact->language[0] ? contact->language[1] : 0;
        }
        DatagramWriter w;
        // The trailing zero fills the two bytes that the client skips after the port.
        w.u32(user.address.address).u16(user.address.port).u16(0);
        w.block(user.info.data(), user.info.size());
        w.block(reinterpret_cast<const uint8_t*>(language), sizeof language);
        w.u16(uint16_t(user.name.size())).block(reinterpret_cast<const uint8_t*>(user.name.data()), user.name.size());
        broadcast(ZQP_S_US_CHAT_USER, w.data(), w.size());
    }
    // Each name ends in ';', so "Ann" and "Bob" give "Ann;Bob;", sent as 9 bytes with the zero.
    std::string names;
    for (const ChatUser& user : m_users)
        names += user.name + ";";
    broadcast(ZQP_S_US_CHAT_USERS, reinterpret_cast<const uint8_t*>(names.c_str()), names.size() + 1);
}

void CUSHChatService::removeUser(const PeerAddress& address)
{
    // Erased before the names are collected, so the new list no longer holds the user. Both
    // packets go out even if the address was not listed.
    std::erase_if(m_users, [&](const ChatUser& u) { return u.address == address; });
    DatagramWriter w;
    w.u32(address.address).u16(address.port).u16(0);
    broadcast(ZQP_S_US_CHAT_USERLEFT, w.data(), w.size());
    std::string names;
    for (const ChatUser& user : m_users)
        names += user.name + ";";
    broadcast(ZQP_S_US_CHAT_USERS, reinterpret_cast<const uint8_t*>(names.c_str()), names.size() + 1);
}

int32_t CUSHChatService::onPosted(int32_t, _datastream& payload, void* self)
{
    static_cast<CUSHChatService*>(self)->onPacket(payload.getData(), size_t(payload.getSize()));
    return 0;
}

void CUSHChatService::onPacket(const uint8_t* packet, size_t length)
{
    PostedPacket h;
    if (!readPostedPacket(packet, length, h)) {
        trafficLog().log("[_ucc] service: packet of %d bytes dropped: shorter than its header\n", int(length));
        return;
    }
    // Unlike the client, the service takes packets from any sender, so handlers go by h.sender.
    if (foreignLayer(h, m_udp) || h.service != m_serviceId)
        return;
    const uint8_t* data = h.payload;
    const size_t size = h.payloadLength;
    switch (h.type) {
    case ZQP_C_US_CHAT_SAY: {
        logType(h.service, h.type);
        // The name comes from the user list, not from the packet. A sender who is not listed gets
        // an empty name, so "hi" is relayed as ";hi;".
        std::string name;
        for (const ChatUser& user : m_users)
            if (user.address == h.sender)
                name = user.name;
        std::string said = zeroText(data, size);
        // Turns ';' in the text into a space, so "a;b" from Ann goes out as "Ann;a b;" and keeps
        // exactly two separators.
        chatBlank(said, kServiceBlanked);
        const std::string entry = name + ";" + said + ";";
        broadcast(ZQP_S_US_CHAT_APPEND, reinterpret_cast<const uint8_t*>(entry.c_str()), entry.size() + 1);
        return;
    }
    case ZQP_C_US_CHAT_MYNAMEIS:
        logType(h.service, h.type);
        // Carries no info, so the user is stored with a blank block, even over an earlier one,
        // until a ZQP_C_US_CHAT_USER packet brings it.
        setUser(h.sender, ChatInfoBlock{}, zeroText(data, size));
        return;
    case ZQP_C_US_CHAT_USER: {
        logType(h.service, h.type);
        DatagramReader r(data, size);
        std::string name;
        // Also proves that the payload holds the whole block, which the copy further down relies
        // on.
        if (!r.skip(kChatInfoSize)) {
            dropped("service", h.type, h.sender, "no 64-byte info block");
            return;
        }
        if (!lengthText(r, data, name)) {
            dropped("service", h.type, h.sender, "bad text length");
            return;
        }
        ChatInfoBlock info;
        std::memcpy(info.data(), data, kChatInfoSize);
        setUser(h.sender, info, name);
        return;
    }
    // Here the sender itself leaves, whereas ZQP_CONNECTIONLOST names the lost peer in its
    // payload.
    case ZQP_C_LEAVE:
        logType(h.service, h.type);
        removeUser(h.sender);
        return;
    case ZQP_CONNECTIONLOST: {
        logType(h.service, h.type);
        DatagramReader r(data, size);
        PeerAddress lost;
        if (!r.readU32(lost.address) || !r.readU16(lost.port)) {
            dropped("service", h.type, h.sender, "too short");
            return;
        }
        removeUser(lost);
        return;
    }
    default:
        return;
    }
}

}  // namespace zq
