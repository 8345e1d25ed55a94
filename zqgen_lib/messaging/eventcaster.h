#pragma once
// Tells attached listeners about events. Caster and listener lists are kept consistent: a
// listener is in a caster's list exactly as often as the caster is in the listener's list, and
// either side may be destroyed first.

#include "zqgen_lib/messaging/eventlistener.h"

#include <cstdint>
#include <vector>

namespace zq {

class CEventCaster {
public:
    CEventCaster() = default;
    virtual ~CEventCaster();
    CEventCaster(const CEventCaster&) = delete;
    CEventCaster& operator=(const CEventCaster&) = delete;

    // Appends the listener to this caster's list and this caster to the listener's list.
    void attach(CEventListener* listener);

    // Removes the first entry of the listener from this caster's list; with both, also the first
    // entry of this caster from the listener's list.
    void detach(CEventListener* listener, bool both);

    // Notifies every listener in list order with event code 1, the value and 0. A listener that
    // is detached during the cast is not notified any more.
    void castToAll(int32_t value);

    const std::vector<CEventListener*>& listeners() const { return m_listeners; }

private:
    std::vector<CEventListener*> m_listeners;
};

}  // namespace zq
