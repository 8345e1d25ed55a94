#pragma once
// CTimerWindow: the mission timer box at the top centre of the screen: a short text in the
// digital font over a faint background text, which also fixes the box's width. Level scripts
// open, close and fill it; it is not saved and survives the end of a game.

#include <cstdint>

namespace zq {

class CFont;
class CGfxEngine;

class CTimerWindow {
public:
    static constexpr int32_t kTextLimit = 63;

    virtual ~CTimerWindow() = default;

    // Draws the box on the in-game screen when open, in the program's digital font.
    void draw();
    // The same on the engine, for a screen of the width, in the font (nothing without one).
    void draw(CGfxEngine& gfx, int32_t screenWidth, const CFont* font) const;

    // Texts longer than 63 characters keep their first 63; null empties the text.
    void setText(const char* text);
    void setBGText(const char* text);
    void open() { bOpen = 1; }
    void close() { bOpen = 0; }

    char szBGText[kTextLimit + 1] = {};
    char szText[kTextLimit + 1] = {};
    uint8_t bOpen = 0;
};
extern CTimerWindow g_timerWindow;

}  // namespace zq
