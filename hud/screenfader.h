#pragma once
// The screen fader, the menu's message lines and version text, and the in-game mouse handlers as
// the shell uses them. The in-game interface is not part of this build yet: the fader fades
// linearly, the drawing draws nothing and the mouse handlers are logged.

#include "zqgen_lib/time/ticker.h"

#include <cstdint>

namespace zq {

class CScreenFader {
public:
    virtual ~CScreenFader() = default;
    // ARGB now: between the start and the target colour by the ticker's progress.
    uint32_t getColor() const;

    uint32_t from = 0;
    uint32_t to = 0;
    _ticker ticker;
};
extern CScreenFader g_screenFader;

void ScreenFaderSet(uint32_t color);
void ScreenFaderFadeTo(uint32_t color, int32_t milliseconds);
// Fades from the colour now to clear (in) or to opaque black (out) over one second.
void ScreenFaderFadeIn();
void ScreenFaderFadeOut();
// Colours of game messages are RRGGBBAA; the fader works in ARGB.
inline uint32_t ScreenFaderColorFromRgba(uint32_t rgba)
{
    return (rgba >> 8) | (rgba << 24);
}
bool ScreenFaderIsVisible();

void DrawMessageLines();
void DrawVersionText();

// The interface-refresh word: its low byte is the video panel's type.
extern uint32_t g_interfaceRefresh;
// Set while a destination line waits for its second click (the operating-mode key clears it).
extern bool g_destinationLinePending;

// The in-game mouse handlers and the full-screen view handlers.
void OnIgLeftDown(int32_t x, int32_t y);
void OnIgLeftUp(int32_t x, int32_t y);
void OnIgLeftDblClick(int32_t x, int32_t y);
void OnIgLeftDragStart(int32_t x, int32_t y);
void OnIgLeftDrag(int32_t dx, int32_t dy);
void OnIgLeftDragEnd(int32_t x, int32_t y);
void OnIgRightDown(int32_t x, int32_t y);
void OnIgRightUp(int32_t x, int32_t y);
void OnIgRightLongUp(int32_t x, int32_t y);
void OnIgRightDblClick(int32_t x, int32_t y);
void OnIgRightDragStart(int32_t x, int32_t y);
void OnIgRightDrag(int32_t dx, int32_t dy);
void OnIgRightDragEnd(int32_t x, int32_t y);
void OnIgMiddleDown(int32_t x, int32_t y);
void OnIgMiddleUp(int32_t x, int32_t y);
void OnIgMiddleDrag(int32_t dx, int32_t dy);
void OnIgMouseWheel(int32_t x, int32_t notches);
void OnViewMouseMove(int32_t dx, int32_t dy);
void OnViewLeftDrag(int32_t dx, int32_t dy);
void OnViewLeftLongUp(int32_t x, int32_t y);
void OnViewRightLongUp(int32_t x, int32_t y);

}  // namespace zq
