#pragma once
// IGfxLevelSource: what the map drawing reads of the running level's ground: its min-tile layers,
// the height word of each 32-pixel cell and the min-tile records of tile numbers. The game installs
// one over its level data before each in-game frame; tests give their own.

#include <cstdint>

namespace zq {

struct _MINTILE;

// Height word bit: the cell has nothing to draw over objects.
inline constexpr uint16_t kHeightWordNoUpperTiles = 0x8000;

// The layer range of one min-tile cell, each -1 when there is none.
struct GfxCellLayers {
    int16_t end = -1;       // one above the top layer that has a tile
    int16_t covering = -1;  // the highest layer whose tile covers (flag 0x8000, effect 0)
};

class IGfxLevelSource {
public:
    virtual ~IGfxLevelSource() = default;

    // Number of layers of the level.
    virtual int32_t layerCount() = 0;
    // The tile number of a layer at a min-tile cell (0xFFFF for none) and its effect code.
    virtual uint16_t tile(int32_t layer, int32_t column, int32_t row, uint16_t* effect) = 0;
    // Number of consecutive layers from the first that hold a tile at the cell.
    virtual int32_t layerCountAt(int32_t column, int32_t row) = 0;
    // The top layer whose tile covers, 0 when none.
    virtual int32_t topBlockingLayer(int32_t column, int32_t row) = 0;
    virtual GfxCellLayers cellLayers(int32_t column, int32_t row) = 0;
    // Bit 15: no upper tiles; low byte: the signed height.
    virtual uint16_t heightWord(int32_t column, int32_t row) = 0;
    // The min-tile record of a level-wide tile number, null when it names none.
    virtual _MINTILE* minTile(uint16_t number) = 0;
};

}  // namespace zq
