#pragma once
// The screen fader (one ARGB colour over the whole screen, moving from a start to a target colour
// on real time; saved with the game) and the full-screen view's mouse handlers (logged).

#include "zqgen_lib/time/ticker.h"

#include <cstdint>

namespace zq {

class _datastream;

class CScreenFader {
public:
    static constexpr int32_t kSaveSize = 26;

    virtual ~CScreenFader() = default;
    // The save block: the ticker as held (period, elapsed, repeat, paused, tick count), the
    // reserved word, the target and start colours and the reserved float, little-endian.
    virtual bool save(_datastream& s) const;
    virtual bool load(_datastream& s);

    // ARGB now: the start colour blended toward the target by the ticker's progress, each
    // channel truncated.
    uint32_t getColor() const;

    // Stopped: period 0, elapsed -1. Opaque black until something fades it in.
    _ticker m_fadeTicker;
    int16_t sReserved = 0;
    uint32_t lTargetColor = 0xFF000000;
    uint32_t lStartColor = 0xFF000000;
    float fReserved = 0.0f;
};
extern CScreenFader g_screenFader;

// Shows the colour at once.
void ScreenFaderSet(uint32_t color);
// Fades from the colour now to the colour over half the duration (a period of 0 or less shows
// the colour at once).
void ScreenFaderFadeTo(uint32_t color, int32_t duration);
// Fades from the colour now to clear (in) or to opaque black (out) over 2,000 ms.
void ScreenFaderFadeIn();
void ScreenFaderFadeOut();
// Advances a fade by real milliseconds; the frames call it once each.
void ScreenFaderAdvance(int32_t milliseconds);
// Colours of game messages are RRGGBBAA; the fader works in ARGB.
inline uint32_t ScreenFaderColorFromRgba(uint32_t rgba)
{
    return (rgba >> 8) | (rgba << 24);
}
bool ScreenFaderIsVisible();

// The interface-refresh word: its low byte is the video panel's type.
extern uint32_t g_interfaceRefresh;
// Set while a destination line waits for its second click (the operating-mode key clears it).
extern bool g_destinationLinePending;

// The full-screen view's mouse handlers.
void OnViewMouseMove(int32_t dx, int32_t dy);
void OnViewLeftDrag(int32_t dx, int32_t dy);
void OnViewLeftLongUp(int32_t x, int32_t y);
void OnViewRightLongUp(int32_t x, int32_t y);

}  // namespace zq
