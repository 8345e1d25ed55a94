#pragma once
// Named locks: recursive mutexes chosen by an integer id and created on first use.
//
// Looking an id up and creating its mutex happen under one guard, so two threads that enter an
// unknown id at once share one mutex; the wait for the mutex itself happens outside the guard.
// The ids below kDirectIds (the game's fixed ids and the message-bus types) are found again
// without the guard, so that threads entering different locks, or one lock in turn, do not wait
// for each other on the lookup.
// Mutexes are never freed. Once shut down (the exit path does this before it tears down), entering
// and leaving do nothing, so threads still running during exit cannot block.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zq::platform {

class NamedLocks {
public:
    NamedLocks() = default;
    NamedLocks(const NamedLocks&) = delete;
    NamedLocks& operator=(const NamedLocks&) = delete;

    // Enters the lock of the id, creating it on first use; the same thread may enter again.
    void enter(int32_t id);

    // Leaves the lock of the id; nothing when the id was never entered.
    void leave(int32_t id);

    // From now on enter() and leave() do nothing.
    void shutdown();
    bool isShutdown() const;

    // Number of ids that have a lock.
    size_t size() const;

    // The table the game uses.
    static NamedLocks& process();

    // Ids found without the guard once created.
    static constexpr int32_t kDirectIds = 1024;

private:
    std::recursive_mutex* find(int32_t id) const;
    std::recursive_mutex& findOrCreate(int32_t id);

    mutable std::mutex m_guard;
    std::unordered_map<int32_t, std::unique_ptr<std::recursive_mutex>> m_locks;
    // The mutexes of the ids below kDirectIds as they are created (they are never freed).
    std::array<std::atomic<std::recursive_mutex*>, kDirectIds> m_direct{};
    std::atomic<bool> m_shutdown{false};
};

}  // namespace zq::platform
