#pragma once
// The receiving side of an event caster. A listener knows every caster it is attached to and
// unlinks itself from all of them when it is destroyed.

#include <cstdint>
#include <vector>

namespace zq {

class CEventCaster;

class CEventListener {
public:
    CEventListener() = default;
    virtual ~CEventListener();
    CEventListener(const CEventListener&) = delete;
    CEventListener& operator=(const CEventListener&) = delete;

    // A notification: the event code (1: a script thread ended), its value (the thread id) and a
    // reserved 0. True when the listener handled it.
    virtual bool onEvent(int32_t eventCode, int32_t value, int32_t reserved) = 0;

    // The casters this listener is attached to, once per attachment.
    const std::vector<CEventCaster*>& casters() const { return m_casters; }

private:
    friend class CEventCaster;

    std::vector<CEventCaster*> m_casters;
};

}  // namespace zq
