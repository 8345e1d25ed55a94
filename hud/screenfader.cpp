// The screen fader and its save block, and the full-screen view's mouse handlers (logged).
#include "hud/screenfader.h"

#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {

// Keeps one overlay colour for the screen, computed on demand from a start colour, a target colour
// and a ticker. Starting a fade sets all three, ScreenFaderAdvance moves the ticker on, and
// getColor blends by its progress. Saving writes the same state, so a fade can resume halfway. The
// view's mouse handlers only log their arguments.
CScreenFader g_screenFader;
uint32_t g_interfaceRefresh = 0;
bool g_destinationLinePending = false;

namespace {

constexpr int32_t kFadeInOutMs = 2000;

void logHandler(const char* name, int32_t a, int32_t b)
{
    dbgLog("%s %d %d\n", name, int(a), int(b));
}

void startFade(uint32_t color, int32_t period)
{
    CScreenFader& fader = g_screenFader;
    // Taken before the ticker or colours change, since it depends on both; a fade started during
    // another goes on from the colour on display without a jump.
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
    // The order and widths here must match load exactly, with both flags stored as single bytes.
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
    // An elapsed value of -1 leaves progress at 0, the start colour. Otherwise 500 of 2000 ms
    // gives 0.25, and a fade that doesn't repeat holds the target once its period is over.
    if (t.elapsed != -1 && t.period > 0)
        progress = (t.repeat || t.elapsed < t.period) ? float(t.elapsed) / float(t.period) : 1.0f;
    return blendARGB(lStartColor, lTargetColor, progress);
}

void ScreenFaderSet(uint32_t color)
{
    CScreenFader& fader = g_screenFader;
    fader.m_fadeTicker.reset();
    // With both colours equal, getColor gives this colour whatever the ticker says.
    fader.lStartColor = color;
    fader.lTargetColor = color;
}

void ScreenFaderFadeTo(uint32_t color, int32_t duration)
{
    // The fade takes half the given duration: 3000 runs for 1500 ms, while 1 halves to 0 and shows
    // the target at once.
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
    // Only the alpha byte counts, so a finished fade to 0x00000000 reads as not visible.
    return (g_screenFader.getColor() >> 24) != 0;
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
