// CLevelDrawSource: the level's ground read by the map drawing.
#include "map/level/leveldrawsource.h"

#include "gfx/engine/mintile.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"

namespace zq {

int32_t CLevelDrawSource::layerCount()
{
    return m_level.layerCount();
}

uint16_t CLevelDrawSource::tile(int32_t layer, int32_t column, int32_t row, uint16_t* effect)
{
    // getTile reports the effect as a single byte while this interface hands out a 16-bit word, so
    // the value goes through a local and is widened; effect may be null.
    uint8_t code = 0;
    const uint16_t number = m_level.getTile(layer, column, row, &code);
    if (effect)
        *effect = code;
    return number;
}

int32_t CLevelDrawSource::layerCountAt(int32_t column, int32_t row)
{
    return m_level.getLayerCountAt(column, row);
}

int32_t CLevelDrawSource::topBlockingLayer(int32_t column, int32_t row)
{
    return m_level.getTopBlockingLayer(column, row);
}

GfxCellLayers CLevelDrawSource::cellLayers(int32_t column, int32_t row)
{
    const CellLayerInfo info = m_level.getCellLayerInfo(column, row);
    // Passes on two of the three layer numbers; the floor layer is dropped here.
    return GfxCellLayers{info.occupied, info.blocking};
}

uint16_t CLevelDrawSource::heightWord(int32_t column, int32_t row)
{
    return m_level.codeAt(column, row);
}

_MINTILE* CLevelDrawSource::minTile(uint16_t number)
{
    // The no-tile number is turned into null before the map's lookup is reached, so callers must
    // test the result.
    return number == kNoMinTile ? nullptr : m_level.levelMap().getTileByNumber(number);
}

}  // namespace zq
