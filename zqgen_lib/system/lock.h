#pragma once
// Named locks: a recursive lock per integer id, created on first use. Ids in use: 1 (the
// default; the sound engine), 2 (the socket functions), 3 (the UDP connection layer) and
// 256 + message type (one per message-bus type). After shutdownLocks every lock is a no-op.

#include <cstdint>

namespace zq {

inline constexpr int32_t kLockDefault = 1;
inline constexpr int32_t kLockSockets = 2;
inline constexpr int32_t kLockUdp = 3;
inline constexpr int32_t kLockMessageBase = 256;  // + message type

void enterNamedLock(int32_t id);
void enterNamedLock16(int16_t id);
void leaveNamedLock(int32_t id);
void leaveNamedLock16(int16_t id);

// Turns every lock into a no-op; the exit sequence calls it before it tears down.
void shutdownLocks();

// Holds the named lock of an id for its scope.
class _lock {
public:
    explicit _lock(int32_t id = kLockDefault);
    virtual ~_lock();
    _lock(const _lock&) = delete;
    _lock& operator=(const _lock&) = delete;

    int32_t id() const { return m_id; }

private:
    int32_t m_id;
};

}  // namespace zq
