#pragma once
// The key and cursor state that the window layer keeps from the events it turns into messages:
// what the game polls as the asynchronous key state. Installed as the platform key source while
// a window system runs.
//
// A left or right modifier also sets its generic code (VK_SHIFT, VK_CONTROL, VK_MENU), which stays
// down while either side is. Mouse buttons are keys too (VK_LBUTTON …). Every value is atomic, so
// other threads may poll while the main thread pumps.
//
// The game polls keys once per frame, so a key that went down and up again between two frames
// (a quick tap while a frame is slow) would never be seen: a key that went down reads as down
// until the next frame begins (newFrame), even when it was released before the poll.

#include "platform/input/keystate.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zq::platform {

class EventKeyState final : public IKeyState {
public:
    EventKeyState();

    // Held now, or went down since the frame began.
    bool isKeyDown(int32_t virtualKey) const override;
    // Held now (the physical state, for the window layer's own modifier flags).
    bool isHeld(int32_t virtualKey) const;
    bool isNumLockOn() const override;
    CursorPos cursorPos() const override;

    // A key (or mouse button) went down or up. Codes outside 0 … 255 are ignored.
    void setKey(int32_t virtualKey, bool down);
    // The left/right form of a modifier (VK_LSHIFT …) with its generic code kept in step.
    void setSidedModifier(int32_t sidedKey, bool down);
    void setNumLock(bool on);
    void setCursorPos(int32_t x, int32_t y);
    // Every key and button up (the window lost the keyboard).
    void releaseAll();
    // A new frame's polls begin: keys released since the last one read as up from now on.
    void newFrame();

private:
    std::array<std::atomic<bool>, 256> m_down;
    std::array<std::atomic<bool>, 256> m_wentDown;
    std::atomic<bool> m_numLock{false};
    std::atomic<int32_t> m_cursorX{0};
    std::atomic<int32_t> m_cursorY{0};
};

}  // namespace zq::platform
