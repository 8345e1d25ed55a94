/*
 * Gives key numbers as typed compile-time constants inside a namespace, needing nothing but the
 * standard integer types, so key code can compare and store the Windows values without the Windows
 * headers.
 */
#pragma once
// Windows virtual-key codes: the key numbers the game's key handlers, key bindings and key files
// use. Letters and digits are their upper-case ASCII codes ('A' … 'Z', '0' … '9').

#include <cstdint>

namespace zq::platform {

inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_RBUTTON = 0x02;
inline constexpr int32_t VK_CANCEL = 0x03;
inline constexpr int32_t VK_MBUTTON = 0x04;
inline constexpr int32_t VK_XBUTTON1 = 0x05;
inline constexpr int32_t VK_XBUTTON2 = 0x06;
inline constexpr int32_t VK_BACK = 0x08;
inline constexpr int32_t VK_TAB = 0x09;
inline constexpr int32_t VK_CLEAR = 0x0C;
inline constexpr int32_t VK_RETURN = 0x0D;
// Shift, Control and Menu (Alt) stand for either side here; the left and right keys have their own
// codes from 0xA0 on. The two forms never compare equal (0x10 against 0xA0 for left Shift), so a
// handler has to know which form its input carries.
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;
inline constexpr int32_t VK_PAUSE = 0x13;
inline constexpr int32_t VK_CAPITAL = 0x14;
inline constexpr int32_t VK_ESCAPE = 0x1B;
inline constexpr int32_t VK_SPACE = 0x20;
// Windows' names for Page Up (PRIOR) and Page Down (NEXT).
inline constexpr int32_t VK_PRIOR = 0x21;
inline constexpr int32_t VK_NEXT = 0x22;
inline constexpr int32_t VK_END = 0x23;
inline constexpr int32_t VK_HOME = 0x24;
inline constexpr int32_t VK_LEFT = 0x25;
inline constexpr int32_t VK_UP = 0x26;
inline constexpr int32_t VK_RIGHT = 0x27;
inline constexpr int32_t VK_DOWN = 0x28;
inline constexpr int32_t VK_SNAPSHOT = 0x2C;
inline constexpr int32_t VK_INSERT = 0x2D;
inline constexpr int32_t VK_DELETE = 0x2E;
inline constexpr int32_t VK_LWIN = 0x5B;
inline constexpr int32_t VK_RWIN = 0x5C;
inline constexpr int32_t VK_APPS = 0x5D;
// The keypad digits run on from here to 0x69: digit n is VK_NUMPAD0 + n, so keypad 7 is 0x67,
// while the 7 of the top row is '7' (0x37).
inline constexpr int32_t VK_NUMPAD0 = 0x60;
inline constexpr int32_t VK_MULTIPLY = 0x6A;
inline constexpr int32_t VK_ADD = 0x6B;
inline constexpr int32_t VK_SUBTRACT = 0x6D;
inline constexpr int32_t VK_DECIMAL = 0x6E;
inline constexpr int32_t VK_DIVIDE = 0x6F;
inline constexpr int32_t VK_F1 = 0x70;  // VK_F1 … VK_F24 are consecutive
// Function key n is VK_F1 + n - 1: F4 is 0x70 + 3 = 0x73.
inline constexpr int32_t VK_F4 = 0x73;
inline constexpr int32_t VK_F5 = 0x74;
inline constexpr int32_t VK_F10 = 0x79;
inline constexpr int32_t VK_F11 = 0x7A;
inline constexpr int32_t VK_F12 = 0x7B;
inline constexpr int32_t VK_NUMLOCK = 0x90;
inline constexpr int32_t VK_SCROLL = 0x91;
inline constexpr int32_t VK_LSHIFT = 0xA0;
inline constexpr int32_t VK_RSHIFT = 0xA1;
inline constexpr int32_t VK_LCONTROL = 0xA2;
inline constexpr int32_t VK_RCONTROL = 0xA3;
inline constexpr int32_t VK_LMENU = 0xA4;
inline constexpr int32_t VK_RMENU = 0xA5;
// The numbered OEM codes name keys whose characters depend on the keyboard layout; the characters
// noted beside them are those of the US layout.
inline constexpr int32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr int32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr int32_t VK_OEM_COMMA = 0xBC;
inline constexpr int32_t VK_OEM_MINUS = 0xBD;
inline constexpr int32_t VK_OEM_PERIOD = 0xBE;
inline constexpr int32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr int32_t VK_OEM_3 = 0xC0;       // `~
inline constexpr int32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr int32_t VK_OEM_5 = 0xDC;       // \|
inline constexpr int32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr int32_t VK_OEM_7 = 0xDE;       // '"
inline constexpr int32_t VK_OEM_102 = 0xE2;     // the extra key of ISO keyboards

}  // namespace zq::platform
