/*
 * Stands in for a real level with maps that a test fills by hand through addTile, setLayers and
 * setHeight. The layer queries all build on tile(), so its bounds and the layers limit hold for
 * them too. Cells never set read as having no tiles and a default height word, and each height
 * read is counted per cell.
 */
#pragma once
// A level ground for the map-drawing tests: min-tile layers per cell, height words and a table of
// min-tile records, with a count of the height words read.

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "gfx/engine/gfxlevelsource.h"
#include "gfx/engine/mintile.h"

namespace zq::test {

class FakeLevel : public IGfxLevelSource {
public:
    struct Layer {
        uint16_t tile = kNoMinTile;
        uint16_t effect = 0;
    };

    // A new min-tile record with its flags; its number is its index.
    uint16_t addTile(uint16_t flags)
    {
        tiles.emplace_back();
        tiles.back().usFlags = flags;
        return uint16_t(tiles.size() - 1);
    }
    void setLayers(int32_t column, int32_t row, std::vector<Layer> layers) { cells[{column, row}] = std::move(layers); }
    void setHeight(int32_t column, int32_t row, uint16_t word) { heights[{column, row}] = word; }

    int32_t layerCount() override { return layers; }
    // The effect is cleared first, so a caller gets 0 and not a stale value when there is no tile.
    uint16_t tile(int32_t layer, int32_t column, int32_t row, uint16_t* effect) override
    {
        const auto it = cells.find({column, row});
        if (effect)
            *effect = 0;
        if (it == cells.end() || layer < 0 || layer >= int32_t(it->second.size()) || layer >= layers)
            return kNoMinTile;
        if (effect)
            *effect = it->second[size_t(layer)].effect;
        return it->second[size_t(layer)].tile;
    }
    int32_t layerCountAt(int32_t column, int32_t row) override
    {
        int32_t n = 0;
        // Stops at the first missing tile, so a gap hides the layers above it.
        while (n < layers && tile(n, column, row, nullptr) != kNoMinTile)
            ++n;
        return n;
    }
    int32_t topBlockingLayer(int32_t column, int32_t row) override
    {
        const int16_t covering = cellLayers(column, row).covering;
        // Answers 0 both for a covering bottom layer and for none; cellLayers() tells them apart.
        return covering < 0 ? 0 : covering;
    }
    GfxCellLayers cellLayers(int32_t column, int32_t row) override
    {
        GfxCellLayers info;
        const int32_t n = layerCountAt(column, row);
        if (n > 0)
            info.end = int16_t(n);
        // Searches from the top down for an opaque tile without an effect. With opaque tiles on
        // layers 0 and 2, and an effect on 2, layer 0 is covering.
        for (int32_t i = n - 1; i >= 0 && info.covering < 0; --i) {
            uint16_t effect = 0;
            const _MINTILE* record = minTile(tile(i, column, row, &effect));
            if (record && (record->usFlags & MINTILE_OPAQUE) && effect == 0)
                info.covering = int16_t(i);
        }
        return info;
    }
    uint16_t heightWord(int32_t column, int32_t row) override
    {
        // Counted before the lookup, so reads of cells without a height count too.
        ++heightReads[{column, row}];
        const auto it = heights.find({column, row});
        return it == heights.end() ? kHeightWordNoUpperTiles : it->second;
    }
    _MINTILE* minTile(uint16_t number) override { return number < tiles.size() ? &tiles[number] : nullptr; }

    int32_t layers = 8;
    // Pointers from minTile() stay valid when addTile() appends, which a vector would not ensure.
    std::deque<_MINTILE> tiles;  // stable addresses
    std::map<std::pair<int32_t, int32_t>, std::vector<Layer>> cells;
    std::map<std::pair<int32_t, int32_t>, uint16_t> heights;
    std::map<std::pair<int32_t, int32_t>, int32_t> heightReads;
};

}  // namespace zq::test
