#pragma once
// GuiEvent: one input event as the GUI manager passes it to its panels and widgets.

#include <cstdint>

namespace zq {

enum GuiEventType : int32_t {
    GUI_EV_MOVE = 1,
    GUI_EV_DOWN = 2,
    GUI_EV_UP = 3,
    GUI_EV_CLICK = 4,
    GUI_EV_DOUBLE_CLICK = 5,
    GUI_EV_ENTER = 6,
    GUI_EV_AWAY = 7,
    GUI_EV_WHEEL = 8,
    GUI_EV_CHAR = 11,
    GUI_EV_KEY = 13,
    GUI_EV_FOCUS_LOST = 16,
    GUI_EV_FOCUS_GAINED = 17,
};

struct GuiEvent {
    int32_t type = 0;
    int32_t a = 0;  // pointer x, or the key or character code
    int32_t b = 0;  // pointer y
    int32_t c = 0;  // button, wheel amount or modifier flags
};

}  // namespace zq
