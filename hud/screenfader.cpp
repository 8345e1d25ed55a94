// The screen fader and its save block, the menu's texts and the in-game mouse handlers (the right
// click gives the selection its order; the others are logged).
#include "hud/screenfader.h"

#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "objects/queries/objectpicking.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {

CScreenFader g_screenFader;
uint32_t g_interfaceRefresh = 0;
bool g_destinationLinePending = false;

namespace {

constexpr int32_t kFadeInOutMs = 2000;

void logHandler(const char* name, int32_t a, int32_t b)
{
    dbgLog("(call) %s %d %d\n", name, int(a), int(b));
}

void startFade(uint32_t color, int32_t period)
{
    CScreenFader& fader = g_screenFader;
    const uint32_t now = fader.getColor();
    // A fade of no length would never arrive and leave "fading" true for good: the target shows.
    if (period <= 0) {
        ScreenFaderSet(color);
        return;
    }
    fader.lStartColor = now;
    fader.lTargetColor = color;
    fader.m_fadeTicker.period = period;
    fader.m_fadeTicker.elapsed = 0;
    fader.m_fadeTicker.repeat = false;
}

}  // namespace

bool CScreenFader::save(_datastream& s) const
{
    s << m_fadeTicker.period << m_fadeTicker.elapsed;
    s << uint8_t(m_fadeTicker.repeat) << uint8_t(m_fadeTicker.paused) << m_fadeTicker.ticks;
    s << sReserved << lTargetColor << lStartColor << fReserved;
    return true;
}

bool CScreenFader::load(_datastream& s)
{
    s >> m_fadeTicker.period >> m_fadeTicker.elapsed;
    m_fadeTicker.repeat = s.readUChar() != 0;
    m_fadeTicker.paused = s.readUChar() != 0;
    s >> m_fadeTicker.ticks >> sReserved >> lTargetColor >> lStartColor >> fReserved;
    return true;
}

uint32_t CScreenFader::getColor() const
{
    const _ticker& t = m_fadeTicker;
    float progress = 0.0f;
    if (t.elapsed != -1 && t.period > 0)
        progress = (t.repeat || t.elapsed < t.period) ? float(t.elapsed) / float(t.period) : 1.0f;
    return blendARGB(lStartColor, lTargetColor, progress);
}

void ScreenFaderSet(uint32_t color)
{
    CScreenFader& fader = g_screenFader;
    fader.m_fadeTicker.reset();
    fader.lStartColor = color;
    fader.lTargetColor = color;
}

void ScreenFaderFadeTo(uint32_t color, int32_t duration)
{
    startFade(color, duration / 2);
}

void ScreenFaderFadeIn()
{
    startFade(0x00000000, kFadeInOutMs);
}

void ScreenFaderFadeOut()
{
    startFade(0xFF000000, kFadeInOutMs);
}

void ScreenFaderAdvance(int32_t milliseconds)
{
    g_screenFader.m_fadeTicker.advance(milliseconds);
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

// A right click is a command click: the selection gets the order the object under the cursor (or
// the ground) calls for.
void OnIgRightLongUp(int32_t a, int32_t b)
{
    logHandler("OnIgRightLongUp", a, b);
    const GameView view = gameShell().view();
    executeItifAtMouse(pickObjectAt(view.left + a, view.top + b, 1));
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
