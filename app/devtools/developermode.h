#pragma once
// The developer level and the console views: what the developer keys, the console and the
// debugger windows switch, and developer key mode, in which the letter keys go to the developer
// keys and the script key bindings instead of the game's key sets.

#include <cstdint>

namespace zq {

// Raised by the developer key commands; 10 and more allow developer key mode, 1000 and more the
// menu reload.
extern int32_t g_devLevel;
// The console views: while either is shown the keyboard goes to the console windows.
extern bool g_debuggerView;
extern bool g_consoleView;

inline constexpr int32_t kDevLevelKeys = 10;
inline constexpr int32_t kDevLevelReload = 1000;

// Developer key mode: a developer level of at least 10 and Num Lock toggled on.
bool IsDeveloperKeyMode();

// Whether a console view is shown.
inline bool IsConsoleViewShown()
{
    return g_debuggerView || g_consoleView;
}

}  // namespace zq
