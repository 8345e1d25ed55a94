#pragma once
// CMinTileLayer: one layer of the map, a 16-bit min-tile number (0xFFFF = empty) and an 8-bit
// effect code per 32-pixel cell. A layer that was never created ignores every cell operation.

#include <cstdint>

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

class CMinTileLayer {
public:
    CMinTileLayer() = default;
    CMinTileLayer(const CMinTileLayer&) = delete;
    CMinTileLayer& operator=(const CMinTileLayer&) = delete;
    virtual ~CMinTileLayer() = default;

    void create(int32_t w, int32_t h);
    // Keeps the cells both sizes share; new cells are empty. Nothing on a layer never created.
    void resize(int32_t w, int32_t h);
    void clear();
    void setCell(int32_t x, int32_t y, uint16_t tileNumber, uint8_t effect);
    void recount();

    bool exists() const { return tiles.hasCells(); }
    // 0xFFFF / 0 outside the layer.
    uint16_t tileAt(int32_t x, int32_t y);
    uint8_t effectAt(int32_t x, int32_t y);

    CMemRectBuffer tiles;
    CMemRectBuffer effects;
    int32_t used = 0;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace zq
