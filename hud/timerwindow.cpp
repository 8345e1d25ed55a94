// The mission timer box: its texts and its drawing.
#include "hud/timerwindow.h"

#include <cstring>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gui/text/hudscreen.h"

namespace zq {

// Keeps the timer's two texts in fixed buffers and draws them at the top centre of the screen. The
// background text is measured first and places the box, the two wings beside it and the common
// start of both texts. Drawing needs an open box and a font; otherwise the engine is not touched.
CTimerWindow g_timerWindow;

namespace {

constexpr int16_t kBoxBlend = 112;
constexpr int16_t kWingBlend = 52;
constexpr int16_t kTextBlend = 4;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kBackgroundTextColor = 0xFF101010;
constexpr uint32_t kTextColor = 0xFF404040;

// Clearing the whole field first supplies the end of the string, since strncpy writes none when
// the text has 63 characters or more.
void copyText(char (&field)[CTimerWindow::kTextLimit + 1], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, CTimerWindow::kTextLimit);
}

}  // namespace

void CTimerWindow::setText(const char* text)
{
    copyText(szText, text);
}

void CTimerWindow::setBGText(const char* text)
{
    copyText(szBGText, text);
}

void CTimerWindow::draw()
{
    draw(g_hudScreen.engine(), g_hudScreen.width(), gameFont("fnt_digital"));
}

void CTimerWindow::draw(CGfxEngine& gfx, int32_t screenWidth, const CFont* font) const
{
    if (!bOpen || !font)
        return;
    const int32_t w = font->getTextWidth(-1, szBGText);
    const int32_t h = font->getLineHeight();
    const int32_t x = screenWidth / 2 - w / 2 - 3;
    gfx.setBlendFx(kBoxBlend);
    gfx.setColor(kGrey);
    gfx.drawRect(nullptr, x, 0, x + w + 6, h + 6);
    gfx.setBlendFx(kWingBlend);
    gfx.setColors4(0, kGrey, 0, kGrey);
    // The wings stop one pixel short of the box on either side, because rectangles include their
    // end pixels and a shared column would be blended twice.
    gfx.drawRect(nullptr, x - 32, 0, x - 1, h + 6);
    gfx.setColors4(kGrey, 0, kGrey, 0);
    gfx.drawRect(nullptr, x + w + 7, 0, x + w + 39, h + 6);
    // The engine's font is left as it was: later drawing in the frame expects its own.
    const CFont* previous = gfx.font();
    gfx.setFont(font);
    gfx.setBlendFx(kTextBlend);
    gfx.setColor(kBackgroundTextColor);
    // The background text goes first so that the current text lies over it.
    gfx.drawText(szBGText, x + 3, 3);
    gfx.setColor(kTextColor);
    gfx.drawText(szText, x + 3, 3);
    gfx.setFont(previous);
}

}  // namespace zq
