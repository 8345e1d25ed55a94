#include "app/menuframe.h"

#include "app/gamewindow.h"
#include "gfx/gfxenginebrimel.h"

#include <chrono>
#include <thread>

namespace zq {

namespace {

using Clock = std::chrono::steady_clock;

// The loading screen's background.
constexpr uint32_t kBlack = 0xFF000000;
// Blend mode of a plain colour fill.
constexpr int16_t kBlendOpaque = 7;

// Keeps frames at least kMinFrameMs apart, so that a present that does not wait for the display
// never lets the loop spin.
void paceFrame()
{
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    const auto shortest = std::chrono::milliseconds(kMinFrameMs);
    if (last.time_since_epoch().count() != 0 && now - last < shortest)
        std::this_thread::sleep_for(shortest - (now - last));
    last = Clock::now();
}

}  // namespace

bool DrawMenuScreen()
{
    if (!HasGraphicsDevice())
        return false;
    CGfxEngineBrimel& gfx = g_gfxEngine;
    const int32_t width = gfx.screenWidth();
    const int32_t height = gfx.screenHeight();
    gfx.beginPipe();
    gfx.sceneBegin();
    gfx.setViewport(0, 0, width, height, 0);
    // No menu is there yet: the loading screen's black background.
    gfx.setBlendFx(kBlendOpaque);
    gfx.setColor(kBlack);
    gfx.drawRect(0, 0, width - 1, height - 1);
    gfx.sceneEnd();
    gfx.sceneFlush();
    gfx.endPipe();
    gfx.executePipe();
    gfx.clearPipe();
    return true;
}

void MenuFrame(bool)
{
    if (!DrawMenuScreen()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kNoDeviceFrameMs));
        return;
    }
    paceFrame();
}

}  // namespace zq
