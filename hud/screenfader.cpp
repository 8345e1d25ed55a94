// The screen fader, the menu's texts and the in-game mouse handlers until the in-game interface
// is part of the build.
#include "hud/screenfader.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

CScreenFader g_screenFader;
uint32_t g_interfaceRefresh = 0;
bool g_destinationLinePending = false;

namespace {

constexpr int32_t kDefaultFadeMs = 1000;

uint32_t blendChannel(uint32_t from, uint32_t to, int32_t shift, float progress)
{
    const float a = float((from >> shift) & 0xFF);
    const float b = float((to >> shift) & 0xFF);
    return uint32_t(a + (b - a) * progress + 0.5f) << shift;
}

void logHandler(const char* name, int32_t a, int32_t b)
{
    dbgLog("(call) %s %d %d\n", name, int(a), int(b));
}

}  // namespace

uint32_t CScreenFader::getColor() const
{
    if (!ticker.isRunning())
        return to;
    const float progress = ticker.elapsed >= ticker.period ? 1.0f : float(ticker.elapsed) / float(ticker.period);
    uint32_t color = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
        color |= blendChannel(from, to, shift, progress);
    return color;
}

void ScreenFaderSet(uint32_t color)
{
    g_screenFader.from = color;
    g_screenFader.to = color;
    g_screenFader.ticker.reset();
}

void ScreenFaderFadeTo(uint32_t color, int32_t milliseconds)
{
    g_screenFader.from = g_screenFader.getColor();
    g_screenFader.to = color;
    g_screenFader.ticker.start(milliseconds, false);
    g_screenFader.ticker.elapsed = 0;
}

void ScreenFaderFadeIn()
{
    ScreenFaderFadeTo(0x00000000, kDefaultFadeMs);
}

void ScreenFaderFadeOut()
{
    ScreenFaderFadeTo(0xFF000000, kDefaultFadeMs);
}

bool ScreenFaderIsVisible()
{
    return (g_screenFader.getColor() >> 24) != 0;
}

void DrawMessageLines()
{
}

void DrawVersionText()
{
}

void OnIgLeftDown(int32_t a, int32_t b)
{
    logHandler("OnIgLeftDown", a, b);
}

void OnIgLeftUp(int32_t a, int32_t b)
{
    logHandler("OnIgLeftUp", a, b);
}

void OnIgLeftDblClick(int32_t a, int32_t b)
{
    logHandler("OnIgLeftDblClick", a, b);
}

void OnIgLeftDragStart(int32_t a, int32_t b)
{
    logHandler("OnIgLeftDragStart", a, b);
}

void OnIgLeftDrag(int32_t a, int32_t b)
{
    logHandler("OnIgLeftDrag", a, b);
}

void OnIgLeftDragEnd(int32_t a, int32_t b)
{
    logHandler("OnIgLeftDragEnd", a, b);
}

void OnIgRightDown(int32_t a, int32_t b)
{
    logHandler("OnIgRightDown", a, b);
}

void OnIgRightUp(int32_t a, int32_t b)
{
    logHandler("OnIgRightUp", a, b);
}

void OnIgRightLongUp(int32_t a, int32_t b)
{
    logHandler("OnIgRightLongUp", a, b);
}

void OnIgRightDblClick(int32_t a, int32_t b)
{
    logHandler("OnIgRightDblClick", a, b);
}

void OnIgRightDragStart(int32_t a, int32_t b)
{
    logHandler("OnIgRightDragStart", a, b);
}

void OnIgRightDrag(int32_t a, int32_t b)
{
    logHandler("OnIgRightDrag", a, b);
}

void OnIgRightDragEnd(int32_t a, int32_t b)
{
    logHandler("OnIgRightDragEnd", a, b);
}

void OnIgMiddleDown(int32_t a, int32_t b)
{
    logHandler("OnIgMiddleDown", a, b);
}

void OnIgMiddleUp(int32_t a, int32_t b)
{
    logHandler("OnIgMiddleUp", a, b);
}

void OnIgMiddleDrag(int32_t a, int32_t b)
{
    logHandler("OnIgMiddleDrag", a, b);
}

void OnIgMouseWheel(int32_t a, int32_t b)
{
    logHandler("OnIgMouseWheel", a, b);
}

void OnViewMouseMove(int32_t a, int32_t b)
{
    logHandler("OnViewMouseMove", a, b);
}

void OnViewLeftDrag(int32_t a, int32_t b)
{
    logHandler("OnViewLeftDrag", a, b);
}

void OnViewLeftLongUp(int32_t a, int32_t b)
{
    logHandler("OnViewLeftLongUp", a, b);
}

void OnViewRightLongUp(int32_t a, int32_t b)
{
    logHandler("OnViewRightLongUp", a, b);
}

}  // namespace zq
