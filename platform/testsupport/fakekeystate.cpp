// The key and cursor source that tests set by hand.
#include "platform/testsupport/fakekeystate.h"

namespace zq::platform {

bool FakeKeyState::isKeyDown(int32_t virtualKey) const
{
    std::lock_guard lock(m_mutex);
    return m_down.count(virtualKey) != 0;
}

bool FakeKeyState::isNumLockOn() const
{
    std::lock_guard lock(m_mutex);
    return m_numLock;
}

CursorPos FakeKeyState::cursorPos() const
{
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

void FakeKeyState::setKeyDown(int32_t virtualKey, bool down)
{
    std::lock_guard lock(m_mutex);
    // The set holds a key once however often it is pressed, so one release clears it, and
    // releasing a key that is not down does nothing.
    if (down)
        m_down.insert(virtualKey);
    else
        m_down.erase(virtualKey);
}

void FakeKeyState::setNumLock(bool on)
{
    std::lock_guard lock(m_mutex);
    m_numLock = on;
}

void FakeKeyState::setCursorPos(int32_t x, int32_t y)
{
    // Both coordinates change under one lock, so a reader never gets a new x with an old y.
    std::lock_guard lock(m_mutex);
    m_cursor = {x, y};
}

}  // namespace zq::platform
