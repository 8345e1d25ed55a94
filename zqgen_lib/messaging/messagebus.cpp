// The message bus: channels and listeners, sending and posting payloads, keyed queues and
// dispatching.

#include "zqgen_lib/messaging/messagebus.h"

#include <chrono>
#include <cstring>

#include "zqgen_lib/system/lock.h"

namespace zq {

namespace {

// A listener from addListener gets a mask of all ones, so it takes a payload whichever key byte
// keyOf reads, including the 0 for a payload without one.
std::array<uint8_t, 256> fullMask()
{
    std::array<uint8_t, 256> mask;
    mask.fill(1);
    return mask;
}

}  // namespace

// The vector gets its full size here and is not resized afterwards, so references to a TypeEntry
// stay valid while listeners run.
_message::_message() : m_types(kTypeCount)
{
}

_message::~_message()
{
    shutdown();
}

_message& _message::getInstance()
{
    // The bus outlives every other static object: it is never freed, only shut down at exit, so
    // late posts from other destructors find a dead bus instead of freed memory.
    static _message* const instance = new _message();
    static struct Reaper {
        ~Reaper() { instance->shutdown(); }
    } reaper;
    return *instance;
}

void _message::shutdown()
{
    {
        // The flag changes under the mutex that waitForKeyedPost holds while it tests its
        // condition. Otherwise the change could fall between that test and the sleep, and the
        // waiter would miss the notification and sleep until its timeout.
        std::lock_guard<std::mutex> counting(m_keyedPostMutex);
        m_alive.store(false);
    }
    m_keyedPosted.notify_all();
    // The queues are emptied only after the flag is down. queue() tests the flag under the same
    // type lock, so a racing post is either cleared here or dropped there.
    for (int16_t type = 0; type < kTypeCount; ++type) {
        _lock lock(lockId(type));
        m_types[static_cast<size_t>(type)].queue.clear();
    }
}

int32_t _message::lockId(int16_t type)
{
    return kLockMessageBase + type;
}

void _message::addListener(int16_t type, MessageCallback callback)
{
    if (!isValidType(type))
        return;
    _lock lock(lockId(type));
    // The user data is null, so removeListener finds this entry only when it is given null as
    // well. Adding the same callback twice makes two entries, and both are called.
    append(m_types[static_cast<size_t>(type)], {callback, nullptr, fullMask()});
}

void _message::append(TypeEntry& entry, _messageListener listener)
{
    // The serial identifies the entry, not the callback: one that is removed and added again gets
    // a new number, so a send already running does not take it for the old one.
    listener.serial = m_nextSerial.fetch_add(1);
    entry.listeners.push_back(listener);
}

bool _message::isListed(int16_t type, uint64_t serial)
{
    _lock lock(lockId(type));
    for (const _messageListener& listener : m_types[static_cast<size_t>(type)].listeners) {
        if (listener.serial == serial)
            return true;
    }
    return false;
}

void _message::removeListener(int16_t type, MessageCallback callback, void* userData)
{
    if (!isValidType(type))
        return;
    _lock lock(lockId(type));
    // The node goes, so the list keeps only live listeners: a send running now walks its own
    // copy and skips the removed one by its serial, and a pointer that findKeyListener gave out
    // for another listener stays valid.
    auto& listeners = m_types[static_cast<size_t>(type)].listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->callback == callback && it->userData == userData) {
            listeners.erase(it);
            // Raised while the type's lock is held, so the count that sendLocked reads under that
            // lock fits the list it copies.
            m_removals.fetch_add(1);
            return;
        }
    }
}

int32_t _message::listenerCount(int16_t type)
{
    if (!isValidType(type))
        return 0;
    _lock lock(lockId(type));
    return static_cast<int32_t>(m_types[static_cast<size_t>(type)].listeners.size());
}

// The lock is released on return, so the pointer holds only until that listener is removed.
// addKeyListener keeps the lock itself around the call and the use of the result.
_messageListener* _message::findKeyListener(MessageCallback callback, void* userData)
{
    _lock lock(lockId(kKeyedType));
    for (_messageListener& listener : m_types[kKeyedType].listeners) {
        if (listener.callback == callback && listener.userData == userData)
            return &listener;
    }
    return nullptr;
}

void _message::addKeyListener(MessageCallback callback, void* userData, uint8_t key)
{
    _lock lock(lockId(kKeyedType));
    // Search and append happen under one lock, so two threads cannot both append the same pair.
    // Keys 3 and 7 registered with equal callback and user data share one entry with both mask
    // bytes set.
    if (_messageListener* listener = findKeyListener(callback, userData)) {
        listener->keyMask[key] = 1;
        return;
    }
    _messageListener listener{callback, userData, {}};
    listener.keyMask[key] = 1;
    append(m_types[kKeyedType], listener);
}

uint8_t _message::keyOf(const TypeEntry& entry, const _datastream& payload) const
{
    // An offset outside the payload yields key 0: with offset 10, a 10-byte payload has no key
    // byte. Such a payload reaches the listeners that take key 0.
    if (entry.keyOffset < 0 || entry.keyOffset >= payload.getSize())
        return 0;
    return payload.getData()[entry.keyOffset];
}

int32_t _message::send(int16_t type, _datastream& payload)
{
    // The alive test is made here and not in sendLocked, so a payload that a dispatch has already
    // taken off its queue is still delivered.
    if (!isAlive() || !isValidType(type))
        return 0;
    return sendLocked(type, payload);
}

int32_t _message::sendLocked(int16_t type, _datastream& payload)
{
    // Listeners run on a copy of those that take the payload's key, so they may add and remove
    // listeners while running. One removed meanwhile (by a listener before it, or another thread)
    // is not called: its user data may be gone with it.
    struct Call {
        MessageCallback callback;
        void* userData;
        uint64_t serial;
    };
    std::vector<Call> listeners;
    uint64_t removals = 0;
    {
        // Held only for the copying. In a plain send the listeners run without the type's lock,
        // while under a dispatch the caller still holds it.
        _lock lock(lockId(type));
        const TypeEntry& entry = m_types[static_cast<size_t>(type)];
        const uint8_t key = keyOf(entry, payload);
        listeners.reserve(entry.listeners.size());
        for (const _messageListener& listener : entry.listeners) {
            if (listener.callback && listener.keyMask[key] == 1)
                listeners.push_back({listener.callback, listener.userData, listener.serial});
        }
        removals = m_removals.load();
    }
    int32_t result = 0;
    bool called = false;
    for (const Call& listener : listeners) {
        // While the count is unchanged, no lock or search is needed. It covers all types, so a
        // removal elsewhere costs just a lookup. If A, B and C were copied and A removes C, B is
        // found listed and runs, and C is skipped.
        if (m_removals.load() != removals && !isListed(type, listener.serial))
            continue;
        // A listener moves the cursor by reading, so it is set back before each call, and again
        // afterwards for whoever uses the payload next.
        payload.rewind();
        const int32_t answer = listener.callback(type, payload, listener.userData);
        payload.rewind();
        // A flag is needed because 0 is also a valid answer: if the first listener returns 0 and
        // the second 5, the result is 0.
        if (!called) {
            result = answer;
            called = true;
        }
    }
    return result;
}

int32_t _message::sendValue(int16_t type, int32_t value)
{
    _datastream payload(kValuePayloadSize);
    payload << value << int32_t{0} << int32_t{0};
    return send(type, payload);
}

int32_t _message::sendText(int16_t type, const char* text)
{
    _datastream payload(kTextPayloadSize);
    payload.writeText(text);
    return send(type, payload);
}

int32_t _message::sendBlock(int16_t type, const void* bytes, int32_t length)
{
    _datastream payload(kTextPayloadSize);
    // Null bytes or a length of 0 or less do not cancel the send; the listeners get a payload into
    // which nothing was written.
    if (bytes && length > 0)
        payload.writeBlock(bytes, length);
    return send(type, payload);
}

void _message::queue(int16_t type, std::unique_ptr<_datastream> payload)
{
    payload->rewind();
    _lock lock(lockId(type));
    // Tested again under the lock, because the bus may have been shut down since the caller's own
    // test. The payload is then freed on return.
    if (!isAlive())
        return;
    m_types[static_cast<size_t>(type)].queue.push_back(std::move(payload));
    if (type == kKeyedType) {
        {
            // The counting mutex is taken inside the type lock. The reverse order must not occur,
            // or two threads could block each other; shutdown therefore releases it before it
            // locks the types.
            std::lock_guard<std::mutex> counting(m_keyedPostMutex);
            ++m_keyedPosts;
        }
        m_keyedPosted.notify_all();
    }
}

uint64_t _message::keyedPostCount()
{
    std::lock_guard<std::mutex> counting(m_keyedPostMutex);
    return m_keyedPosts;
}

bool _message::waitForKeyedPost(uint64_t seen, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> counting(m_keyedPostMutex);
    // The condition also ends the wait on shutdown, so the count is compared once more: a timeout
    // or shutdown without a new payload answers false.
    return m_keyedPosted.wait_for(counting, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_keyedPosts != seen || !isAlive(); }) &&
           m_keyedPosts != seen;
}

void _message::post(int16_t type, const _datastream& payload)
{
    if (!isAlive() || !isValidType(type))
        return;
    queue(type, std::make_unique<_datastream>(payload));
}

void _message::postValues(int16_t type, int32_t a, int32_t b)
{
    if (!isAlive() || !isValidType(type))
        return;
    auto payload = std::make_unique<_datastream>(kValuePayloadSize);
    *payload << a << b << int32_t{0};
    queue(type, std::move(payload));
}

void _message::postText(int16_t type, const char* text)
{
    if (!isAlive() || !isValidType(type))
        return;
    auto payload = std::make_unique<_datastream>(kTextPayloadSize);
    payload->writeText(text);
    queue(type, std::move(payload));
}

void _message::setKeyOffset(int16_t type, int16_t offset)
{
    if (!isValidType(type))
        return;
    _lock lock(lockId(type));
    // Keys are read when a payload is sent or dispatched, not when it is posted, so a new offset
    // also applies to payloads already queued.
    m_types[static_cast<size_t>(type)].keyOffset = offset;
}

int16_t _message::getKeyOffset(int16_t type)
{
    if (!isValidType(type))
        return 0;
    _lock lock(lockId(type));
    return m_types[static_cast<size_t>(type)].keyOffset;
}

void _message::postKeyed(const void* bytes, int32_t length)
{
    if (!isAlive())
        return;
    auto payload = std::make_unique<_datastream>(kTextPayloadSize);
    if (bytes && length > 0)
        payload->writeBlock(bytes, length);
    queue(kKeyedType, std::move(payload));
}

bool _message::dispatchOne(int16_t type)
{
    if (!isValidType(type))
        return false;
    _lock lock(lockId(type));
    auto& queued = m_types[static_cast<size_t>(type)].queue;
    if (queued.empty())
        return false;
    // The payload leaves the queue before its listeners run, so a listener that dispatches the
    // same type gets the next one, not this one again.
    std::unique_ptr<_datastream> payload = std::move(queued.front());
    queued.pop_front();
    sendLocked(type, *payload);
    return true;
}

void _message::dispatchAll(int16_t type)
{
    // The flag serves the whole bus, not one type: a dispatchAll called by a listener returns at
    // once even for another type, and that queue waits for a later dispatch.
    if (!isValidType(type) || m_dispatchAllRunning)
        return;
    // Cleared also when a listener's error leaves the loop by an exception.
    struct RunningFlag {
        explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
        ~RunningFlag() { m_flag = false; }
        bool& m_flag;
    } running(m_dispatchAllRunning);

    _lock lock(lockId(type));
    auto& queued = m_types[static_cast<size_t>(type)].queue;
    // The queue is looked at afresh each round, so a listener that posts on its own type for every
    // payload keeps this loop running.
    while (!queued.empty()) {
        std::unique_ptr<_datastream> payload = std::move(queued.front());
        queued.pop_front();
        sendLocked(type, *payload);
    }
}

bool _message::dispatchKey(uint8_t key)
{
    _lock lock(lockId(kKeyedType));
    const TypeEntry& entry = m_types[kKeyedType];
    auto& queued = m_types[kKeyedType].queue;
    for (auto it = queued.begin(); it != queued.end(); ++it) {
        // The key byte sits at the type's key offset (10 in the UDP layer's packets).
        const _datastream& candidate = **it;
        // Without the size test, a payload too short to have a key byte would count as key 0 and
        // be taken by dispatchKey(0). Skipped payloads keep their place in the queue.
        if (candidate.getSize() <= entry.keyOffset || keyOf(entry, candidate) != key)
            continue;
        std::unique_ptr<_datastream> payload = std::move(*it);
        // Erased before the send, since listeners may change the queue; the iterator is not used
        // after that.
        queued.erase(it);
        sendLocked(kKeyedType, *payload);
        return true;
    }
    return false;
}

bool _message::isKeyQueueEmpty()
{
    _lock lock(lockId(kKeyedType));
    return m_types[kKeyedType].queue.empty();
}

bool _message::matches(const _datastream& payload, const void* bytes, int32_t length)
{
    // A length of 0 matches every payload, so unpostAll with length 0 and non-null bytes empties
    // the voice queue.
    if (length < 0 || length > payload.getSize())
        return false;
    return length == 0 || std::memcmp(payload.getData(), bytes, static_cast<size_t>(length)) == 0;
}

void _message::unpost(int16_t type, const void* bytes, int32_t length)
{
    if (!isValidType(type) || !bytes)
        return;
    _lock lock(lockId(type));
    auto& queued = m_types[static_cast<size_t>(type)].queue;
    // The first pass finds the last match, the second erases the matches before it: A1 B A2 A3
    // becomes B A3. Erasing other list nodes leaves this iterator valid.
    auto newest = queued.end();
    for (auto it = queued.begin(); it != queued.end(); ++it) {
        if (matches(**it, bytes, length))
            newest = it;
    }
    if (newest == queued.end())
        return;
    for (auto it = queued.begin(); it != newest;) {
        if (matches(**it, bytes, length))
            it = queued.erase(it);
        else
            ++it;
    }
}

bool _message::isPosted(const void* bytes, int32_t length)
{
    if (!bytes)
        return false;
    _lock lock(lockId(kVoiceType));
    for (const auto& payload : m_types[kVoiceType].queue) {
        if (matches(*payload, bytes, length))
            return true;
    }
    return false;
}

bool _message::unpostAll(const void* bytes, int32_t length)
{
    if (!bytes)
        return false;
    _lock lock(lockId(kVoiceType));
    const size_t removed = std::erase_if(m_types[kVoiceType].queue,
                                         [&](const auto& payload) { return matches(*payload, bytes, length); });
    return removed > 0;
}

int32_t _message::queuedCount(int16_t type)
{
    if (!isValidType(type))
        return 0;
    _lock lock(lockId(type));
    return static_cast<int32_t>(m_types[static_cast<size_t>(type)].queue.size());
}

}  // namespace zq
