// The game's window presentation: styles as blend modes and colours on the engine's render pipe.
#include "gui/windows/wpbrimel.h"

#include <array>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"

namespace zq {

namespace {

// Turns the windows' styles and draw calls into graphics engine state and commands. setStyle looks
// the number up in a fixed table and hands its blend mode and colours to the engine, where the
// following fillRect and drawText calls rely on them. The number itself is kept as well, because
// drawText needs it to thicken emphasised text. setClip pushes an engine viewport that resetClip
// pops, so an unpaired call would leave the stack uneven.
struct WindowStyle {
    int16_t style;
    int16_t blend;
    // One colour (the other three 0) or four corner colours: top-left, top-right, bottom-left,
    // bottom-right.
    std::array<uint32_t, 4> colors;
    bool fourColors;
};

// The array size has to match the number of rows. Rows with one colour leave the other three at 0,
// which is harmless because setStyle reads only the first when fourColors is false.
constexpr std::array<WindowStyle, 13> kStyles = {{
    {WPS_BACKGROUND, 53, {0xDCA0A0C8, 0xDCA0A0C8, 0xDCA0C8C8, 0xDCA0C8C8}, true},
    {WPS_TITLE_ACTIVE, 113, {0xF580C4FF}, false},
    {WPS_SCROLL_THUMB, 112, {0xFF404040}, false},
    {WPS_BREAK_SELECTED, 51, {0xFF400000, 0xFF400000, 0xFF100000, 0xFF100000}, true},
    {WPS_BREAK_ALL, 51, {0xFFFF0000, 0xFFFF0000, 0xFF400000, 0xFF400000}, true},
    {WPS_CARET, 112, {0xFF404040}, false},
    {WPS_CODE_l, 111, {0xFF101010}, false},
    {WPS_HIGHLIGHT, 112, {0xFF202020}, false},
    {WPS_CODE_L, 111, {0xFF404040}, false},
    {WPS_CODE_D, 112, {0xFF404040}, false},
    {WPS_TEXT, 5, {0xFFFFFFFF}, false},
    {WPS_TEXT_EMPHASISED, 5, {0xFFFFFFFF}, false},
    {WPS_TEXT_GREY, 5, {0xFF808080}, false},
}};

const WindowStyle* findStyle(int16_t style)
{
    for (const WindowStyle& s : kStyles)
        if (s.style == style)
            return &s;
    return nullptr;
}

}  // namespace

void CWPBrimel::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_engine.drawRect(left, top, right, bottom);
}

void CWPBrimel::setStyle(int16_t style)
{
    // Stored before the lookup: an unknown number changes style() but leaves the engine on the
    // blend and colours set before.
    m_style = style;
    const WindowStyle* s = findStyle(style);
    if (!s)
        return;
    m_engine.setBlendFx(s->blend);
    if (s->fourColors)
        m_engine.setColors4(s->colors[0], s->colors[1], s->colors[2], s->colors[3]);
    else
        m_engine.setColor(s->colors[0]);
}

void CWPBrimel::setFont(const CFont* font)
{
    m_engine.setFont(font);
}

int32_t CWPBrimel::fontHeight(const CFont* font)
{
    return font ? font->getLineHeight() : 0;
}

int32_t CWPBrimel::textWidth(const CFont* font, const char* text, int32_t length)
{
    return font ? font->getTextWidth(length, text) : 0;
}

bool CWPBrimel::hasGlyph(const CFont* font, uint8_t character)
{
    return font && font->glyph(character) != nullptr;
}

void CWPBrimel::drawText(const char* text, int32_t x, int32_t y)
{
    m_engine.drawText(text, x, y);
    if (m_style != WPS_TEXT_EMPHASISED)
        return;
    // Two more copies, one pixel up and one pixel left, make the strokes look bolder without a
    // second font.
    m_engine.drawText(text, x, y - 1);
    m_engine.drawText(text, x - 1, y);
}

void CWPBrimel::drawMarker(const CFont* font, int32_t x, int32_t y)
{
    // Without a font the height is 0 and the triangle shrinks to a point. With height 12 the tip
    // lies at x + 12, y + 6.
    const int32_t h = fontHeight(font);
    m_engine.setLineWidth(1);
    // This replaces the colour and blend of the current style while m_style stays the same, so a
    // style must be set again before further drawing that depends on it.
    m_engine.setColor(0xFF808080);
    m_engine.setBlendFx(112);
    m_engine.drawLine(x + h, y + h / 2, x, y, 0);
    m_engine.drawLine(x, y + h, x + h, y + h / 2, 0);
    m_engine.drawLine(x, y, x, y + h, 0);
}

void CWPBrimel::setClip(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_engine.pushViewport(x, y, width, height, 0);
}

void CWPBrimel::resetClip()
{
    m_engine.popViewport(0);
}

}  // namespace zq
