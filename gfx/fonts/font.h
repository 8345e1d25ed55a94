#pragma once
// CFont: a bitmap font of 256 glyph sprites indexed by character code, with the metrics that
// layout asks for (advance of a character, width of a text, height of a line). The glyphs stay
// owned by their sprite list or table; the font only points to them.

#include <cstdint>

#include "gfx/sprites/puregfx.h"

namespace zq {

class CPureGfxList;

class CFont {
public:
    static constexpr int32_t kGlyphCount = 256;

    CFont() = default;
    // A font over a table of 256 glyph pointers (entries may be null).
    explicit CFont(PUREGFX* const* table);
    // A font over a glyph list whose entry c is the glyph of code c.
    explicit CFont(CPureGfxList* list);
    virtual ~CFont() = default;

    // Takes the glyphs of the list and computes the metrics; the glyphs' vertical offsets are
    // moved in place so that the topmost glyph starts at row 0 of the line.
    void setGlyphs(CPureGfxList* list);
    // Takes a 256-entry table: the same metrics without moving the offsets.
    void setGlyphTable(PUREGFX* const* table);

    void setSpacing(int16_t v) { m_spacing = v; }
    void setLineSpacing(int16_t v) { m_lineSpacing = v; }
    void setDefaultWidth(int16_t v) { m_defaultWidth = v; }
    void setMaxExtent(int16_t v) { m_maxExtent = v; }
    void setFixedWidth(int16_t v) { m_fixedWidth = v; }
    void setTabSize(int16_t v) { m_tabSize = v; }

    // The glyph of a character code: from the list when it is long enough, else from the table.
    PUREGFX* glyph(uint32_t code) const;
    // The advance of one character (the fixed width is not applied here).
    int32_t getCharWidth(uint8_t code) const;
    // The sum of the advances of the first length characters (-1: up to the terminating zero);
    // every character counts the fixed width when the font has one.
    int32_t getTextWidth(int32_t length, const char* text) const;
    int32_t getLineHeight() const { return m_maxExtent + m_lineSpacing; }

    int16_t spacing() const { return m_spacing; }
    int16_t lineSpacing() const { return m_lineSpacing; }
    int16_t defaultWidth() const { return m_defaultWidth; }
    int16_t maxExtent() const { return m_maxExtent; }
    int16_t averageWidth() const { return m_averageWidth; }
    int16_t fixedWidth() const { return m_fixedWidth; }
    int16_t maxWidth() const { return m_maxWidth; }
    int16_t tabSize() const { return m_tabSize; }
    CPureGfxList* glyphList() const { return m_pList; }

private:
    // Sets extent, widest and average (and the default width) from the glyphs given.
    void takeMetrics(PUREGFX* const* glyphs, int32_t count, bool normalise);

    int16_t m_spacing = 1;
    int16_t m_lineSpacing = 1;
    int16_t m_defaultWidth = 0;
    int16_t m_maxExtent = 0;
    int16_t m_averageWidth = 0;
    int16_t m_fixedWidth = 0;
    int16_t m_maxWidth = 0;
    int16_t m_tabSize = 4;
    PUREGFX* const* m_pTable = nullptr;
    CPureGfxList* m_pList = nullptr;
};

}  // namespace zq
