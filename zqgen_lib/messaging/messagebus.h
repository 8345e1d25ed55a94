#pragma once
// _message: the program-wide message bus. Numbered message types (channels), each with a list of
// listeners and a queue of posted payloads. A payload is sent at once (its listeners run before
// send returns) or posted as a copy that waits in its type's queue until the owner of the channel
// dispatches it, usually once per frame from the main loop.
//
// Type 100 carries network datagrams: its listeners register for single key bytes (the first
// byte of a datagram names its service) and its queue is drained by key. Every type has its own
// named lock (256 + type), so other threads may post while the main thread dispatches; the lock
// is held for a whole dispatch and is recursive, so listeners may post and send on their own type.
// Listeners run on the thread that sends or dispatches.
//
// Channels in use: 0 game control, 10 progress text, 20 and 21 log texts, 30 event sounds,
// 40 and 41 voice messages, 50 key commands, 100 network datagrams.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <memory>
#include <vector>

#include "zqgen_lib/io/datastream.h"

namespace zq {

// A listener: (type, payload with its cursor at the start, user data) → result.
using MessageCallback = int32_t (*)(int32_t type, _datastream& payload, void* userData);

struct _messageListener {
    MessageCallback callback = nullptr;
    void* userData = nullptr;
    std::array<uint8_t, 256> keyMask{};  // the listener receives a payload when keyMask[key] is 1
    uint64_t serial = 0;                  // the bus's number for this entry, never given twice
};

class _message {
public:
    static constexpr int16_t kTypeCount = 1024;
    static constexpr int16_t kKeyedType = 100;
    static constexpr int16_t kVoiceType = 41;
    static constexpr int32_t kValuePayloadSize = 12;
    static constexpr int32_t kTextPayloadSize = 1024;

    _message();
    _message(const _message&) = delete;
    _message& operator=(const _message&) = delete;
    virtual ~_message();

    // The process-wide bus, created on first use and shut down at process exit.
    static _message& getInstance();

    // Ends the bus: from now on post and send do nothing; queued payloads are dropped.
    void shutdown();
    bool isAlive() const { return m_alive.load(); }

    void addListener(int16_t type, MessageCallback callback);
    // Removes the first listener with that callback and user data; the list keeps no trace of it.
    void removeListener(int16_t type, MessageCallback callback, void* userData);
    // Listeners of the type now (0 for an invalid type).
    int32_t listenerCount(int16_t type);
    // Type 100: the first listener with that callback and user data.
    _messageListener* findKeyListener(MessageCallback callback, void* userData);
    // Type 100: adds the key to that listener, or appends a listener for only that key.
    void addKeyListener(MessageCallback callback, void* userData, uint8_t key);

    // Calls the type's listeners with the payload now; answers the first called listener's
    // result (0 when none was called). Listeners may add and remove listeners while they run: one
    // added is called from the next send on, one removed is not called again, also not later in
    // the same send.
    int32_t send(int16_t type, _datastream& payload);
    int32_t sendValue(int16_t type, int32_t value);
    int32_t sendText(int16_t type, const char* text);
    int32_t sendBlock(int16_t type, const void* bytes, int32_t length);

    // Queues a copy of the payload (cursor at its start) at the end of the type's queue.
    void post(int16_t type, const _datastream& payload);
    void postValues(int16_t type, int32_t a, int32_t b);
    void postText(int16_t type, const char* text);
    // Posts the bytes on type 100 (the network receive thread posts every datagram this way).
    void postKeyed(const void* bytes, int32_t length);

    // Sends and deletes the oldest queued payload; false when the queue was empty.
    bool dispatchOne(int16_t type);
    // Sends and deletes every queued payload, also those posted while it runs. Does nothing while
    // another dispatchAll is running.
    void dispatchAll(int16_t type);
    // Type 100: sends and deletes the oldest payload whose first byte is the key.
    bool dispatchKey(uint8_t key);
    bool isKeyQueueEmpty();

    // A queued payload matches when it holds at least `length` bytes and begins with them.
    // Deletes every matching payload of the type except the newest.
    void unpost(int16_t type, const void* bytes, int32_t length);
    // Type 41: whether a matching payload is queued; deleting every match.
    bool isPosted(const void* bytes, int32_t length);
    bool unpostAll(const void* bytes, int32_t length);

    // The position of the key byte inside the payloads of a type (0 at first); the UDP layer
    // sets 10 on type 100 when it starts, where its packets carry the service id.
    void setKeyOffset(int16_t type, int16_t offset);
    int16_t getKeyOffset(int16_t type);

    // Number of payloads queued on the type (0 for an invalid type).
    int32_t queuedCount(int16_t type);

    // Payloads queued on type 100 since the bus began (the datagrams of the network). A loop with
    // nothing to do takes the count before its work and waits afterwards until it changes: a
    // datagram that came in meanwhile ends the wait at once.
    uint64_t keyedPostCount();
    // Waits until the count differs from `seen`, the bus is shut down or the time is up; true when
    // a payload came.
    bool waitForKeyedPost(uint64_t seen, uint32_t timeoutMs);

private:
    struct TypeEntry {
        std::list<_messageListener> listeners;
        std::list<std::unique_ptr<_datastream>> queue;
        int16_t keyOffset = 0;
    };

    static bool isValidType(int16_t type) { return type >= 0 && type < kTypeCount; }
    static int32_t lockId(int16_t type);
    static bool matches(const _datastream& payload, const void* bytes, int32_t length);
    uint8_t keyOf(const TypeEntry& entry, const _datastream& payload) const;
    void append(TypeEntry& entry, _messageListener listener);
    bool isListed(int16_t type, uint64_t serial);
    void queue(int16_t type, std::unique_ptr<_datastream> payload);
    int32_t sendLocked(int16_t type, _datastream& payload);

    std::vector<TypeEntry> m_types;
    std::atomic<bool> m_alive{true};
    std::mutex m_keyedPostMutex;
    std::condition_variable m_keyedPosted;
    uint64_t m_keyedPosts = 0;
    bool m_dispatchAllRunning = false;
    std::atomic<uint64_t> m_nextSerial{1};
    std::atomic<uint64_t> m_removals{0};    // listeners removed since the bus began
};

}  // namespace zq
