#pragma once
// The game's reaction to its window being activated or deactivated: the frames sleep while it is
// inactive, the modifier keys are forgotten, and in fullscreen the cursor is clipped to the window
// again.

#include <cstdint>

namespace zq {

// 1 while the main window is the active application.
extern int32_t g_appActive;
// Set by the window-mode code to skip the device check of the next activation.
extern bool g_skipNextDeviceCheck;

// Does nothing on a dedicated server. An OpenGL device is never lost, so activation re-applies no
// window mode.
void SetAppActive(int32_t active);
// Installs SetAppActive as the window procedure's activation handler.
void InstallAppActiveHandler();

}  // namespace zq
