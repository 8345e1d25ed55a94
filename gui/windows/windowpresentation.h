#pragma once
// IWindowPresentation: everything the window library draws goes through it (filled rectangles in
// numbered styles, fonts and text, the execution-line marker and a clip rectangle); the program
// installs one presentation for all windows. Also the colour conversions that belong with it.

#include <cstdint>

namespace zq {

class CFont;

// The presentation styles the windows choose.
enum : int16_t {
    WPS_BACKGROUND = 0,
    WPS_TITLE_ACTIVE = 1,
    WPS_SCROLL_THUMB = 2,
    WPS_BREAK_SELECTED = 3,
    WPS_BREAK_ALL = 4,
    WPS_CARET = 5,
    WPS_CODE_l = 6,
    WPS_HIGHLIGHT = 7,
    WPS_CODE_L = 8,
    WPS_CODE_D = 9,
    WPS_TEXT = 256,
    WPS_TEXT_EMPHASISED = 257,
    WPS_TEXT_GREY = 258,
};

class IWindowPresentation {
public:
    // A filled rectangle (inclusive edges) in the current style's colours and blend.
    virtual void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void setStyle(int16_t style) = 0;
    virtual void setFont(const CFont* font) = 0;
    // The font's line height (0 without a font).
    virtual int32_t fontHeight(const CFont* font) = 0;
    // The width of the first length characters of the text (-1: the whole text).
    virtual int32_t textWidth(const CFont* font, const char* text, int32_t length) = 0;
    // Whether the font can draw the character.
    virtual bool hasGlyph(const CFont* font, uint8_t character) = 0;
    // The text at x, y with the current font and style; the text is drawn, never used as a format.
    virtual void drawText(const char* text, int32_t x, int32_t y) = 0;
    // A right-pointing triangle outline as tall as the font's line.
    virtual void drawMarker(const CFont* font, int32_t x, int32_t y) = 0;
    // Drawing is clipped to the rectangle until resetClip; the two always come in pairs.
    virtual void setClip(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void resetClip() = 0;
    virtual ~IWindowPresentation() = default;
};

// The presentation every window draws through; null until the program installs one.
IWindowPresentation* WindowPresentation();
void SetWindowPresentation(IWindowPresentation* presentation);

// An ARGB colour as red, green and blue from 0 to 1.
struct RGBFloat {
    float r = 0;
    float g = 0;
    float b = 0;
};
RGBFloat ARGBToRGBFloat(uint32_t argb);
// Red, green and blue from 0 to 1 as an opaque ARGB colour (each channel times 255, truncated).
uint32_t RGBFloatToARGB(const RGBFloat& rgb);
// The luminance 0.2126 red + 0.7152 green + 0.0722 blue.
float RGBFloatLuminance(const RGBFloat& rgb);

}  // namespace zq
