#pragma once
// CGroundTexGrid: the map's ground pre-composed into 64 x 64 render textures, each a block of 2 x 2
// min-tiles with all their layers. The grid covers the screen plus a margin and wraps around, so a
// scroll composes only the cells that come into view; a cell whose tiles change is queued to be
// composed again. The game's engine owns one; the groundTex_ functions work on that one.

#include <cstdint>
#include <vector>

#include "zqgapi_lib/zqgapi.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/random/random.h"

namespace zq {

class CGfxEngine;

struct GroundCell {
    int16_t column = 0;
    int16_t row = 0;
    bool operator==(const GroundCell&) const = default;
};

class CGroundTexGrid {
public:
    static constexpr int32_t kCellSize = 64;
    static constexpr int32_t kUnsetOrigin = -32000;
    // At most this many layers of a min-tile are gathered.
    static constexpr int32_t kMaxLayers = 128;
    // While the min-tile information display is on, layers from this index on are not drawn.
    static constexpr int32_t kFirstInfoHiddenLayer = 21;
    static constexpr uint16_t kInfoHiddenEffect = 0xFFA0;
    // Engine debug switch bit that draws the second, textureless table.
    static constexpr uint16_t kDebugSecondTable = 0x1000;
    static constexpr uint32_t kEmptyMinTileColour = 0xFF808080;
    // The noise a new texture shows until it is first composed comes from its own generator.
    static constexpr uint32_t kNoiseSeed = 0x4D17;

    explicit CGroundTexGrid(CGfxEngine& engine) : m_engine(engine) {}
    CGroundTexGrid(const CGroundTexGrid&) = delete;
    CGroundTexGrid& operator=(const CGroundTexGrid&) = delete;
    ~CGroundTexGrid() { free(); }

    // A grid for a screen of width x height pixels: width / 64 + 2 columns, height / 64 + 2 rows.
    int32_t create(int16_t width, int16_t height);
    void free();
    // Unsets the origin and clears the marks: the next scroll composes every cell.
    void reset();
    // Queues every cell of the grid with its origin at (x, y).
    void invalidateAll(int32_t x, int32_t y);
    // Queues a cell of 64-pixel units that lies in the grid and is not queued yet.
    void invalidate(int32_t column, int32_t row);
    // Queues the cells of the min-tiles the map display lists as changed, and empties that list.
    void invalidateChanged();
    // Moves the origin to the view's scroll position and queues the cells that came into view;
    // false when the position did not change.
    bool scroll(int32_t x, int32_t y);
    // Puts every min-tile of the queued cells into the engine's caches.
    void cacheQueued();
    // Composes every queued cell that still lies in the grid; the queue is emptied.
    void renderQueued();
    // Draws the grid at its origin, one textured rectangle per cell.
    void draw();

    // The console's min-tile information display.
    void setMinTileInfo(bool on) { m_minTileInfo = on; }

    int16_t columns() const { return m_columns; }
    int16_t rows() const { return m_rows; }
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    const std::vector<GroundCell>& queue() const { return m_queue; }
    bool contains(int32_t column, int32_t row) const;
    // The main table's texture of a cell of 64-pixel units.
    const TextureRef& texture(int32_t column, int32_t row) const { return m_textures[index(column, row)]; }
    // Cells composed since the grid was created.
    int64_t cellsComposed() const { return m_cellsComposed; }

private:
    size_t index(int32_t column, int32_t row) const;
    int32_t pickFormat();
    void fillNoise(TextureRef& texture);
    void queueRect(int32_t left, int32_t top, int32_t oldLeft, int32_t oldTop, bool skipOld);
    void cacheCell(const GroundCell& cell);
    void renderCell(const GroundCell& cell);
    void renderMinTile(int32_t column, int32_t row, int32_t x, int32_t y);

    CGfxEngine& m_engine;
    int32_t m_originX = kUnsetOrigin;
    int32_t m_originY = kUnsetOrigin;
    int16_t m_columns = 0;
    int16_t m_rows = 0;
    std::vector<TextureRef> m_textures;
    std::vector<TextureRef> m_debugTextures;
    CMemRectBuffer m_marks;
    std::vector<GroundCell> m_queue;
    CRandom m_noise{kNoiseSeed};
    bool m_minTileInfo = false;
    int64_t m_cellsComposed = 0;
};

// The game engine's grid (see CGroundTexGrid for each).
int32_t groundTex_create(int16_t width, int16_t height);
void groundTex_free();
void groundTex_reset();
void groundTex_invalidateAll(int32_t x, int32_t y);
void groundTex_invalidate(int32_t column, int32_t row);
void groundTex_invalidateChanged();
bool groundTex_scroll(int32_t x, int32_t y);
void groundTex_cacheQueued();
void groundTex_renderQueued();
void groundTex_draw();

}  // namespace zq
