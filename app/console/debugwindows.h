#pragma once
// The script debugger's windows in their selection order (code, threads, files, stack,
// expression, console), which of them is active, and how window messages reach them while a
// console view is shown.

#include "platform/window/windowmessage.h"

#include <cstdint>

namespace zq {

class CWindow;

enum DebugWindowIndex : int32_t {
    kDebugCodeWindow = 0,
    kDebugThreadsWindow = 1,
    kDebugFilesWindow = 2,
    kDebugStackWindow = 3,
    kDebugExpressionWindow = 4,
    kDebugConsoleWindow = 5,
};
inline constexpr int32_t kDebugWindowCount = 6;
// SelectDebugWindow's relative choices.
inline constexpr int32_t kSelectNextDebugWindow = -1;
inline constexpr int32_t kSelectPreviousDebugWindow = -2;

// Puts a window into its slot (null empties it); the caller keeps ownership. The console fills
// its slot at start-up, the debugger's creation the other five.
void SetDebugWindow(int32_t index, CWindow* window);
// The window of a slot; null when empty or out of range.
CWindow* DebugWindow(int32_t index);
int32_t ActiveDebugWindow();

// Only while all six windows exist and the debugger view is shown: hides the six, makes the
// index (or the next, or the previous one) active and shows it.
void SelectDebugWindow(int32_t index);
// Gives a window message to the console windows; whether one of them took it. Nothing is taken
// while no console view is shown. The console takes the keyboard in the console view, and in the
// debugger view while the debugger's windows do not exist (the menu); otherwise the window the
// selection keys chose does.
bool DebugWindowsRoute(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// F5, F10, F11 (the debugger's run and step keys): the code window, when it exists, takes the
// key shown and is hidden again when it was hidden; false for other keys or without one.
bool SendKeyToCodeWindow(platform::WindowHandle window, int32_t key, int64_t lParam);

}  // namespace zq
