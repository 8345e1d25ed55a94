#pragma once
// Named locks: recursive mutexes chosen by an integer id and created on first use.
//
// Looking an id up and creating its mutex happen under one guard, so two threads that enter an
// unknown id at once share one mutex; the wait for the mutex itself happens outside the guard.
// Mutexes are never freed. Once shut down (the exit path does this before it tears down), entering
// and leaving do nothing, so threads still running during exit cannot block.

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

private:
    std::recursive_mutex* find(int32_t id) const;
    std::recursive_mutex& findOrCreate(int32_t id);

    mutable std::mutex m_guard;
    std::unordered_map<int32_t, std::unique_ptr<std::recursive_mutex>> m_locks;
    std::atomic<bool> m_shutdown{false};
};

}  // namespace zq::platform
