#pragma once
// A key and cursor source that tests set by hand.

#include "platform/input/keystate.h"

#include <mutex>
#include <set>

namespace zq::platform {

class FakeKeyState final : public IKeyState {
public:
    bool isKeyDown(int32_t virtualKey) const override;
    bool isNumLockOn() const override;
    CursorPos cursorPos() const override;

    void setKeyDown(int32_t virtualKey, bool down);
    void setNumLock(bool on);
    void setCursorPos(int32_t x, int32_t y);

private:
    mutable std::mutex m_mutex;
    std::set<int32_t> m_down;
    bool m_numLock = false;
    CursorPos m_cursor;
};

// Installs a fake for the lifetime of a test scope and restores the idle default after it.
class ScopedFakeKeyState {
public:
    ScopedFakeKeyState() { setKeyState(&fake); }
    ~ScopedFakeKeyState() { setKeyState(nullptr); }
    ScopedFakeKeyState(const ScopedFakeKeyState&) = delete;
    ScopedFakeKeyState& operator=(const ScopedFakeKeyState&) = delete;

    FakeKeyState fake;
};

}  // namespace zq::platform
