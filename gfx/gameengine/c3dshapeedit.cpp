// Editing map shapes: selecting, moving, turning, scaling, colouring and pulling CVs, growing and
// shrinking a patch's grid by rows and columns, and the overlays that show the CVs while editing.
#include "gfx/gameengine/c3dshape.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gfx/gameengine/gfxenginebrimel.h"

namespace zq {

namespace {

// The strongest pull, reached by a CV right at the magnet's centre; it fades to nothing at the
// radius.
constexpr float kMagnetShare = 0.75f;
constexpr float kPickDistance = 5.0f;
// The count of rows or columns must stay below this, so that the number of CVs along a side, one
// more than the count, still fits 16 bits.
constexpr int32_t kMaxGridCount = 32767;
constexpr int32_t kTile = 32;
// Slightly smaller than kTile, so that the marks of neighbouring tiles stay apart and can be
// counted.
constexpr int32_t kTileMark = 30;
constexpr uint32_t kTileColour = 0xFF200000;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kSelectedColour = 0xFFFF0000;
constexpr uint32_t kHighlightColour = 0xFFFFFFFF;
constexpr uint32_t kGridColour = 0xFF202020;
constexpr int16_t kEffectBright = 110;
constexpr int16_t kEffectPlain = 111;
constexpr int16_t kEffectFrame = 112;

// Changes the selection bit alone and keeps the other bits of sFlags.
void select(C3DShapeCV& cv, bool on)
{
    cv.sFlags = int16_t(on ? cv.sFlags | C3DShapeCV::kSelected : cv.sFlags & ~C3DShapeCV::kSelected);
}

bool selected(const C3DShapeCV& cv)
{
    return cv.sFlags & C3DShapeCV::kSelected;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection and CV edits

void C3DShape::selectAll(bool on)
{
    for (C3DShapeCV& cv : vecCV)
        select(cv, on);
    editDone();
}

// The rectangle is in map units with all four edges included, while CVs are stored relative to the
// origin, so sX and sY are added first. CVs outside keep their state, which lets several calls
// build up one selection; if left exceeds right, nothing matches.
void C3DShape::selectRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool on)
{
    for (C3DShapeCV& cv : vecCV) {
        const float x = cv.fX + float(sX), y = cv.fY + float(sY);
        if (x >= float(left) && x <= float(right) && y >= float(top) && y <= float(bottom))
            select(cv, on);
    }
    editDone();
}

void C3DShape::selectRadius(float x, float y, float radius, bool on)
{
    for (C3DShapeCV& cv : vecCV) {
        if (std::hypot(cv.fX + float(sX) - x, cv.fY + float(sY) - y) <= radius)
            select(cv, on);
    }
    editDone();
}

// Compares the whole 32-bit value, so colours that differ only in their top byte do not match.
void C3DShape::selectColour(int32_t colour, bool on)
{
    for (C3DShapeCV& cv : vecCV) {
        if (cv.lColor == colour)
            select(cv, on);
    }
    editDone();
}

void C3DShape::invertSelection()
{
    for (C3DShapeCV& cv : vecCV)
        select(cv, !selected(cv));
    editDone();
}

void C3DShape::setSelectedColour(int32_t colour)
{
    for (C3DShapeCV& cv : vecCV) {
        if (selected(cv))
            cv.lColor = colour;
    }
    editDone();
}

int32_t C3DShape::selectedColour() const
{
    // The first in vecCV order, which need not be the one selected first.
    const auto it = std::find_if(vecCV.begin(), vecCV.end(), selected);
    return it == vecCV.end() ? -1 : it->lColor;
}

// The offset is the same in map units and relative to the origin, so sX and sY play no part. The
// origin stays put even when all CVs move.
void C3DShape::moveCVs(float dx, float dy, bool selectedOnly)
{
    for (C3DShapeCV& cv : vecCV) {
        if (selectedOnly && !selected(cv))
            continue;
        cv.fX += dx;
        cv.fY += dy;
    }
    editDone();
}

void C3DShape::rotateSelected(float x, float y, int32_t degrees)
{
    transformSelected(x, y, [degrees](const MeshPoint3D& centre, MeshPoint3D& p) { rotatePoint2D(degrees, &centre, p); });
}

void C3DShape::scaleSelected(float x, float y, float factor)
{
    transformSelected(x, y, [factor](const MeshPoint3D& centre, MeshPoint3D& p) { scalePoint(p, &centre, factor); });
}

// Brings the centre into the CVs' own coordinates instead of converting each CV to map units and
// back. With sX = 100 and a centre at x = 130, the CVs turn or scale about 30. Only fX and fY are
// written back; fZ is neither passed on nor changed.
template <class Transform>
void C3DShape::transformSelected(float x, float y, Transform transform)
{
    const MeshPoint3D centre{x - float(sX), y - float(sY), 0};
    for (C3DShapeCV& cv : vecCV) {
        if (!selected(cv))
            continue;
        MeshPoint3D p{cv.fX, cv.fY, 0};
        transform(centre, p);
        cv.fX = p.x;
        cv.fY = p.y;
    }
    editDone();
}

void C3DShape::magnet(float x, float y, float radius, float dx, float dy)
{
    // Keeps zero out of the division below; written as a negation, it turns away NaN too.
    if (!(radius > 0))
        return;
    for (C3DShapeCV& cv : vecCV) {
        if (!selected(cv))
            continue;
        const float distance = std::hypot(cv.fX + float(sX) - x, cv.fY + float(sY) - y);
        if (distance >= radius)
            continue;
        // Falls off linearly: with radius 100 and distance 40 the share is 0.6 x 0.75 = 0.45, so a
        // dx of 10 moves the CV by 4.5.
        const float share = (radius - distance) / radius * kMagnetShare;
        cv.fX += dx * share;
        cv.fY += dy * share;
    }
    editDone();
}

// Returns the lowest index in reach, not the nearest CV. Where CVs lie on top of each other, as
// after addSide, the one earlier in the grid is found.
int32_t C3DShape::findCV(float x, float y) const
{
    for (size_t i = 0; i < vecCV.size(); ++i) {
        if (std::hypot(vecCV[i].fX + float(sX) - x, vecCV[i].fY + float(sY) - y) <= kPickDistance)
            return int32_t(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Overlays

void C3DShape::drawWithTiles(CGfxEngineBrimel& engine, int32_t viewX, int32_t viewY, bool showOverlay,
                             bool highlight, bool showTiles)
{
    draw(engine, viewX, viewY);
    if (showOverlay)
        drawOverlay(engine, highlight, viewX, viewY);
    if (!showTiles)
        return;
    // Brings the tile list up to date before it is read, since an edit may have changed which
    // tiles are covered.
    refreshTiles();
    engine.setBlendFx(kEffectPlain);
    engine.setColor(kTileColour);
    for (const ShapeTile& tile : tiles) {
        // Tile 3 starts at map unit 96; in a view scrolled to 50 its mark runs from 46 to 76.
        const int32_t x = tile.x * kTile - viewX, y = tile.y * kTile - viewY;
        engine.drawRect(x, y, x + kTileMark, y + kTileMark);
    }
}

void C3DShape::drawCV(CGfxEngineBrimel& engine, size_t index, int32_t viewX, int32_t viewY)
{
    if (index >= vecCV.size())
        return;
    const int32_t x = cvScreenX(index, viewX), y = cvScreenY(index, viewY);
    engine.setLineWidth(1);
    engine.setBlendFx(kEffectFrame);
    engine.setColor(kGrey);
    // The grey frame goes first, centred on the CV; the second is shifted one pixel up and left
    // and drawn over it, so the selection colour stays visible.
    engine.drawFrame(x - 2, y - 2, x + 2, y + 2, 0);
    const bool on = selected(vecCV[index]);
    engine.setBlendFx(on ? kEffectBright : kEffectPlain);
    engine.setColor(on ? kSelectedColour : kGrey);
    engine.drawFrame(x - 3, y - 3, x + 1, y + 1, 0);
}

void C3DShapePatch::drawOverlay(CGfxEngineBrimel& engine, bool highlight, int32_t viewX, int32_t viewY)
{
    engine.setLineWidth(1);
    engine.setBlendFx(highlight ? kEffectBright : kEffectPlain);
    engine.setColor(highlight ? kHighlightColour : kGridColour);
    const size_t stride = size_t(sCols) + 1;
    for (size_t i = 0; i < vecCV.size(); ++i) {
        const int32_t x = cvScreenX(i, viewX), y = cvScreenY(i, viewY);
        // The last CV of a row gets no line to the next index, which would run back across the
        // grid to the following row. With sCols = 2 the stride is 3, so CV 2 is joined to CV 5
        // below it but not to CV 3.
        if ((i + 1) % stride != 0 && i + 1 < vecCV.size())
            engine.drawLine(x, y, cvScreenX(i + 1, viewX), cvScreenY(i + 1, viewY), 0);
        if (i + stride < vecCV.size())
            engine.drawLine(x, y, cvScreenX(i + stride, viewX), cvScreenY(i + stride, viewY), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Grid edits of a patch

bool C3DShapePatch::onSide(size_t index, Side side) const
{
    const size_t stride = size_t(sCols) + 1, row = index / stride, column = index % stride;
    switch (side) {
        case SIDE_FIRSTROW: return row == 0;
        case SIDE_LASTROW: return row == size_t(sRows);
        case SIDE_LASTCOLUMN: return column == size_t(sCols);
        case SIDE_FIRSTCOLUMN: return column == 0;
        default: return false;
    }
}

// CVs off the side are deselected. SIDE_NONE matches no CV and so clears the selection.
void C3DShapePatch::selectSide(Side side)
{
    for (size_t i = 0; i < vecCV.size(); ++i)
        select(vecCV[i], onSide(i, side));
    editDone();
}

C3DShapePatch::Side C3DShapePatch::selectedSide() const
{
    // Without this check an empty vecCV would pass as a fully selected side, since the loop below
    // only looks for a CV that contradicts it.
    if (vecCV.size() != (size_t(sCols) + 1) * (size_t(sRows) + 1))
        return SIDE_NONE;
    // The order decides when several sides qualify: with every CV selected the answer is
    // SIDE_FIRSTROW.
    for (const Side side : {SIDE_FIRSTROW, SIDE_LASTROW, SIDE_FIRSTCOLUMN, SIDE_LASTCOLUMN}) {
        bool all = true;
        for (size_t i = 0; i < vecCV.size() && all; ++i)
            all = !onSide(i, side) || selected(vecCV[i]);
        if (all)
            return side;
    }
    return SIDE_NONE;
}

// Builds the larger grid in a second vector, row by row, so the order onSide and the overlay rely
// on is kept. The new CVs lie exactly on those they copy, so the added strip has no extent until
// they are moved; being the only ones selected, they can be moved at once with moveCVs.
bool C3DShapePatch::addSide(Side side)
{
    const bool row = side == SIDE_FIRSTROW || side == SIDE_LASTROW;
    const bool column = side == SIDE_FIRSTCOLUMN || side == SIDE_LASTCOLUMN;
    if (vecCV.size() != (size_t(sCols) + 1) * (size_t(sRows) + 1) || (!row && !column))
        return false;
    if ((row ? sRows : sCols) + 1 >= kMaxGridCount)
        return false;
    const size_t stride = size_t(sCols) + 1, rows = size_t(sRows) + 1;
    std::vector<C3DShapeCV> grid;
    grid.reserve(row ? (rows + 1) * stride : rows * (stride + 1));
    auto copied = [](C3DShapeCV cv) {
        select(cv, true);
        return cv;
    };
    auto kept = [](C3DShapeCV cv) {
        select(cv, false);
        return cv;
    };
    for (size_t r = 0; r < rows; ++r) {
        // Points into vecCV, which therefore must not change until the loop is done.
        const C3DShapeCV* line = &vecCV[r * stride];
        if (row && side == SIDE_FIRSTROW && r == 0)
            std::transform(line, line + stride, std::back_inserter(grid), copied);
        // A new column adds one CV to each row: with 3 x 3 CVs, SIDE_LASTCOLUMN turns 0 1 2 into 0
        // 1 2 2 and the total into 12.
        if (side == SIDE_FIRSTCOLUMN)
            grid.push_back(copied(line[0]));
        std::transform(line, line + stride, std::back_inserter(grid), kept);
        if (side == SIDE_LASTCOLUMN)
            grid.push_back(copied(line[stride - 1]));
        if (row && side == SIDE_LASTROW && r + 1 == rows)
            std::transform(line, line + stride, std::back_inserter(grid), copied);
    }
    // The CVs and the count must change together, or the size check of the next grid edit fails.
    vecCV = std::move(grid);
    (row ? sRows : sCols) += 1;
    editDone();
    return true;
}

bool C3DShapePatch::removeSide(Side side)
{
    const bool row = side == SIDE_FIRSTROW || side == SIDE_LASTROW;
    const bool column = side == SIDE_FIRSTCOLUMN || side == SIDE_LASTCOLUMN;
    if (vecCV.size() != (size_t(sCols) + 1) * (size_t(sRows) + 1) || (!row && !column))
        return false;
    // At least two lines of CVs must remain in each direction, as one strip needs both its edges.
    if ((row ? sRows : sCols) <= 1)
        return false;
    std::vector<C3DShapeCV> grid;
    for (size_t i = 0; i < vecCV.size(); ++i) {
        // Runs while sCols and sRows still describe the old grid. With 3 x 3 CVs, SIDE_LASTCOLUMN
        // drops 2, 5 and 8; the others keep their order and selection.
        if (!onSide(i, side))
            grid.push_back(vecCV[i]);
    }
    vecCV = std::move(grid);
    (row ? sRows : sCols) -= 1;
    editDone();
    return true;
}

}  // namespace zq
