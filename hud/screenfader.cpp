// The screen fader's requested state.
#include "hud/screenfader.h"

namespace zq {

ScreenFaderState g_screenFader;

void ScreenFaderSet(uint32_t colour)
{
    g_screenFader = {ScreenFaderState::Set, colour, 0};
}

void ScreenFaderFadeIn()
{
    g_screenFader.mode = ScreenFaderState::FadeIn;
}

void ScreenFaderFadeOut()
{
    g_screenFader.mode = ScreenFaderState::FadeOut;
}

void ScreenFaderFadeTo(uint32_t colour, int32_t ms)
{
    g_screenFader = {ScreenFaderState::FadeTo, colour, ms};
}

}  // namespace zq
