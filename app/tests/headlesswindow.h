#pragma once
// Test and benchmark support: the game window on the headless OpenGL context that the offscreen
// video driver gives, so frames are drawn without a display.

#include <cstdint>

#include "app/frame/gamewindow.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "app/startup/commandline.h"
#include "platform/window/windowsystem.h"
#include "zqgapi_lib/glheadless.h"

namespace zq::test {

// Starts the window system and creates a windowed game window of the size (the player's game,
// not the dedicated server's); with applyMode it also applies the window mode, which opens the
// graphics device. False when a step fails.
inline bool OpenHeadlessGameWindow(platform::WindowSystem& windows, int32_t width, int32_t height, bool applyMode)
{
    gapiUseHeadlessGL();
    if (!windows.init())
        return false;
    g_dedicatedServer = false;
    g_gameWindow = 0;
    g_fullScreen = false;
    g_videoSettingsW = VideoSettings{};
    g_videoSettingsW.width = width;
    g_videoSettingsW.height = height;
    if (!CreateGameWindow())
        return false;
    return !applyMode || ApplyWindowMode(false, g_videoSettingsW, true);
}

}  // namespace zq::test
