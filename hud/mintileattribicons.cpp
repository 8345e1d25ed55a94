// DrawMinTileAttribIcons: the attribute bits of each min-tile cell as "GUI_Leic" icons.

#include "hud/mintileattribicons.h"

#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

namespace {

// Walks a grid of attribute words and draws the icons for each cell's set bits on top of one
// another. Most bits map to an icon through a table; two further groups of bits are combined into
// small numbers that pick an icon. Blend and colour are set once before the walk, so code that
// changes them for one icon has to put them back.
constexpr int16_t kIconBlend = 4;
constexpr uint32_t kIconColor = 0x80808080;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;

// The bits that show one icon each, in drawing order.
struct BitIcon {
    uint32_t bits;
    int32_t icon;
};
// Later entries draw over earlier ones, so the order matters. The first entry holds two bits:
// either or both give icon 0 once.
constexpr BitIcon kBitIcons[] = {
    {0x80000000u | 0x10000000u, 0},
    {0x04000000u, 15},
    {0x08000000u, 16},
    {0x40000000u, 24},
    {0x20000000u, 1},
    {0x00200000u, 7},
    {0x00100000u, 26},
    {0x00080000u, 2},
    {0x00040000u, 3},
    {0x00020000u, 4},
    {0x02000000u, 25},
    {0x00400000u, 10},
};

CResString& iconListName()
{
    static CResString name{"GUI_Leic"};
    return name;
}

CPureGfxList* iconList()
{
    return dynamic_cast<CPureGfxList*>(iconListName().getGfx(true));
}

class CellIcons {
public:
    CellIcons(CGfxEngine& engine, CPureGfxList& icons, int32_t x, int32_t y, int32_t column, int32_t row, float scale)
        : m_engine(engine), m_icons(icons), m_x(x), m_y(y), m_column(column), m_row(row), m_scale(scale)
    {
    }

    void draw(int32_t index)
    {
        PUREGFX* icon = m_icons.getAt(size_t(index));
        if (!icon)
            return;
        if (m_scale == 1.0f) {
            m_engine.drawPureGfx(icon, float(m_x + kMinTileAttribCell * m_column),
                                 float(m_y + kMinTileAttribCell * m_row), 0);
            return;
        }
        const float s = m_scale;
        const float cell = float(kMinTileAttribCell);
        // The far edges come from the next column and row, less one pixel, so scaled neighbours
        // meet without sharing a pixel.
        m_engine.drawRect(icon, int32_t(float(m_x) + cell * float(m_column) * s),
                          int32_t(float(m_y) + cell * float(m_row) * s),
                          int32_t(float(m_x) + cell * float(m_column + 1) * s - 1.0f),
                          int32_t(float(m_y) + cell * float(m_row + 1) * s - 1.0f));
    }

private:
    CGfxEngine& m_engine;
    CPureGfxList& m_icons;
    int32_t m_x;
    int32_t m_y;
    int32_t m_column;
    int32_t m_row;
    float m_scale;
};

void drawCell(CellIcons& cell, CGfxEngine& engine, uint32_t w)
{
    for (const BitIcon& b : kBitIcons)
        if (w & b.bits)
            cell.draw(b.icon);
    // Two bits form 1 to 3 and pick icons 11 to 13; 0x01000000 alone gives icon 12.
    const int32_t k = ((w & 0x01000000u) ? 2 : 0) + ((w & 0x00800000u) ? 1 : 0);
    if (k != 0)
        cell.draw(10 + k);
    // Three bits form 1 to 7 and pick icons 17 to 23: 0x00014000 gives 1 + 4 = 5, so icon 21.
    const int32_t m = ((w & 0x00004000u) ? 1 : 0) + ((w & 0x00008000u) ? 2 : 0) + ((w & 0x00010000u) ? 4 : 0);
    if (m == 0)
        return;
    engine.setBlendFx(0);
    // White needs both bits of k or the 0x00400000 bit; otherwise the icon is red.
    engine.setColor(k == 3 || (w & 0x00400000u) ? kWhite : kRed);
    cell.draw(16 + m);
    // The next cell's table icons rely on this state.
    engine.setBlendFx(kIconBlend);
    engine.setColor(kIconColor);
}

}  // namespace

void DrawMinTileAttribIcons(const uint32_t* grid, int32_t columns, int32_t rows, int32_t x, int32_t y, float scale)
{
    DrawMinTileAttribIcons(g_gfxEngine, grid, columns, rows, x, y, scale);
}

void DrawMinTileAttribIcons(CGfxEngine& engine, const uint32_t* grid, int32_t columns, int32_t rows, int32_t x,
                            int32_t y, float scale)
{
    CPureGfxList* icons = iconList();
    // Returns before the engine's blend or colour is touched.
    if (!icons || !grid || columns <= 0 || rows <= 0)
        return;
    engine.setBlendFx(kIconBlend);
    engine.setColor(kIconColor);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            CellIcons cell(engine, *icons, x, y, c, r, scale);
            // The grid is row by row: with 10 columns, row 2, column 3 is word 23.
            drawCell(cell, engine, grid[size_t(r) * size_t(columns) + size_t(c)]);
        }
}

void MinTileAttribIconsReset()
{
    CResString& name = iconListName();
    if (name.owner())
        name.owner()->remove(&name);
    name.reset();
}

}  // namespace zq
