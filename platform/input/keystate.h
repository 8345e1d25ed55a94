#pragma once
// Key and cursor state as the game polls it: keys by Win32 virtual-key code, the cursor in screen
// coordinates. The window layer installs the real source; until then (and on a dedicated server)
// no key is down and the cursor rests at (0, 0). Tests install a FakeKeyState.

#include <cstdint>

namespace zq::platform {

struct CursorPos {
    int32_t x = 0;
    int32_t y = 0;
};

class IKeyState {
public:
    virtual ~IKeyState() = default;

    // True while the key (a virtual-key code) is held down now.
    virtual bool isKeyDown(int32_t virtualKey) const = 0;

    // The toggle state of Num Lock.
    virtual bool isNumLockOn() const = 0;

    // The cursor position in screen coordinates.
    virtual CursorPos cursorPos() const = 0;
};

// The source the game reads.
IKeyState& keyState();

// Installs a source (not owned; it must outlive its use); null restores the idle default.
void setKeyState(IKeyState* source);

}  // namespace zq::platform
