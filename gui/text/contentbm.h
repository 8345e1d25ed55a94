#pragma once
// _content_bm: the game's rich text inside frame-layout cells. Words in one of nine font sizes,
// coloured, underlined, with inline icons: "[f:n]" … "[/f]" font size, "[c:RRGGBBAA]" … "[/c]"
// colour, "[u]" … "[/u]" underline, "[i:n]" or "[i:n,d]" an icon grown by d pixels on every side.
// Unknown codes are ignored; a "[" without a "]" after it starts plain text up to the end.

#include "zqgen_lib/markup/content.h"

#include <cstdint>

namespace zq {

class CFont;

// What the rich text reads while it builds: the in-game font table (entries 0 to 8 serve the
// codes), the font delta added to every size, and the colour of text without a colour code.
class CContentStyle {
public:
    static constexpr int32_t kFontCount = 16;
    static constexpr int32_t kLargestCodeFont = 8;

    // The font of a size after the delta, clamped to the sizes the codes reach.
    const CFont* fontForSize(int32_t size) const;

    const CFont* fonts[kFontCount] = {};
    int16_t fontDelta = 0;
    uint32_t defaultColor = 0xFFFFFFFF;
};
extern CContentStyle g_contentStyle;

// Lowers (or raises) the font delta for as long as it lives.
class ScopedFontDelta {
public:
    explicit ScopedFontDelta(int16_t change) : m_saved(g_contentStyle.fontDelta)
    {
        g_contentStyle.fontDelta = int16_t(m_saved + change);
    }
    ~ScopedFontDelta() { g_contentStyle.fontDelta = m_saved; }
    ScopedFontDelta(const ScopedFontDelta&) = delete;
    ScopedFontDelta& operator=(const ScopedFontDelta&) = delete;

private:
    int16_t m_saved;
};

class _contentChunk_bm : public _contentChunk {
public:
    // Fills the piece and measures it: a text piece by its font, an icon by its sprite.
    void set(const char* pieceText, const CFont* pieceFont, bool underlined, uint32_t argb, bool endsLine);
    bool isIcon() const { return icon != -1; }

    const CFont* font = nullptr;  // null for icons
    bool underline = false;
    uint32_t color = 0;
    int16_t icon = -1;   // -1 for a text piece
    int16_t iconGrow = 0;  // pixels added on every side of the icon
};

class _content_bm : public _content {
public:
    // The content factory of the frame layouts.
    static _content* create();
    void build() override;
};

}  // namespace zq
