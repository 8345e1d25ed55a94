#pragma once
// CWPBrimel: the game's window presentation over the graphics engine's render pipe. Each style is
// a blend mode with one colour or four corner colours; texts, the marker and the clip rectangle
// become engine commands.

#include <cstdint>

#include "gui/windows/windowpresentation.h"

namespace zq {

class CGfxEngine;

class CWPBrimel : public IWindowPresentation {
public:
    explicit CWPBrimel(CGfxEngine& engine) : m_engine(engine) {}
    CWPBrimel(const CWPBrimel&) = delete;
    CWPBrimel& operator=(const CWPBrimel&) = delete;

    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Styles 0-9 and 256-258 set blend and colours; any other number is only remembered.
    void setStyle(int16_t style) override;
    void setFont(const CFont* font) override;
    int32_t fontHeight(const CFont* font) override;
    int32_t textWidth(const CFont* font, const char* text, int32_t length) override;
    bool hasGlyph(const CFont* font, uint8_t character) override;
    // In style 257 the text is drawn three times (at x, y; x, y - 1; x - 1, y).
    void drawText(const char* text, int32_t x, int32_t y) override;
    void drawMarker(const CFont* font, int32_t x, int32_t y) override;
    void setClip(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void resetClip() override;
    ~CWPBrimel() override = default;

    int16_t style() const { return m_style; }

private:
    CGfxEngine& m_engine;
    int16_t m_style = -1;
};

}  // namespace zq
