// The interface frame's corner and edge pieces around a rectangle, and the panel frame over a grid
// of cells.
#include "hud/guiframe.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxlist.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Draws a frame from one sprite list in two ways: as masked pieces around a rectangle, with edges
// stretched and corners at their own size, or around groups of filled cells, with every piece
// scaled to the cell. Both fetch sprites through piece(), which answers null for what it can't
// supply. The list sits in one function-local static that forgetGuiFrameSprites() resets, so
// sprite pointers are fetched anew on each draw and not kept.
constexpr int16_t kFrameBlend = 6;
// Sprites of the pieces: edges top, right, bottom, left; corners top-left, top-right,
// bottom-right, bottom-left.
constexpr size_t kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3, kEdgeLeft = 4;
constexpr size_t kCornerTopLeft = 6, kCornerTopRight = 7, kCornerBottomRight = 8, kCornerBottomLeft = 9;
// Where the corners sit against the rectangle (the panels' corner placement).
constexpr int32_t kCornerLeftOut = 7;
constexpr int32_t kCornerRightIn = 19;
constexpr int32_t kCornerTopOut = 5;
constexpr int32_t kCornerBottomIn = 16;

CResString& frameList()
{
    // Built on the first call and the same object afterwards, which is what lets
    // forgetGuiFrameSprites() reset the one that piece() uses.
    static CResString list("guiframe");
    return list;
}

PUREGFX* piece(size_t index)
{
    auto* sprites = dynamic_cast<CPureGfxList*>(frameList().getGfx(true));
    if (!sprites || index >= sprites->size())
        return nullptr;
    PUREGFX* sprite = sprites->getAt(index);
    // A sprite without width or height counts as missing, because drawStretched() divides by both.
    return sprite && sprite->sWidth > 0 && sprite->sHeight > 0 ? sprite : nullptr;
}

// The sprite with its top-left corner at (x, y), stretched to w x h.
void drawStretched(CGfxEngine& gfx, PUREGFX* sprite, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!sprite || w <= 0 || h <= 0)
        return;
    const float sx = float(w) / float(sprite->sWidth);
    const float sy = float(h) / float(sprite->sHeight);
    // At its own size the sprite needs no scale: 32 x 8 into 32 x 8 ends here, into 64 x 8 it goes
    // on with sx 2 and sy 1.
    if (sx == 1.0f && sy == 1.0f) {
        gfx.drawPureGfx(sprite, float(x), float(y), 1);
        return;
    }
    gfx.pushScale(sx, sy, true);
    gfx.drawPureGfx(sprite, float(x), float(y), 1);
    gfx.popScale();
}

uint32_t alphaWhite(float alpha)
{
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    // Rounded, not cut: alpha 0.5 gives 127.5 and so 128, the colour 0x80FFFFFF.
    return (uint32_t(std::lround(a * 255.0f)) << 24) | 0x00FFFFFFu;
}

}  // namespace

void drawGuiFramePieces(CGfxEngine& gfx, int32_t inset, float alpha, uint32_t mask, const FrameRect& rect)
{
    // Written as a negated test so that a NaN alpha draws nothing too.
    if (!(alpha > 0.0f) || (mask & kFramePiecesAll) == 0)
        return;
    // An inset of 4 turns the sides 100 and 300 into 104 and 296. Once the insets use up the width
    // or height, the edges along it fall away in drawStretched(), while the corners are still
    // drawn.
    const int32_t left = rect.left + inset;
    const int32_t top = rect.top + inset;
    const int32_t right = rect.right - inset;
    const int32_t bottom = rect.bottom - inset;
    gfx.setBlendFx(kFrameBlend);
    gfx.setColor(alphaWhite(alpha));
    // The edges first, so the corners lie over their ends.
    if (mask & kFramePieceTop) {
        if (PUREGFX* s = piece(kEdgeTop))
            drawStretched(gfx, s, left, top - kCornerTopOut, right - left, s->sHeight);
    }
    if (mask & kFramePieceBottom) {
        if (PUREGFX* s = piece(kEdgeBottom))
            drawStretched(gfx, s, left, bottom - kCornerBottomIn, right - left, s->sHeight);
    }
    if (mask & kFramePieceLeft) {
        if (PUREGFX* s = piece(kEdgeLeft))
            drawStretched(gfx, s, left - kCornerLeftOut, top, s->sWidth, bottom - top);
    }
    if (mask & kFramePieceRight) {
        if (PUREGFX* s = piece(kEdgeRight))
            drawStretched(gfx, s, right - kCornerRightIn, top, s->sWidth, bottom - top);
    }
    if (mask & kFramePieceTopLeft) {
        if (PUREGFX* s = piece(kCornerTopLeft))
            gfx.drawPureGfx(s, float(left - kCornerLeftOut), float(top - kCornerTopOut), 1);
    }
    if (mask & kFramePieceTopRight) {
        if (PUREGFX* s = piece(kCornerTopRight))
            gfx.drawPureGfx(s, float(right - kCornerRightIn), float(top - kCornerTopOut), 1);
    }
    if (mask & kFramePieceBottomLeft) {
        if (PUREGFX* s = piece(kCornerBottomLeft))
            gfx.drawPureGfx(s, float(left - kCornerLeftOut), float(bottom - kCornerBottomIn), 1);
    }
    if (mask & kFramePieceBottomRight) {
        if (PUREGFX* s = piece(kCornerBottomRight))
            gfx.drawPureGfx(s, float(right - kCornerRightIn), float(bottom - kCornerBottomIn), 1);
    }
}

void drawGuiFrame(CGfxEngine& gfx, const uint16_t* cells, int32_t width, int32_t height, int32_t x, int32_t y,
                  int32_t scale)
{
    if (!cells || width <= 0 || height <= 0 || scale < 1)
        return;
    // The cells on the screen.
    const int32_t firstColumn = std::max(0, (-x) / scale);
    // With y -50 and scale 16 the first row is 50 / 16 = 3, whose cells span -2 to 14 and so still
    // show; the three above are skipped.
    const int32_t firstRow = std::max(0, (-y) / scale);
    const int32_t lastColumn = std::min(width - 1, (gfx.screenWidth() - x) / scale);
    const int32_t lastRow = std::min(height - 1, (gfx.screenHeight() - y) / scale);
    // Also the way out for a grid wholly off the screen: x -400 with ten columns of 16 gives first
    // column 25 and last column 9.
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;
    const auto filled = [&](int32_t column, int32_t row) {
        // The bounds are tested before the index is formed, so a neighbour outside the grid reads
        // as empty and the outer cells get their edges.
        return column >= 0 && row >= 0 && column < width && row < height &&
               cells[size_t(row) * size_t(width) + size_t(column)] != 0;
    };
    PUREGFX* edges[4] = {piece(kEdgeTop), piece(kEdgeRight), piece(kEdgeBottom), piece(kEdgeLeft)};
    PUREGFX* corners[4] = {piece(kCornerTopLeft), piece(kCornerTopRight), piece(kCornerBottomRight),
                           piece(kCornerBottomLeft)};
    // An edge a quarter of a cell thick (at least a pixel), a corner a quarter of a cell square.
    const int32_t band = std::max(1, scale / 4);
    gfx.setBlendFx(kFrameBlend);
    gfx.setColor(0xFFFFFFFFu);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            if (!filled(column, row))
                continue;
            const int32_t left = x + column * scale;
            const int32_t top = y + row * scale;
            const int32_t right = left + scale;
            const int32_t bottom = top + scale;
            const bool open[4] = {!filled(column, row - 1), !filled(column + 1, row), !filled(column, row + 1),
                                  !filled(column - 1, row)};
            // At scale 16 the band is 4 and this edge covers 16 x 4 pixels; at scale 3 the quarter
            // would be 0 and is held at 1.
            if (open[0])
                drawStretched(gfx, edges[0], left, top, scale, band);
            if (open[1])
                drawStretched(gfx, edges[1], right - band, top, band, scale);
            if (open[2])
                drawStretched(gfx, edges[2], left, bottom - band, scale, band);
            if (open[3])
                drawStretched(gfx, edges[3], left, top, band, scale);
            // Corners come after the cell's edges and cover the square where the two bands
            // overlap.
            if (open[0] && open[3])
                drawStretched(gfx, corners[0], left, top, band, band);
            if (open[0] && open[1])
                drawStretched(gfx, corners[1], right - band, top, band, band);
            if (open[2] && open[1])
                drawStretched(gfx, corners[2], right - band, bottom - band, band, band);
            if (open[2] && open[3])
                drawStretched(gfx, corners[3], left, bottom - band, band, band);
        }
    }
}

void forgetGuiFrameSprites()
{
    CResString& list = frameList();
    // It leaves its owner before the reset. The static object itself lives on for the next piece()
    // call.
    if (list.owner())
        list.owner()->remove(&list);
    list.reset();
}

}  // namespace zq
