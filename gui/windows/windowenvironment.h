#pragma once
// What the windows read of the running program: the modifier keys held, whether the developer
// level has reached the debugger's unlock level, a millisecond clock for the animated titles and
// the blinking marker, and, for the dialog windows, the screen, the edge offset, the local party
// and the dedicated-server switch. The application installs its own at start-up; until then (and
// in tests that install none) the defaults below answer.

#include <cstdint>

namespace zq {

// Bits of the modifier word.
inline constexpr uint32_t kWindowModCtrl = 0x1;
inline constexpr uint32_t kWindowModShift = 0x4;

class IWindowEnvironment {
public:
    virtual ~IWindowEnvironment() = default;
    virtual uint32_t modifierKeys() const { return 0; }
    virtual bool developerUnlocked() const { return false; }
    virtual uint32_t timeMs() const { return 0; }
    virtual int32_t screenWidth() const { return 1024; }
    virtual int32_t screenHeight() const { return 768; }
    virtual int16_t screenEdgeOffset() const { return 100; }
    // The local player's party number (an index of the party colour table).
    virtual int32_t localParty() const { return 0; }
    virtual bool isDedicatedServer() const { return false; }
};

// The installed environment, or the defaults; null restores the defaults.
const IWindowEnvironment& WindowEnvironment();
void SetWindowEnvironment(const IWindowEnvironment* environment);

// Shorthands of the modifier word.
inline bool IsCtrlHeld()
{
    return (WindowEnvironment().modifierKeys() & kWindowModCtrl) != 0;
}
inline bool IsShiftHeld()
{
    return (WindowEnvironment().modifierKeys() & kWindowModShift) != 0;
}

}  // namespace zq
