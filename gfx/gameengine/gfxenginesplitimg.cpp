// Large split images of the game's engine, drawn once or tiled over the viewport with their
// corner colours spread over the pieces.
#include "gfx/gameengine/gfxenginebrimel.h"

#include <cmath>

#include "gfx/sprites/puregfxsplitimg.h"
#include "zqgen_lib/colour/argb.h"

namespace zq {

namespace {

// Draws an image made of square pieces, either once or repeated across the viewport.
// drawSplitImgBlended picks the pieces and their positions, wrapping column and row numbers into
// the image when tiling, and drawSplitPiece draws each one. When the engine's four corner colours
// differ, splitPieceCorners works out the part of the gradient that belongs to the piece.
int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

}  // namespace

void splitPieceCorners(const uint32_t corners[4], int32_t column, int32_t row, int32_t columns, int32_t rows,
                       uint32_t out[4])
{
    // Neighbouring pieces compute their shared edge from the same fraction, so the gradient has no
    // step between them: with 4 columns, column 1 spans 0.25 to 0.5 and column 2 starts at 0.5.
    // The corners are ordered top left, top right, bottom left, bottom right.
    const float s0 = float(column) / float(columns), s1 = float(column + 1) / float(columns);
    const float t0 = float(row) / float(rows), t1 = float(row + 1) / float(rows);
    const float s[4] = {s0, s1, s0, s1};
    const float t[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i)
        out[i] = blendARGBBilinear(corners[0], corners[1], corners[2], corners[3], s[i], t[i]);
}

bool CGfxEngineBrimel::drawSplitImgBlended(CPureGfxSplitImg* image, int32_t x, int32_t y, bool tiled)
{
    if (!image)
        return false;
    if (isRecording()) {
        for (size_t i = 0; i < image->size(); ++i) {
            // One piece that cannot be cached ends the call before anything is recorded.
            if (PUREGFX* piece = image->getAt(i); piece && !cacheNow(piece))
                return false;
        }
        CGfxPipeCmd* cmd = recordRect(GFXOP_DRAWSPLITIMGBLENDED, x - viewX(), y - viewY(), 0, 0);
        cmd->pParamB = CGfxPipeCmd::fromPtr(image);
        cmd->lParamA = tiled ? 1 : 0;
        return true;
    }
    const int32_t p = image->sPieceSize;
    if (p <= 0 || image->sCols <= 0 || image->sRows <= 0)
        return false;
    if (!tiled) {
        for (int32_t row = 0; row < image->sRows; ++row) {
            for (int32_t col = 0; col < image->sCols; ++col)
                drawSplitPiece(*image, col, row, float(x + col * p), float(y + row * p));
        }
        return true;
    }
    const float w = float(p) * scaleX(), h = float(p) * scaleY();
    // Written as a negated test so that NaN is refused along with zero and negative sizes, before
    // the divisions below.
    if (!(w > 0) || !(h > 0))
        return false;
    // The conversion cuts towards zero, so one extra piece on each side keeps the view covered.
    // With w 64, x 100 and the view at 0, -2.56 becomes -2, and that piece starts at -28.
    const auto c0 = int32_t(float(viewX() - x) / w - 1), c1 = int32_t(float(viewX() + viewWidth() - x) / w + 1);
    const auto r0 = int32_t(float(viewY() - y) / h - 1), r1 = int32_t(float(viewY() + viewHeight() - y) / h + 1);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t col = c0; col <= c1; ++col)
            drawSplitPiece(*image, wrap(col, image->sCols), wrap(row, image->sRows), float(x) + float(col) * w,
                           float(y) + float(row) * h);
    }
    return true;
}

void CGfxEngineBrimel::drawSplitPiece(CPureGfxSplitImg& image, int32_t column, int32_t row, float x, float y)
{
    PUREGFX* piece = image.getAt(size_t(row) * size_t(image.sCols) + size_t(column));
    if (!piece)
        return;
    const uint32_t corners[4] = {m_colors[0], m_colors[1], m_colors[2], m_colors[3]};
    // Four equal corners need no gradient, so the piece is drawn with the colours already set.
    const bool blended = (m_flags & GFXF_COLORS4) &&
                         !(corners[0] == corners[1] && corners[0] == corners[2] && corners[0] == corners[3]);
    if (!blended) {
        drawPureGfx(piece, x, y, 0);
        return;
    }
    uint32_t own[4];
    splitPieceCorners(corners, column, row, image.sCols, image.sRows, own);
    setColors4(own[0], own[1], own[2], own[3]);
    drawPureGfx(piece, x, y, 0);
    // The next piece reads its corners from m_colors again, so the whole image's colours must be
    // back before returning.
    setColors4(corners[0], corners[1], corners[2], corners[3]);
}

}  // namespace zq
