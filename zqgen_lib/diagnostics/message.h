#pragma once
// Message boxes of the library. Each box runs the pause hook (when set) before it shows and the
// resume hook (when set) after it, so the application can switch its graphics into dialog mode.
// The boxes go through the platform's message-box service: windowed in a player's game, on
// standard error with a configured answer without a display.

#include <cstdarg>
#include <cstdint>

namespace zq {

using MessageBoxHook = void (*)();

class CMessage {
public:
    virtual ~CMessage() = default;

    // A box with the owner window, the text, the caption and the type (the Win32 MB_ values of
    // platform/msgbox/msgbox.h); returns the button pressed (IDOK, IDYES …).
    static int32_t messageBox(const char* text, const char* caption, uint32_t type);

    // The formatted text (cut at 16,383 characters) followed by the question whether to go on,
    // captioned "Error" with an error icon and Yes/No. No breaks into an attached debugger;
    // without one it returns as for Yes.
    static void errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void errorBoxV(const char* format, va_list args);

    // The formatted text (cut at 1,023 characters) captioned "Info". Info mode 1: Yes/No, true
    // for Yes; mode 2: OK/Cancel, true for OK; any other mode: OK, true.
    static bool infoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static bool infoBoxV(const char* format, va_list args);

    // Settings the application makes at start-up.
    static void setOwnerWindow(uint32_t window);
    static void setInfoMode(int32_t mode);
    static void setHooks(MessageBoxHook pause, MessageBoxHook resume);
};

// What the error box appends to its text.
inline constexpr const char* kErrorBoxQuestion = "\n\nPress yes to continue.\nPress no to break.";

// The boxes by their usual names.
int32_t messageBox(const char* text, const char* caption, uint32_t type);
void errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool infoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zq
