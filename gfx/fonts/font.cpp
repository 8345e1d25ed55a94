// Bitmap fonts: glyph lookup and the metrics of characters, texts and lines.
#include "gfx/fonts/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/sprites/puregfxlist.h"

namespace zq {

namespace {

// Measures a font's glyphs once, when they are set, and answers width queries from the stored
// metrics. Both setters end in takeMetrics, which overwrites the extent and the default width, so
// a caller's own values for these must be set afterwards. getTextWidth sums getCharWidth, which
// finds its glyph through glyph().
constexpr int32_t kNoOffset = 32000;

}  // namespace

CFont::CFont(PUREGFX* const* table)
{
    setGlyphTable(table);
}

CFont::CFont(CPureGfxList* list)
{
    setGlyphs(list);
}

void CFont::takeMetrics(PUREGFX* const* glyphs, int32_t count, bool normalise)
{
    int32_t extent = 0;
    int32_t widest = 0;
    int32_t top = kNoOffset;
    int32_t sum = 0;
    int32_t present = 0;
    for (int32_t i = 0; i < count; ++i) {
        const PUREGFX* g = glyphs[i];
        if (!g)
            continue;
        extent = std::max(extent, g->sHeight + g->sOffY);
        widest = std::max<int32_t>(widest, g->sFullWidth);
        top = std::min<int32_t>(top, g->sOffY);
        sum += g->sFullWidth;
        ++present;
    }
    if (normalise && present > 0) {
        // Glyphs at offsets 3 and 5 with heights 10 and 12 give extent 17 and top 3; the extent
        // becomes 14 and the offsets 0 and 2. Setting the same list again finds top 0 and moves
        // nothing.
        extent -= top;
        for (int32_t i = 0; i < count; ++i)
            if (glyphs[i])
                glyphs[i]->sOffY = static_cast<int16_t>(glyphs[i]->sOffY - top);
    }
    m_maxExtent = static_cast<int16_t>(extent);
    m_maxWidth = static_cast<int16_t>(widest);
    m_averageWidth = static_cast<int16_t>(present > 0 ? sum / present : 0);
    m_defaultWidth = m_averageWidth;
}

void CFont::setGlyphs(CPureGfxList* list)
{
    m_pTable = nullptr;
    m_pList = list;
    std::vector<PUREGFX*> glyphs;
    if (list)
        for (size_t i = 0; i < list->size(); ++i)
            glyphs.push_back(list->getAt(i));
    takeMetrics(glyphs.data(), static_cast<int32_t>(glyphs.size()), true);
}

void CFont::setGlyphTable(PUREGFX* const* table)
{
    m_pList = nullptr;
    m_pTable = table;
    // A null table counts as no glyphs, which leaves the measured metrics at 0.
    takeMetrics(table, table ? kGlyphCount : 0, false);
}

PUREGFX* CFont::glyph(uint32_t code) const
{
    if (m_pList && code < m_pList->size())
        return m_pList->getAt(code);
    if (m_pTable && code < static_cast<uint32_t>(kGlyphCount))
        return m_pTable[code];
    return nullptr;
}

int32_t CFont::getCharWidth(uint8_t code) const
{
    // With tab size 4, average width 8 and spacing 1 a tab advances 36, wherever it stands in the
    // line.
    if (code == '\t')
        return m_tabSize * (m_averageWidth + m_spacing);
    // Half the advance of 'A', rounded down, even when the font has a glyph for the space.
    if (code == ' ')
        return getCharWidth('A') / 2;
    const PUREGFX* g = glyph(code);
    if (!g)
        return m_defaultWidth + m_spacing;
    return g->sOffX + g->sWidth + m_spacing;
}

int32_t CFont::getTextWidth(int32_t length, const char* text) const
{
    if (!text || length == 0 || length < -1)
        return 0;
    // A length past the terminating zero stops there.
    const size_t count = length == -1 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    // Tabs and spaces count the fixed width too, as getCharWidth is not consulted.
    if (m_fixedWidth != 0)
        return static_cast<int32_t>(count) * m_fixedWidth;
    int32_t width = 0;
    for (size_t i = 0; i < count; ++i)
        width += getCharWidth(static_cast<uint8_t>(text[i]));
    return width;
}

}  // namespace zq
