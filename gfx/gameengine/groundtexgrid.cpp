// CGroundTexGrid: composing the ground into the wrapping grid of 64-pixel render textures, and the
// groundTex_ functions over the game engine's grid.
#include "gfx/gameengine/groundtexgrid.h"

#include <algorithm>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/gfxlevelsource.h"
#include "gfx/engine/mintile.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/mapdisplay.h"

namespace zq {

namespace {

// Composes the ground into a table of 64-pixel textures that is addressed modulo its size, so a
// texture stays valid while its cell remains in view. scroll and the invalidate methods fill
// m_queue, cacheQueued prepares the tiles of the queued cells, renderQueued composes them and
// empties the queue, and draw puts the table on screen. m_marks has one entry per cell of the
// current window, counted from the origin's cell, and keeps a cell from being queued twice. Queue,
// marks and origin therefore have to change together.
constexpr int16_t kTexturePool = 1;
constexpr int32_t kMinTile = 32;
constexpr int32_t kNoiseValues = CGroundTexGrid::kCellSize * CGroundTexGrid::kCellSize;

int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

}  // namespace

size_t CGroundTexGrid::index(int32_t column, int32_t row) const
{
    // The slot depends on the cell alone, not on the origin: with 14 columns, column 14 uses slot
    // 0 and column -1 slot 13. Both grid dimensions must be above zero.
    return size_t(wrap(row, m_rows)) * size_t(m_columns) + size_t(wrap(column, m_columns));
}

bool CGroundTexGrid::contains(int32_t column, int32_t row) const
{
    // While the origin is unset, the window starts at cell -500, so cells around the map's start
    // are refused until the first scroll.
    const int32_t i = column - m_originX / kCellSize, j = row - m_originY / kCellSize;
    return i >= 0 && i < m_columns && j >= 0 && j < m_rows;
}

// Neither this method nor free touches the origin. After recreating a grid that was already
// scrolled, call reset so that the next scroll queues every cell.
int32_t CGroundTexGrid::create(int16_t width, int16_t height)
{
    free();
    // A partly scrolled screen touches up to two cells more than its width divided by 64: 800
    // pixels give 12 + 2 = 14 columns, and pixels 63 to 862 do reach cells 0 to 13.
    m_columns = int16_t(std::max<int32_t>(width, 0) / kCellSize + 2);
    m_rows = int16_t(std::max<int32_t>(height, 0) / kCellSize + 2);
    const size_t count = size_t(m_columns) * size_t(m_rows);
    m_textures.assign(count, TextureRef{});
    // These entries stay empty references; no texture is created for them here.
    m_debugTextures.assign(count, TextureRef{});
    const int32_t format = pickFormat();
    m_noise.seed(kNoiseSeed);
    for (TextureRef& texture : m_textures) {
        if (m_engine.api().texture_create(&texture, kTexturePool, kCellSize, kCellSize, format) == 0)
            fillNoise(texture);
    }
    m_marks.create8(m_columns, m_rows);
    m_marks.fillRect(0, 0, m_columns - 1, m_rows - 1, 0);
    m_queue.clear();
    // The returned list is dropped on purpose: the changes listed so far do not concern the new,
    // empty queue.
    mapDisplay().takeChangedCells();
    return 0;
}

int32_t CGroundTexGrid::pickFormat()
{
    zqgapi_common& api = m_engine.api();
    if (api.lColorDepth != 16)
        return GAPI_FMT_X8R8G8B8;
    // Each format is tried with the same pool and size the grid uses, and the probe is released
    // again before the format is chosen.
    for (const int32_t format : {GAPI_FMT_X1R5G5B5, GAPI_FMT_R5G6B5}) {
        TextureRef probe;
        if (api.texture_create(&probe, kTexturePool, kCellSize, kCellSize, format) == 0) {
            api.texture_release(&probe);
            return format;
        }
    }
    return GAPI_FMT_X8R8G8B8;
}

void CGroundTexGrid::fillNoise(TextureRef& texture)
{
    zqgapi_common& api = m_engine.api();
    void* pixels = nullptr;
    if (api.texture_open(&texture, &pixels) != 0 || !pixels)
        return;
    auto* values = static_cast<uint16_t*>(pixels);
    for (int32_t i = 0; i < kNoiseValues; ++i)
        values[i] = uint16_t(m_noise.next() % 0x7FFF);
    api.texture_close();
}

void CGroundTexGrid::free()
{
    for (auto* table : {&m_textures, &m_debugTextures}) {
        for (TextureRef& texture : *table)
            m_engine.api().texture_release(&texture);
        table->clear();
    }
    // With no columns or rows, contains refuses every cell and draw loops zero times, so neither
    // reaches the modulo in index.
    m_columns = m_rows = 0;
    m_marks.reset();
    m_queue.clear();
    mapDisplay().takeChangedCells();
}

void CGroundTexGrid::reset()
{
    // The queue is left alone here; the next scroll sees the unset origin and calls invalidateAll,
    // which empties it.
    m_originX = m_originY = kUnsetOrigin;
    if (!m_marks.hasCells())
        return;
    m_marks.resetClip();
    m_marks.fillRect(0, 0, m_columns - 1, m_rows - 1, 0);
}

void CGroundTexGrid::invalidateAll(int32_t x, int32_t y)
{
    // Marks and queue are cleared together, since a mark left behind would make invalidate refuse
    // a cell that is no longer queued.
    if (m_marks.hasCells())
        m_marks.fillRect(0, 0, m_columns - 1, m_rows - 1, 0);
    m_queue.clear();
    // Set before the loop, because invalidate checks each cell against the origin.
    m_originX = x;
    m_originY = y;
    for (int32_t i = 0; i < m_columns; ++i) {
        for (int32_t j = 0; j < m_rows; ++j)
            invalidate(x / kCellSize + i, y / kCellSize + j);
    }
}

void CGroundTexGrid::invalidate(int32_t column, int32_t row)
{
    if (!contains(column, row))
        return;
    const int32_t i = column - m_originX / kCellSize, j = row - m_originY / kCellSize;
    if (m_marks.get(i, j) != 0)
        return;
    m_marks.set(i, j, 1);
    m_queue.push_back(GroundCell{int16_t(column), int16_t(row)});
}

void CGroundTexGrid::invalidateChanged()
{
    // Two 32-pixel cells share one ground cell per axis: x 6 and x 7 both give column 3, and the
    // mark drops the repeat. Changes outside the window are let go, because a cell is queued
    // anyway when it scrolls into view.
    for (const MapDisplayCell& cell : mapDisplay().takeChangedCells())
        invalidate(cell.x * kMinTile / kCellSize, cell.y * kMinTile / kCellSize);
}

bool CGroundTexGrid::scroll(int32_t x, int32_t y)
{
    if (m_originX == kUnsetOrigin && m_originY == kUnsetOrigin) {
        invalidateAll(x, y);
        return true;
    }
    if (x == m_originX && y == m_originY)
        return false;
    const int32_t oldLeft = m_originX / kCellSize, oldTop = m_originY / kCellSize;
    const int32_t left = x / kCellSize, top = y / kCellSize;
    // The marks follow the grid's cells: a queued cell that stays keeps its mark.
    m_originX = x;
    m_originY = y;
    // Within the same cell only the drawing offset changes, so nothing needs composing.
    if (left == oldLeft && top == oldTop)
        return true;
    // Marks are relative to the origin's cell and go stale when it moves. The old queue is set
    // aside and passed through invalidate again, which drops cells that left the window and marks
    // the rest at their new places.
    std::vector<GroundCell> queued = std::move(m_queue);
    m_queue.clear();
    m_marks.fillRect(0, 0, m_columns - 1, m_rows - 1, 0);
    for (const GroundCell& cell : queued)
        invalidate(cell.column, cell.row);
    for (int32_t c = left; c < left + m_columns; ++c) {
        for (int32_t r = top; r < top + m_rows; ++r) {
            // Going from x 0 to 70 with 14 columns moves the left cell from 0 to 1, so only column
            // 14 is new; it takes over the slot that column 0 had.
            const bool inOld = c >= oldLeft && c < oldLeft + m_columns && r >= oldTop && r < oldTop + m_rows;
            if (!inOld)
                invalidate(c, r);
        }
    }
    return true;
}

// Reads the queue without emptying it, so it has to run before renderQueued.
void CGroundTexGrid::cacheQueued()
{
    for (const GroundCell& cell : m_queue)
        cacheCell(cell);
}

void CGroundTexGrid::cacheCell(const GroundCell& cell)
{
    IGfxLevelSource* level = m_engine.levelSource();
    if (!level)
        return;
    zqgapi_common& api = m_engine.api();
    const int32_t layers = std::min(level->layerCount(), kMaxLayers);
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            // A ground cell covers 2 x 2 min-tiles: cell (3, 5) holds columns 6 and 7 of rows 10
            // and 11.
            const int32_t column = 2 * cell.column + i, row = 2 * cell.row + j;
            for (int32_t n = 0; n < layers; ++n) {
                const uint16_t number = level->tile(n, column, row, nullptr);
                if (number == kNoMinTile)
                    break;
                _MINTILE* tile = level->minTile(number);
                // A cached tile may still lack a valid vertex reference, in which case its quad is
                // built again.
                if (tile && m_engine.cacheMinTile(tile) && !api.vcp_isRefValid(&tile->vcRef))
                    tile->pCache->rebuildQuad(tile);
            }
        }
    }
}

void CGroundTexGrid::renderQueued()
{
    for (const GroundCell& cell : m_queue) {
        if (!contains(cell.column, cell.row))
            continue;
        // Cleared before composing, so the cell can be queued again later even if its texture
        // cannot be opened.
        m_marks.set(cell.column - m_originX / kCellSize, cell.row - m_originY / kCellSize, 0);
        renderCell(cell);
    }
    m_queue.clear();
}

void CGroundTexGrid::renderCell(const GroundCell& cell)
{
    zqgapi_common& api = m_engine.api();
    TextureRef& target = m_textures[index(cell.column, cell.row)];
    if (api.renderTexture_open(&target) != 0)
        return;
    // The cell is drawn at once, like a replay: the screen's viewport does not clip it.
    const bool executing = m_engine.testAttr(GFXF_EXECUTING);
    m_engine.setAttr(GFXF_EXECUTING);
    m_engine.resetBlendFx();
    api.pipe_begin();
    api.pipe_setViewPort(0, 0, kCellSize, kCellSize);
    api.mtx_loadTranslation(0, 0, 0);
    // Maps the cell's pixels to the range -1 to 1 with y turned over: x 0 becomes -1 and x 64
    // becomes 1, while y 0 becomes 1 and y 64 becomes -1.
    api.mtx_scale(1.0f / kMinTile, -1.0f / kMinTile, 1);
    api.mtx_translate(-1, 1, 0);
    api.pipe_setProjectionMatrix();
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 2; ++j)
            renderMinTile(2 * cell.column + i, 2 * cell.row + j, kMinTile * i, kMinTile * j);
    }
    api.pipe_end();
    api.renderTexture_close();
    m_engine.resetBlendFx();
    if (!executing)
        m_engine.clearAttr(GFXF_EXECUTING);
    ++m_cellsComposed;
}

void CGroundTexGrid::renderMinTile(int32_t column, int32_t row, int32_t x, int32_t y)
{
    IGfxLevelSource* level = m_engine.levelSource();
    const GfxCellLayers range = level ? level->cellLayers(column, row) : GfxCellLayers{};
    // Also the way out without a level, as the code below uses the pointer untested; a default
    // GfxCellLayers must therefore keep end at 0 or less.
    if (range.end <= 0) {
        m_engine.setBlendFx(110);
        m_engine.setColor(kEmptyMinTileColour);
        m_engine.drawRect(x, y, x + kMinTile - 1, y + kMinTile - 1);
        return;
    }
    struct Gathered {
        uint16_t tile;
        uint16_t effect;
    };
    Gathered gathered[kMaxLayers];
    int32_t count = 0;
    const int32_t layers = std::min(level->layerCount(), kMaxLayers);
    while (count < layers) {
        uint16_t effect = 0;
        const uint16_t number = level->tile(count, column, row, &effect);
        if (number == kNoMinTile)
            break;
        if (m_minTileInfo && count >= kFirstInfoHiddenLayer)
            effect = kInfoHiddenEffect;
        gathered[count++] = Gathered{number, effect};
    }
    // Layers below the covering one are skipped and the rest drawn in rising order. With covering
    // 2, end 5 and 4 gathered layers, layers 2 and 3 are drawn.
    const int32_t end = std::min<int32_t>(range.end, count);
    for (int32_t n = std::max<int32_t>(range.covering, 0); n < end; ++n) {
        if (gathered[n].effect == kInfoHiddenEffect)
            continue;
        _MINTILE* tile = level->minTile(gathered[n].tile);
        if (!tile || (tile->usFlags & MINTILE_EMPTY))
            continue;
        m_engine.drawMinTileBlended(tile, x, y, int16_t(gathered[n].effect), 1.0f, false);
    }
}

void CGroundTexGrid::draw()
{
    m_engine.setColor(0xFFFFFFFF);
    m_engine.setBlendFx(7);
    const bool second = (m_engine.debugSwitch() & kDebugSecondTable) != 0;
    const std::vector<TextureRef>& table = second ? m_debugTextures : m_textures;
    const int32_t left = m_originX / kCellSize, top = m_originY / kCellSize;
    // The remainder shifts the whole grid: at origin 70 the first column is cell 1, drawn at -6,
    // so its pixel 6 meets the screen's edge.
    const int32_t dx = m_originX % kCellSize, dy = m_originY % kCellSize;
    for (int32_t i = 0; i < m_columns; ++i) {
        for (int32_t j = 0; j < m_rows; ++j)
            m_engine.drawRectTexture(&table[index(left + i, top + j)], kCellSize * i - dx, kCellSize * j - dy,
                                     kCellSize, kCellSize);
    }
}

int32_t groundTex_create(int16_t width, int16_t height) { return g_gfxEngine.groundGrid().create(width, height); }
void groundTex_free() { g_gfxEngine.groundGrid().free(); }
void groundTex_reset() { g_gfxEngine.groundGrid().reset(); }
void groundTex_invalidateAll(int32_t x, int32_t y) { g_gfxEngine.groundGrid().invalidateAll(x, y); }
void groundTex_invalidate(int32_t column, int32_t row) { g_gfxEngine.groundGrid().invalidate(column, row); }
void groundTex_invalidateChanged() { g_gfxEngine.groundGrid().invalidateChanged(); }
bool groundTex_scroll(int32_t x, int32_t y) { return g_gfxEngine.groundGrid().scroll(x, y); }
void groundTex_cacheQueued() { g_gfxEngine.groundGrid().cacheQueued(); }
void groundTex_renderQueued() { g_gfxEngine.groundGrid().renderQueued(); }
void groundTex_draw() { g_gfxEngine.groundGrid().draw(); }

}  // namespace zq
