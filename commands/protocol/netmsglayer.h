#pragma once
// The game-message layer: the scheduled and the immediate write buffer with their writers, the
// framing and flushing of packages, the receive queue that holds packages in stamp order with the
// slot of their sender, the rule that decides when a package is due, and the network log. A layer
// is a plain object (tests create a host and a client side by side); the program's own instance
// stands behind the netmsg* functions of netmsg.h.

#include "commands/protocol/appsession.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netplayer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class IGameShell;

enum class NetStream : int32_t { Scheduled = 0, Immediate = 1 };

// Where flushed packages go (the session's send: to every client from the host, to the host from
// a client). False when there is no session role.
class INetMsgTransport {
public:
    virtual ~INetMsgTransport() = default;
    virtual bool send(const uint8_t* data, int32_t length) = 0;
};

struct NetMsgWriteBuffer {
    std::array<uint8_t, kNetMsgPackageCapacity> bytes{};
    int32_t length = kNetMsgHeaderSize;
    uint16_t lastOpcode = 0;
    int16_t expected = 0;    // whole length of the open message, 0 when none is open
    int16_t counted = 0;     // bytes of the open message accounted so far
    int16_t preset = 0;      // whole length given in advance for the next message
    int16_t lastObject = -1; // object of the last prefix written in this stream
    int32_t packagesSent = 0;
    int32_t bytesSent = 0;
};

// A package of the receive queue: where it lies, its stamp and the slot of its sender (-1 when it
// came from the host).
struct NetMsgQueuedPackage {
    int32_t length = 0;
    int32_t stamp = 0;
    int16_t senderSlot = -1;
    uint32_t arrival = 0;  // the order of arrival (the queue itself is in stamp order)
};

// The session as the message receivers see it.
struct NetSessionState {
    bool host = false;
    bool client = false;
    int16_t localSlot = 0;
    NetPlayerTable players{};
    NetText<64> sessionName;
    _APPSESSION hosted;  // the record a host announces
    int32_t levelIndex = 0;
    int32_t levelStartPhase = 0;
    int32_t pingAnswers = 0;
    bool synchronised = false;  // NETMSG_SYNCNOW ended the level-start wait
    bool quitOnEmpty = false;
};

class CNetMsgLayer {
public:
    // shell: the game clock and network log of this side; null: the installed shell.
    explicit CNetMsgLayer(IGameShell* shell = nullptr);
    CNetMsgLayer(const CNetMsgLayer&) = delete;
    CNetMsgLayer& operator=(const CNetMsgLayer&) = delete;

    void setTransport(INetMsgTransport* transport) { m_transport = transport; }
    IGameShell& shell() const;
    NetSessionState& session() { return m_session; }
    const NetSessionState& session() const { return m_session; }
    CNetMsgDispatcher& dispatcher() { return m_dispatcher; }

    // Writing. begin answers false (nothing written, a log line) for a message of 8,192 bytes or
    // more; the writers answer 0.
    bool begin(NetStream stream, uint16_t opcode);
    void setLength(NetStream stream, int16_t length);
    int32_t putChar(NetStream stream, int8_t value);
    int32_t putUChar(NetStream stream, uint8_t value);
    int32_t putShort(NetStream stream, int16_t value);
    int32_t putUShort(NetStream stream, uint16_t value);
    int32_t putLong(NetStream stream, int32_t value);
    int32_t putFloat(NetStream stream, float value);
    int32_t putBytes(NetStream stream, const void* data, int32_t count);
    // Accounts n bytes a writer stored at the buffer's length (see writeSpace).
    void advance(NetStream stream, int16_t n);
    // The free bytes at the buffer's length, for writers that store fields in place.
    uint8_t* writeSpace(NetStream stream);
    // Writes the object prefix when objnr is not the stream's last object; 0 when nothing was
    // written.
    int32_t selectObject(NetStream stream, int16_t objnr);
    void forgetObjects();
    void reset(NetStream stream);
    void flush(NetStream stream);
    const NetMsgWriteBuffer& buffer(NetStream stream) const { return m_buffers[int32_t(stream)]; }

    // Receiving. senderSlot is the player slot of the peer that sent the datagram (-1: the host).
    // Answers false when the datagram was dropped.
    bool receive(const uint8_t* data, int32_t length, int16_t senderSlot);
    void clearQueue();
    // Called while a package runs: once it has run, every queued package that arrived before it
    // goes (the host's last level sent them; its new world begins with this package).
    void dropQueuedBeforeCurrent();
    bool processQueue(bool onePackage);
    bool executePackage();
    int32_t queueLength() const { return m_queueLength; }
    const std::vector<NetMsgQueuedPackage>& queuedPackages() const { return m_queued; }

    // Execution state.
    bool executionSync() const { return m_executionSync; }
    void setExecutionSync(bool on);
    int32_t executingStamp() const { return m_executingStamp; }
    // The set-up of a level and the end of a session: the sync flag cleared, the receiver's
    // object map and current objects reset.
    void resetForLevel();

    // One net-log line of a message (nothing while the net log is off).
    void dump(const uint8_t* msg, int32_t length);
    // Formatted text to the network log (nothing while it is off).
    void netLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool netLogOn() const;

private:
    NetMsgWriteBuffer& buf(NetStream stream) { return m_buffers[int32_t(stream)]; }
    void flushBefore(NetStream stream, uint16_t opcode);
    bool parsePackage(const uint8_t* data, int32_t length, int32_t& stamp) const;
    void queueInsert(const uint8_t* data, int32_t length, int32_t stamp, int16_t senderSlot);
    void removeHead();
    void logPackage(const char* prefix, const uint8_t* package, int32_t length);

    IGameShell* m_shell;
    INetMsgTransport* m_transport = nullptr;
    std::array<NetMsgWriteBuffer, 2> m_buffers;
    std::vector<uint8_t> m_queue;  // whole packages back to back
    int32_t m_queueLength = 0;
    std::vector<NetMsgQueuedPackage> m_queued;
    uint32_t m_arrivals = 0;
    uint32_t m_executingArrival = 0;
    bool m_dropBefore = false;
    bool m_executionSync = false;
    int32_t m_executingStamp = 0;
    NetSessionState m_session;
    CNetMsgDispatcher m_dispatcher;
};

// Formats the dump line of a message: up to 16 bytes in hex, the name and the opcode's log extras.
std::string netmsgFormatDump(const uint8_t* msg, int32_t length);

}  // namespace zq
