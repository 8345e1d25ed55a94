#pragma once
// Key and cursor state as the game polls it, in the value forms the game's callers test.

#include <cstdint>

namespace zq {

// What isKeyDown answers for a key that is down now.
inline constexpr int32_t kKeyDownState = 0x8001;

// A cursor position as two 16-bit values.
struct CursorPoint {
    int16_t x = 0;
    int16_t y = 0;

    // x in the low and y in the high 16 bits.
    uint32_t packed() const { return uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16); }
};

// The cursor position in screen coordinates.
CursorPoint getCursorPosPacked();

// The cursor position minus the one taken by the previous call (the first call measures from
// (0, 0)); keeps the current position for the next call.
CursorPoint getCursorDelta();

// The toggle state of Num Lock.
bool isNumLockOn();

// kKeyDownState (0x8001) when the key (a virtual-key code) is down now, else 0.
int32_t isKeyDown(int32_t virtualKey);

}  // namespace zq
