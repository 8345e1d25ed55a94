// The building grid's debug overlay.
#include "map/buildgrid/buildgriddebug.h"

#include <algorithm>
#include <string>

#include "gfx/engine/gfxengine.h"
#include "map/buildgrid/buildinggrid.h"

namespace zq {

namespace {

// Shows the building grid's contents over the map view in two stages. bgridDebugMarks turns the
// cells in view into screen points with their values, and bgridDrawDebug draws outlines and
// numbers from that one list. The reach of the larger outline also serves as the margin around the
// screen, so both stages agree on what is visible.
constexpr int32_t kCellReach = 3;
constexpr int32_t kHeldReach = 5;
constexpr int32_t kTextOffset = 5;
constexpr int16_t kOutlineBlend = 0x6F;
constexpr int16_t kTextBlend = 4;

}  // namespace

std::vector<BuildGridMark> bgridDebugMarks(CBuildingGrid& grid, int32_t viewX, int32_t viewY, int32_t width,
                                           int32_t height)
{
    std::vector<BuildGridMark> marks;
    CMemRectBuffer& cells = grid.cells();
    // Cell sizes of zero would be divided by below, so such a grid gives an empty list.
    if (grid.cellWidth <= 0 || grid.cellHeight <= 0 || !cells.hasCells())
        return marks;
    // The range is widened by the larger outline, as a point just off the screen can still show
    // part of its frame.
    const int32_t firstColumn = std::max(0, (viewX - kHeldReach) / grid.cellWidth);
    const int32_t firstRow = std::max(0, (viewY - kHeldReach) / grid.cellHeight);
    const int32_t lastColumn = std::min(cells.getWidth() - 1, (viewX + width + kHeldReach) / grid.cellWidth);
    const int32_t lastRow = std::min(cells.getHeight() - 1, (viewY + height + kHeldReach) / grid.cellHeight);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            const int32_t x = column * grid.cellWidth - viewX, y = row * grid.cellHeight - viewY;
            // Division can start the range a cell early: with viewX 100 and cells 32 wide, 95 / 32
            // gives column 2, whose x is 64 - 100 = -36, and it is dropped here.
            if (x < -kHeldReach || y < -kHeldReach || x > width + kHeldReach || y > height + kHeldReach)
                continue;
            marks.push_back({x, y, int16_t(cells.get(column, row))});
        }
    }
    return marks;
}

void bgridDrawDebug(CGfxEngine& gfx, const CFont* font, int32_t viewX, int32_t viewY)
{
    bgridDrawDebug(gfx, buildingGrid(), font, viewX, viewY);
}

void bgridDrawDebug(CGfxEngine& gfx, CBuildingGrid& grid, const CFont* font, int32_t viewX, int32_t viewY)
{
    const std::vector<BuildGridMark> marks = bgridDebugMarks(grid, viewX, viewY, gfx.screenWidth(), gfx.screenHeight());
    gfx.setBlendFx(kOutlineBlend);
    gfx.setColor(kBuildGridCellColor);
    for (const BuildGridMark& m : marks)
        gfx.drawFrame(m.x - kCellReach, m.y - kCellReach, m.x + kCellReach, m.y + kCellReach, 0);
    // A second pass puts the red frames over all the blue ones. The colour stays set, so the
    // numbers come out red too.
    gfx.setColor(kBuildGridHeldColor);
    for (const BuildGridMark& m : marks) {
        if (m.value != kBuildGridFree)
            gfx.drawFrame(m.x - kHeldReach, m.y - kHeldReach, m.x + kHeldReach, m.y + kHeldReach, 0);
    }
    // With no font given, the numbers use whatever font the engine has; a given one stays set
    // afterwards.
    if (font)
        gfx.setFont(font);
    gfx.setBlendFx(kTextBlend);
    for (const BuildGridMark& m : marks) {
        if (m.value != kBuildGridFree)
            gfx.drawText(std::to_string(m.value).c_str(), m.x + kTextOffset, m.y + kTextOffset);
    }
}

}  // namespace zq
