#pragma once
// The SDL-to-virtual-key table of the window layer (used inside platform/ only).

#include <cstdint>

namespace zq::platform {

struct VirtualKey {
    int32_t code = 0;       // the virtual-key code; 0 for a key the game has no code for
    bool extended = false;  // bit 24 of a key message's lParam
};

// The virtual key of an SDL key event: letters follow the keyboard layout (the SDL key code),
// every other key its position (the SDL scan code), as Windows does for the usual layouts. The
// number-pad digits and point give VK_NUMPAD0 … and VK_DECIMAL only with Num Lock on (sdlMod
// holds KMOD_NUM), else the cursor keys they double as.
VirtualKey virtualKeyFromSdl(int32_t sdlScancode, int32_t sdlKeycode, uint16_t sdlMod);

}  // namespace zq::platform
