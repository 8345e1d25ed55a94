// CEventCaster: attaching and detaching listeners and casting events to them.

#include "zqgen_lib/messaging/eventcaster.h"

#include <algorithm>

namespace zq {

namespace {

template <typename T>
bool eraseFirst(std::vector<T*>& list, T* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

}  // namespace

CEventCaster::~CEventCaster()
{
    while (!m_listeners.empty())
        detach(m_listeners.front(), true);
}

void CEventCaster::attach(CEventListener* listener)
{
    if (!listener)
        return;
    m_listeners.push_back(listener);
    listener->m_casters.push_back(this);
}

void CEventCaster::detach(CEventListener* listener, bool both)
{
    if (!eraseFirst(m_listeners, listener))
        return;
    if (both)
        eraseFirst(listener->m_casters, static_cast<CEventCaster*>(this));
}

void CEventCaster::castToAll(int32_t value)
{
    // A listener may detach itself or others while it is notified: walk a copy and skip those
    // no longer attached.
    const std::vector<CEventListener*> snapshot = m_listeners;
    for (CEventListener* listener : snapshot) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        listener->onEvent(1, value, 0);
    }
}

}  // namespace zq
