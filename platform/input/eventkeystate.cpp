// The key and cursor state kept from window events, with the generic codes of sided modifiers.
#include "platform/input/eventkeystate.h"

#include "platform/input/virtualkeys.h"

namespace zq::platform {

namespace {

// Keeps two flags for each key code from 0 to 255: m_down follows the latest event, while
// m_wentDown is set by a press and stays set until newFrame or releaseAll. isKeyDown accepts
// either flag, isHeld just the first. Setters and readers of keys test the code's range before
// using it as an index.
bool isKeyCode(int32_t virtualKey)
{
    return virtualKey >= 0 && virtualKey < 256;
}

// The generic code of a sided modifier and the other side's code; 0 for other keys.
int32_t genericOf(int32_t sided, int32_t& otherSide)
{
    switch (sided) {
    case VK_LSHIFT: otherSide = VK_RSHIFT; return VK_SHIFT;
    case VK_RSHIFT: otherSide = VK_LSHIFT; return VK_SHIFT;
    case VK_LCONTROL: otherSide = VK_RCONTROL; return VK_CONTROL;
    case VK_RCONTROL: otherSide = VK_LCONTROL; return VK_CONTROL;
    case VK_LMENU: otherSide = VK_RMENU; return VK_MENU;
    case VK_RMENU: otherSide = VK_LMENU; return VK_MENU;
    default: otherSide = 0; return 0;
    }
}

}  // namespace

EventKeyState::EventKeyState()
{
    // The two arrays have no initialiser in the class, so their flags get their first values here.
    releaseAll();
}

bool EventKeyState::isKeyDown(int32_t virtualKey) const
{
    return isKeyCode(virtualKey) && (m_down[size_t(virtualKey)].load() || m_wentDown[size_t(virtualKey)].load());
}

bool EventKeyState::isHeld(int32_t virtualKey) const
{
    return isKeyCode(virtualKey) && m_down[size_t(virtualKey)].load();
}

bool EventKeyState::isNumLockOn() const
{
    return m_numLock.load();
}

CursorPos EventKeyState::cursorPos() const
{
    return {m_cursorX.load(), m_cursorY.load()};
}

void EventKeyState::setKey(int32_t virtualKey, bool down)
{
    if (!isKeyCode(virtualKey))
        return;
    m_down[size_t(virtualKey)].store(down);
    if (down)
        m_wentDown[size_t(virtualKey)].store(true);
}

void EventKeyState::setSidedModifier(int32_t sidedKey, bool down)
{
    setKey(sidedKey, down);
    int32_t otherSide = 0;
    const int32_t generic = genericOf(sidedKey, otherSide);
    // With both Shift keys down, releasing VK_LSHIFT finds VK_RSHIFT still held and keeps VK_SHIFT
    // down; releasing VK_RSHIFT as well then lets it go.
    if (generic)
        setKey(generic, down || isHeld(otherSide));
}

void EventKeyState::setNumLock(bool on)
{
    m_numLock.store(on);
}

void EventKeyState::setCursorPos(int32_t x, int32_t y)
{
    m_cursorX.store(x);
    m_cursorY.store(y);
}

void EventKeyState::releaseAll()
{
    for (std::atomic<bool>& key : m_down)
        key.store(false);
    // Clears the presses remembered for this frame too, or isKeyDown would still report them.
    newFrame();
}

void EventKeyState::newFrame()
{
    for (std::atomic<bool>& key : m_wentDown)
        key.store(false);
}

}  // namespace zq::platform
