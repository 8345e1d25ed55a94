/*
 * Advances the game clock from real time and confines the cursor to the game window, with the
 * measuring flag and the last step's time carried from call to call, so that the first step after
 * a reset counts as zero milliseconds.
 */
#include "app/gametick.h"

#include "app/gamewindow.h"
#include "platform/windowsystem.h"
#include "zqgen_lib/perfcounter.h"

namespace zq {

uint8_t g_gamePaused = 0;
bool g_singleStepRequest = false;
float g_speedFactor = kDefaultSpeedFactor;
int32_t lCurrentTick = 0;
int32_t g_frameMs = 0;
int32_t g_realFrameMs = 0;

namespace {

bool g_measuring = false;
int32_t g_lastStepMs = 0;

}  // namespace

void UpdateGameTicks()
{
    const int32_t now = GetTimeMs();
    g_realFrameMs = g_measuring ? now - g_lastStepMs : 0;
    // A clock reading below the previous one counts as no time, so the difference cannot run the
    // game backwards.
    if (g_realFrameMs < 0)
        g_realFrameMs = 0;
    g_measuring = true;
    g_lastStepMs = now;
    // At factor 2, 16 real ms give 32 game ms; the cast drops fractions, so at 0.5 a 33 ms frame
    // gives 16.
    g_frameMs = g_gamePaused ? 0 : int32_t(float(g_realFrameMs) * g_speedFactor);
    lCurrentTick += g_frameMs;
}

void ResetGameTicks()
{
    g_measuring = false;
    g_realFrameMs = 0;
    g_frameMs = 0;
}

void clipCursorToWindow(bool clip)
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    if (!clip) {
        system->clipCursor(nullptr);
        return;
    }
    if (!system->isWindow(g_gameWindow))
        return;
    platform::ScreenRect rect;
    if (!system->getWindowPosition(g_gameWindow, rect.left, rect.top))
        return;
    const platform::ClientSize size = system->getClientSize(g_gameWindow);
    rect.right = rect.left + size.width;
    rect.bottom = rect.top + size.height;
    system->clipCursor(&rect);
}

}  // namespace zq
