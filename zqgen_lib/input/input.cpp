// Key and cursor state read from the platform's key state.

#include "zqgen_lib/input/input.h"

#include "platform/input/keystate.h"

#include <atomic>

namespace zq {

namespace {

// The position taken by the last getCursorDelta, packed as CursorPoint::packed().
std::atomic<uint32_t> g_lastCursor{0};

CursorPoint unpack(uint32_t packed)
{
    return {int16_t(uint16_t(packed & 0xffff)), int16_t(uint16_t(packed >> 16))};
}

}  // namespace

CursorPoint getCursorPosPacked()
{
    const platform::CursorPos pos = platform::keyState().cursorPos();
    return {int16_t(pos.x), int16_t(pos.y)};
}

CursorPoint getCursorDelta()
{
    const CursorPoint now = getCursorPosPacked();
    const CursorPoint last = unpack(g_lastCursor.exchange(now.packed()));
    return {int16_t(now.x - last.x), int16_t(now.y - last.y)};
}

bool isNumLockOn()
{
    return platform::keyState().isNumLockOn();
}

int32_t isKeyDown(int32_t virtualKey)
{
    return platform::keyState().isKeyDown(virtualKey) ? kKeyDownState : 0;
}

}  // namespace zq
