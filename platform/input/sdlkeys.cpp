// The table from SDL scancodes and keycodes to virtual-key codes.
#include "platform/input/sdlkeys.h"

#include "platform/input/virtualkeys.h"

#include <SDL.h>

namespace zq::platform {

namespace {

// Translates an SDL key event into a virtual-key code and an extended flag, keeping no state
// between calls. virtualKeyFromSdl tries three steps and takes the first that fits: the number-pad
// table, which depends on Num Lock, then the key code for the letters a to z, then byPosition,
// which looks at the scancode alone. A key that none of them knows comes back as a default
// VirtualKey with code 0.
VirtualKey plain(int32_t code)
{
    return {code, false};
}

VirtualKey extended(int32_t code)
{
    return {code, true};
}

// The number-pad keys that depend on Num Lock: the digit (or point) key and the cursor key.
bool numberPadKey(SDL_Scancode sc, int32_t& withNumLock, int32_t& withoutNumLock)
{
    static constexpr struct {
        SDL_Scancode scancode;
        int32_t on;
        int32_t off;
    } kPad[] = {
        {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
        {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
        {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
        {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
        {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
    };
    for (const auto& key : kPad) {
        if (key.scancode == sc) {
            withNumLock = key.on;
            withoutNumLock = key.off;
            return true;
        }
    }
    // Both outputs are left as they were, so the caller may use them only after a true result.
    return false;
}

VirtualKey byPosition(SDL_Scancode sc)
{
    // Reached for a letter position when the layout's key code is not a to z, as on a Cyrillic
    // layout. Virtual-key codes of letters are the ASCII capitals, so the third scancode of the
    // range gives 'A' + 2, which is 'C'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return plain('A' + (sc - SDL_SCANCODE_A));
    // SDL places the scancode of 0 after that of 9, while '0' comes before '1' in ASCII, so 0
    // cannot join this range and has its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return plain('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return plain(VK_F1 + (sc - SDL_SCANCODE_F1));
    // The scancodes of F13 to F24 do not follow F12 directly, hence a second range. The
    // virtual-key codes do run on: F13 is VK_F1 + 12 and F24 is VK_F1 + 23.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return plain(VK_F1 + 12 + (sc - SDL_SCANCODE_F13));

    switch (sc) {
    case SDL_SCANCODE_0: return plain('0');
    case SDL_SCANCODE_RETURN: return plain(VK_RETURN);
    case SDL_SCANCODE_ESCAPE: return plain(VK_ESCAPE);
    case SDL_SCANCODE_BACKSPACE: return plain(VK_BACK);
    case SDL_SCANCODE_TAB: return plain(VK_TAB);
    case SDL_SCANCODE_SPACE: return plain(VK_SPACE);
    case SDL_SCANCODE_MINUS: return plain(VK_OEM_MINUS);
    case SDL_SCANCODE_EQUALS: return plain(VK_OEM_PLUS);
    case SDL_SCANCODE_LEFTBRACKET: return plain(VK_OEM_4);
    case SDL_SCANCODE_RIGHTBRACKET: return plain(VK_OEM_6);
    case SDL_SCANCODE_BACKSLASH: return plain(VK_OEM_5);
    case SDL_SCANCODE_NONUSHASH: return plain(VK_OEM_5);
    case SDL_SCANCODE_SEMICOLON: return plain(VK_OEM_1);
    case SDL_SCANCODE_APOSTROPHE: return plain(VK_OEM_7);
    case SDL_SCANCODE_GRAVE: return plain(VK_OEM_3);
    case SDL_SCANCODE_COMMA: return plain(VK_OEM_COMMA);
    case SDL_SCANCODE_PERIOD: return plain(VK_OEM_PERIOD);
    case SDL_SCANCODE_SLASH: return plain(VK_OEM_2);
    case SDL_SCANCODE_NONUSBACKSLASH: return plain(VK_OEM_102);
    case SDL_SCANCODE_CAPSLOCK: return plain(VK_CAPITAL);
    case SDL_SCANCODE_PRINTSCREEN: return extended(VK_SNAPSHOT);
    case SDL_SCANCODE_SCROLLLOCK: return plain(VK_SCROLL);
    case SDL_SCANCODE_PAUSE: return plain(VK_PAUSE);
    // These keys share their codes with the number pad when Num Lock is off, and the flag tells
    // them apart: Home is VK_HOME with extended set, the pad's 7 is VK_HOME without it.
    case SDL_SCANCODE_INSERT: return extended(VK_INSERT);
    case SDL_SCANCODE_HOME: return extended(VK_HOME);
    case SDL_SCANCODE_PAGEUP: return extended(VK_PRIOR);
    case SDL_SCANCODE_DELETE: return extended(VK_DELETE);
    case SDL_SCANCODE_END: return extended(VK_END);
    case SDL_SCANCODE_PAGEDOWN: return extended(VK_NEXT);
    case SDL_SCANCODE_RIGHT: return extended(VK_RIGHT);
    case SDL_SCANCODE_LEFT: return extended(VK_LEFT);
    case SDL_SCANCODE_DOWN: return extended(VK_DOWN);
    case SDL_SCANCODE_UP: return extended(VK_UP);
    case SDL_SCANCODE_NUMLOCKCLEAR: return extended(VK_NUMLOCK);
    case SDL_SCANCODE_KP_DIVIDE: return extended(VK_DIVIDE);
    case SDL_SCANCODE_KP_MULTIPLY: return plain(VK_MULTIPLY);
    case SDL_SCANCODE_KP_MINUS: return plain(VK_SUBTRACT);
    case SDL_SCANCODE_KP_PLUS: return plain(VK_ADD);
    // Same code as the main Return key; the extended flag is the difference.
    case SDL_SCANCODE_KP_ENTER: return extended(VK_RETURN);
    case SDL_SCANCODE_APPLICATION: return extended(VK_APPS);
    // Modifiers give the generic code for both sides. For Ctrl and Alt the right side is marked by
    // the extended flag, but the two Shift keys give identical results.
    case SDL_SCANCODE_LCTRL: return plain(VK_CONTROL);
    case SDL_SCANCODE_LSHIFT: return plain(VK_SHIFT);
    case SDL_SCANCODE_LALT: return plain(VK_MENU);
    case SDL_SCANCODE_LGUI: return extended(VK_LWIN);
    case SDL_SCANCODE_RCTRL: return extended(VK_CONTROL);
    case SDL_SCANCODE_RSHIFT: return plain(VK_SHIFT);
    case SDL_SCANCODE_RALT: return extended(VK_MENU);
    case SDL_SCANCODE_RGUI: return extended(VK_RWIN);
    default: return {};
    }
}

}  // namespace

VirtualKey virtualKeyFromSdl(int32_t sdlScancode, int32_t sdlKeycode, uint16_t sdlMod)
{
    const auto sc = static_cast<SDL_Scancode>(sdlScancode);

    int32_t withNumLock = 0;
    int32_t withoutNumLock = 0;
    // byPosition has no cases for the pad's digits and point, so without this step they would come
    // back with code 0.
    if (numberPadKey(sc, withNumLock, withoutNumLock))
        return plain((sdlMod & KMOD_NUM) ? withNumLock : withoutNumLock);

    // Letters follow the layout, so that the 'Z' binding sits on the key labelled Z.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return plain('A' + (sdlKeycode - SDLK_a));

    // On a German layout the key at the US Y position has already been returned as 'Z' by its key
    // code; digits, punctuation and control keys get here and go by position.
    return byPosition(sc);
}

}  // namespace zq::platform
