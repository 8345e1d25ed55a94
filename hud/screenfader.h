#pragma once
// The screen fader as the game's messages drive it: set a colour at once, fade in, fade out, fade
// to a colour over a time. It keeps what it was last told; the drawing reads it.

#include <cstdint>

namespace zq {

struct ScreenFaderState {
    enum Mode : int32_t { None, Set, FadeIn, FadeOut, FadeTo };
    Mode mode = None;
    uint32_t colour = 0;  // RRGGBBAA
    int32_t ms = 0;
};

extern ScreenFaderState g_screenFader;

void ScreenFaderSet(uint32_t colour);
void ScreenFaderFadeIn();
void ScreenFaderFadeOut();
void ScreenFaderFadeTo(uint32_t colour, int32_t ms);

}  // namespace zq
