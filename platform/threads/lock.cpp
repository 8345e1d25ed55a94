// Named locks: recursive mutexes by id, created on first use, inert after shutdown.
#include "platform/threads/lock.h"

namespace zq::platform {

// A thread that blocks here holds only its place at this id's mutex, since findOrCreate() has
// released m_guard by the time it returns.
void NamedLocks::enter(int32_t id)
{
    if (isShutdown())
        return;
    findOrCreate(id).lock();
}

void NamedLocks::leave(int32_t id)
{
    if (isShutdown())
        return;
    // Uses find() rather than findOrCreate(), so leaving an unknown id adds no entry and size()
    // stays the same. The calling thread must hold the mutex it unlocks.
    if (std::recursive_mutex* lock = find(id))
        lock->unlock();
}

void NamedLocks::shutdown()
{
    m_shutdown.store(true);
}

bool NamedLocks::isShutdown() const
{
    return m_shutdown.load();
}

size_t NamedLocks::size() const
{
    std::lock_guard guard(m_guard);
    return m_locks.size();
}

NamedLocks& NamedLocks::process()
{
    // Never destroyed: threads may still use the locks while static objects are torn down.
    static NamedLocks* const locks = new NamedLocks;
    return *locks;
}

std::recursive_mutex* NamedLocks::find(int32_t id) const
{
    if (id >= 0 && id < kDirectIds) {
        // Acquire pairs with the release store in findOrCreate(), so a non-null pointer leads to a
        // fully constructed mutex.
        if (std::recursive_mutex* known = m_direct[size_t(id)].load(std::memory_order_acquire))
            return known;
    }
    std::lock_guard guard(m_guard);
    const auto it = m_locks.find(id);
    return it == m_locks.end() ? nullptr : it->second.get();
}

std::recursive_mutex& NamedLocks::findOrCreate(int32_t id)
{
    const bool direct = id >= 0 && id < kDirectIds;
    if (direct) {
        if (std::recursive_mutex* known = m_direct[size_t(id)].load(std::memory_order_acquire))
            return *known;
    }
    std::lock_guard guard(m_guard);
    // Looks again under the guard: another thread may have created the mutex after the direct slot
    // read as null.
    std::unique_ptr<std::recursive_mutex>& slot = m_locks[id];
    if (!slot) {
        slot = std::make_unique<std::recursive_mutex>();
        if (direct)
            m_direct[size_t(id)].store(slot.get(), std::memory_order_release);
    }
    // The reference outlives the guard because a rehash moves only the owning pointers, not the
    // mutexes.
    return *slot;
}

}  // namespace zq::platform
