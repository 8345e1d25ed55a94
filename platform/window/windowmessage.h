#pragma once
// One window message, as the message queue holds it.

#include <cstdint>

namespace zq::platform {

// A window of the window system; 0 is no window.
using WindowHandle = uint32_t;

struct WindowMessage {
    WindowHandle window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint32_t time = 0;  // milliseconds since the window system started
    // Links a key-down message to the characters the keyboard produced with it (see
    // WindowSystem::translateMessage); 0 for every other message.
    uint32_t inputSerial = 0;
};

// The procedure of a window class: the message and its parameters, answering the message's result.
using WindowProc = int64_t (*)(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

}  // namespace zq::platform
