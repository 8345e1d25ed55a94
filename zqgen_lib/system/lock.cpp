// The named locks over the platform's recursive locks, and the scoped holder.

#include "zqgen_lib/system/lock.h"

#include "platform/threads/lock.h"

namespace zq {

void enterNamedLock(int32_t id)
{
    platform::NamedLocks::process().enter(id);
}

void enterNamedLock16(int16_t id)
{
    enterNamedLock(int32_t(id));
}

void leaveNamedLock(int32_t id)
{
    platform::NamedLocks::process().leave(id);
}

void leaveNamedLock16(int16_t id)
{
    leaveNamedLock(int32_t(id));
}

void shutdownLocks()
{
    platform::NamedLocks::process().shutdown();
}

_lock::_lock(int32_t id)
    : m_id(id)
{
    enterNamedLock(m_id);
}

_lock::~_lock()
{
    leaveNamedLock(m_id);
}

}  // namespace zq
