// The ground tint under a map point and the object's tint state.
#include "behaviour/drawing/groundtint.h"

#include "behaviour/drawing/colorscale.h"
#include "behaviour/events/events.h"
#include "gfx/engine/mintile.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"

namespace zq {

namespace {

constexpr float kTintCellScale = 0.03125f;  // map units to 32-unit cells

// Takes 16-unit cell coordinates, twice as fine as the tile cells. The current attribute grid has
// priority; the level's own attributes answer when there is none.
uint32_t attributeCell(CLevelData& level, int32_t column16, int32_t row16)
{
    CMemRectBuffer* grid = currentAttributeGrid();
    return grid ? grid->get(column16, row16) : level.attributeAt(column16, row16);
}

// The average colour scaled until its largest component is 255; black stays black.
uint32_t brightened(uint32_t colour)
{
    // The test also keeps the division from running on zero. For 0x204080 the largest part is 128,
    // the factor about 1.99, and the result 0x3F7FFF.
    const float largest = colorMaxComponent(colour);
    return largest > 0.0f ? colorScaleRGB(colour, 255.0f / largest) : colour;
}

void storeTint(_OBJECT& object, uint32_t tint)
{
    // The top byte is dropped first, so bit 31 of the second word is the one bit above the colour
    // that can be set.
    const uint32_t rgb = tint & 0x00FFFFFFu;
    object.lTint[0] = rgb;
    object.lTint[1] = rgb | 0x80000000u;
    object.lTint[2] = rgb;
}

}  // namespace

bool getGroundTint(int32_t x, int32_t y, uint32_t& tint)
{
    CLevelData* level = currentLevelData();
    if (!level)
        return false;
    // Map point 100 times 1/32 is 3.125, so it lies in column 3.
    const int32_t column = int32_t(float(x) * kTintCellScale), row = int32_t(float(y) * kTintCellScale);
    const uint16_t number = level->getTile(level->getTopBlockingLayer(column, row), column, row);
    if (number == kNoMinTile)
        return false;
    const _MINTILE* entry = level->levelMap().getTileByNumber(number);
    if (!entry || !(entry->attribs[1][1] & kMinTileTintBit))
        return false;
    // Doubling the tile cell gives the first of its two 16-unit columns and rows: column 3 reads
    // attribute column 6, wherever in the cell the point lies.
    if (attributeCell(*level, 2 * column, 2 * row) & kAttribNoTintBit)
        return false;
    const uint32_t colour = brightened(level->levelMap().averageColour(number));
    // The whole word is compared, so a black that carries alpha bits still counts as a tint.
    if (colour == 0)
        return false;
    tint = colour;
    return true;
}

bool do_obj_getGroundTint(const _OBJECT* object, uint32_t& tint)
{
    return object && getGroundTint(int32_t(objectMapX(*object)), int32_t(objectMapY(*object)), tint);
}

void do_obj_updateGroundTint(_OBJECT* object)
{
    if (!object)
        return;
    uint32_t tint = 0;
    // The attribute bit remembers the last result, so the events fire on a change and not on each
    // call.
    if (!do_obj_getGroundTint(object, tint)) {
        if (!(object->lObjAttribs4 & kAttr4GroundTint))
            return;
        object->lObjAttribs4 &= ~kAttr4GroundTint;
        do_event_fire(object, kEventGroundTintOff, false);
        return;
    }
    if (!(object->lObjAttribs4 & kAttr4GroundTint)) {
        object->lObjAttribs4 |= kAttr4GroundTint;
        do_event_fire(object, kEventGroundTintOn, false);
    }
    // Runs on each call with a tint, not just the first, so the words follow the object onto floor
    // of another colour.
    storeTint(*object, tint);
}

}  // namespace zq
