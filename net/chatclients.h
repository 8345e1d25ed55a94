#pragma once
// The lobby chat of service 128 over numbered datagrams: a host runs CUSHChatService, which keeps
// the user list and relays what users say; every participant runs a CUSHChatClient joined to it,
// which keeps the chat log ("name;text;" entries) and its own copy of the user list.
//
//   0xE000 say          client -> service   zero-terminated text
//   0xE001 my name is   client -> service   zero-terminated name
//   0xE002 user         client -> service   64-byte info block, i16-length name
//   0xE800 append       service -> clients  zero-terminated "name;text;"
//   0xE801 users        service -> clients  zero-terminated list of names, each ended by ';'
//   0xE802 user         service -> clients  u32 address, u16 port, 2 padding, info block,
//                                           3-byte language, i16-length name
//   0xE803 user left    service -> clients  u32 address, u16 port, 2 padding
//
// Info block: language (3, filled in by the service), version text without dots (6, "1098"),
// chat status (1), joined flag (1), zeros (53).

#include "net/peeraddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class _udp;
class _message;
class _datastream;

inline constexpr uint16_t ZQP_C_US_CHAT_SAY = 0xE000;
inline constexpr uint16_t ZQP_C_US_CHAT_MYNAMEIS = 0xE001;
inline constexpr uint16_t ZQP_C_US_CHAT_USER = 0xE002;
inline constexpr uint16_t ZQP_S_US_CHAT_APPEND = 0xE800;
inline constexpr uint16_t ZQP_S_US_CHAT_USERS = 0xE801;
inline constexpr uint16_t ZQP_S_US_CHAT_USER = 0xE802;
inline constexpr uint16_t ZQP_S_US_CHAT_USERLEFT = 0xE803;

inline constexpr size_t kChatInfoSize = 64;
inline constexpr size_t kChatNameLimit = 127;  // characters of a name; the field holds 128
using ChatInfoBlock = std::array<uint8_t, kChatInfoSize>;

struct ChatInfoFields {
    static constexpr size_t kLanguage = 0;
    static constexpr size_t kLanguageSize = 3;
    static constexpr size_t kVersion = 3;
    static constexpr size_t kVersionSize = 6;
    static constexpr size_t kStatus = 9;
    static constexpr size_t kJoined = 10;
};

struct ChatUser {
    PeerAddress address;
    ChatInfoBlock info{};
    std::string name;  // at most kChatNameLimit characters
};

// Blanks every character of `characters` in the text.
void chatBlank(std::string& text, const char* characters);

class CUSHChatClient {
public:
    static constexpr int32_t kTrimEntries = 40;  // from this many entries, update drops the oldest
    static constexpr int32_t kMaxEntries = 80;   // the log never holds more

    // A client of no server: it keeps a log (notices append to it) and sends nothing.
    CUSHChatClient() = default;
    // Joins the chat service at host:port (service id, normally 128) as `name`; listens on the bus
    // (null: the program's).
    CUSHChatClient(_udp& udp, const char* host, uint16_t port, uint8_t serviceId, const char* name,
                   _message* bus = nullptr);
    virtual ~CUSHChatClient();
    CUSHChatClient(const CUSHChatClient&) = delete;
    CUSHChatClient& operator=(const CUSHChatClient&) = delete;

    // Tells the service the own info block (with the chat status `state`) and name.
    virtual void sendName();
    // Dispatches the posts of its service, then drops the oldest entry once 40 or more are held.
    virtual void update();
    // Sends a numbered datagram to the service (the chat box sends 0xE000 with the typed text).
    void send(uint16_t type, const uint8_t* data, size_t length);
    void say(const std::string& text);

    void setName(const char* name);
    void setVersionText(const char* version);
    void setJoined(bool joined);

    // One posted ServicePacket of its service.
    void onPacket(const uint8_t* packet, size_t length);

    const std::vector<ChatUser>& users() const { return m_users; }
    const ChatUser& self() const { return m_self; }
    PeerAddress server() const { return m_server; }
    static int32_t entryCount(const std::string& log);

    // The chat status (1 at start); sendName carries it.
    uint8_t state = 1;
    // The chat log: entries of two fields, each ended by ';'. The chat window shows it.
    std::string text;

private:
    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    void append(const uint8_t* data, size_t length);
    void onUser(const uint8_t* data, size_t length);
    void onUserLeft(const uint8_t* data, size_t length);

    _udp* m_udp = nullptr;
    _message* m_bus = nullptr;
    PeerAddress m_server;
    uint8_t m_serviceId = 0;
    ChatUser m_self;
    std::vector<ChatUser> m_users;
};

class CUSHChatService {
public:
    // Opens server 128 (accepting joins) on the layer and listens on the bus (null: the program's).
    explicit CUSHChatService(_udp& udp, _message* bus = nullptr, uint8_t serviceId = 128);
    virtual ~CUSHChatService();
    CUSHChatService(const CUSHChatService&) = delete;
    CUSHChatService& operator=(const CUSHChatService&) = delete;

    // Dispatches every queued post of its service.
    virtual void update();
    // Lists or updates the user, then tells every client every user and the name list.
    void setUser(const PeerAddress& address, const ChatInfoBlock& info, std::string name);
    void broadcast(uint16_t type, const uint8_t* data, size_t length);

    // One posted ServicePacket of its service.
    void onPacket(const uint8_t* packet, size_t length);

    const std::vector<ChatUser>& users() const { return m_users; }

private:
    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    void removeUser(const PeerAddress& address);

    std::vector<ChatUser> m_users;
    _udp* m_udp = nullptr;
    _message* m_bus = nullptr;
    uint8_t m_serviceId = 128;
};

// The two chat clients and the chat service; null while none exists.
extern CUSHChatClient* g_chatClients[2];
extern CUSHChatService* g_chatService;

}  // namespace zq
