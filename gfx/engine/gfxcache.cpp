// Texture caches: row packing of sprites, the min-tile grid, quads and the upload of a cache.
#include "gfx/engine/gfxcache.h"

#include <algorithm>
#include <cstring>

#include "gfx/engine/gfxengine.h"
#include "gfx/engine/mintile.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxstream.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Counts placements across all sprite caches. It is raised before use, so the first slot gets 1,
// and a slot that is filled again carries a different number.
uint32_t s_serial = 0;
// While this is null, failed assertions go to the debug log.
GfxAssertionHandler s_assertionHandler = nullptr;

// For values of 0 and above: 5 to 8 give 8.
int32_t roundUp4(int32_t value)
{
    return (value + 3) & ~3;
}

}  // namespace

// Passing null brings back the logging.
void setGfxAssertionHandler(GfxAssertionHandler handler)
{
    s_assertionHandler = handler;
}

// Returns to the caller in the logging case, so callers must still handle the failure themselves.
void gfxAssertionFailed(const char* function, const char* file, int32_t line)
{
    if (s_assertionHandler) {
        s_assertionHandler(function, file, line);
        return;
    }
    dbgLog("[E] assertion failed: %s (%s, line %d)\n", function, file, line);
}

// The result of -1 marks a kind without a texture format, and the cache constructor then creates
// no texture.
int32_t gfxCacheTextureFormat(int16_t kind)
{
    switch (kind) {
    case GFXCACHE_NORMAL:
    case GFXCACHE_A1555: return GAPI_FMT_A1R5G5B5;
    case GFXCACHE_A4444: return GAPI_FMT_A4R4G4B4;
    case GFXCACHE_A8888: return GAPI_FMT_A8R8G8B8;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// CGfxCache

CGfxCache::CGfxCache(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height, int16_t capacity)
    : m_engine(engine), m_width(width), m_height(height), m_capacity(capacity), m_kind(kind)
{
    const int32_t format = gfxCacheTextureFormat(kind);
    if (format >= 0)
        m_engine.api().texture_create(&m_texture, 0, width, height, format);
}

CGfxCache::~CGfxCache()
{
    // The handle is tested because a cache of an unknown kind never created a texture.
    if (m_texture.hTexture)
        m_engine.api().texture_release(&m_texture);
}

// Marks the texture as out of date rather than guarding against threads. The derived unlock()
// writes the pixels and clears the mark; false means it was already set.
bool CGfxCache::lock()
{
    if (m_changed)
        return false;
    m_changed = true;
    return true;
}

void CGfxCache::addUsage(uint32_t amount)
{
    // Compares with the room left before adding, so the sum cannot wrap: from 0xFFFFFFF0, adding
    // 0x20 gives 0xFFFFFFFF.
    m_usage = amount > 0xFFFFFFFFu - m_usage ? 0xFFFFFFFFu : m_usage + amount;
}

void CGfxCache::scaleUsage(float factor)
{
    // A double holds each 32-bit value exactly, and the range is checked before the cast, since
    // converting an out-of-range value to an integer is undefined.
    const double scaled = static_cast<double>(m_usage) * factor;
    m_usage = scaled <= 0 ? 0 : scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
}

// Forgets the layout only. The clear() methods must unlink their entries first, because they need
// m_count to find them.
void CGfxCache::resetPacking()
{
    m_touched.clear();
    m_count = 0;
    m_cursorX = m_rowTop = m_nextRowTop = 0;
    m_usage = kGfxCacheFreshUsage;
}

// Each non-null result must be followed by closeTexture(); after null there is nothing to close.
uint8_t* CGfxCache::openTexture()
{
    void* pixels = nullptr;
    if (m_engine.api().texture_open(&m_texture, &pixels) != 0)
        return nullptr;
    return static_cast<uint8_t*>(pixels);
}

void CGfxCache::closeTexture()
{
    m_engine.api().texture_close();
}

// The corner x, y is that of the packed area including its border, and inset skips the border.
// With a 256 wide texture, x = 0, w = 62 and inset = 1, u runs from 1/256 to 63/256 before the
// engine's increments.
void CGfxCache::buildQuad(VCRef& ref, int32_t x, int32_t y, int32_t w, int32_t h, int32_t inset)
{
    zqgapi& api = m_engine.api();
    const float W = m_width, H = m_height;
    const float u0 = static_cast<float>(x + inset) / W + m_engine.texIncrement(0);
    const float u1 = static_cast<float>(x + inset + w) / W + m_engine.texIncrement(1);
    const float v0 = static_cast<float>(y + inset) / H + m_engine.texIncrement(2);
    const float v1 = static_cast<float>(y + inset + h) / H + m_engine.texIncrement(3);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Corners run top left, top right, bottom left, bottom right, and uvs must use the same order.
    const float points[8] = {0, 0, fw, 0, 0, fh, fw, fh};
    const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    api.vcp_initRef(&ref, 0, 4);
    // On failure ref has been initialised, but its vertices are not written.
    if (api.vcp_lock(&ref) != 0)
        return;
    api.vc_addPoints2D(points, 4);
    api.vc_reset();
    api.vc_addUVs(uvs, 4);
    api.vc_reset();
    api.vc_addColors(white, 4);
    api.vcp_unlock();
}

// ---------------------------------------------------------------------------------------------
// CGfxCachePureGfx

CGfxCachePureGfx::CGfxCachePureGfx(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height)
    : CGfxCache(engine, kind, width, height, kCapacity)
{
}

CGfxCachePureGfx::~CGfxCachePureGfx()
{
    // Sprites outlive the cache, so their pointers to it must be cut here; the base destructor
    // then releases the texture.
    clear();
}

// sCacheSlot keeps its old value, which is why it may be trusted only after pCache has been
// compared.
void CGfxCachePureGfx::unlink(PUREGFX* sprite)
{
    sprite->lCacheTex = nullptr;
    sprite->pCache = nullptr;
}

void CGfxCachePureGfx::clear()
{
    for (int32_t n = 0; n < m_count; ++n) {
        // A sprite may have been placed in another cache since; its pointers then belong to that
        // cache and must stay.
        if (m_slotSprites[n] && m_slotSprites[n]->pCache == this)
            unlink(m_slotSprites[n]);
        m_slotSprites[n] = nullptr;
        m_slots[n].pSprite = nullptr;
    }
    resetPacking();
}

// Applies the same limits as place(), so a sprite accepted here is placed without clearing the
// others. A sprite as large as the texture is accepted only while the cache is empty.
bool CGfxCachePureGfx::hasRoom(const PUREGFX* sprite) const
{
    const int32_t w = sprite->sWidth, h = sprite->sHeight;
    if (m_count == 0 && w == m_width && h == m_height)
        return true;
    // Two more in each direction, for a border of one pixel on every side.
    const int32_t aw = w + 2, ah = h + 2;
    if (aw > m_width || ah > m_height || m_count >= m_capacity || m_rowTop + ah > m_height)
        return false;
    return m_cursorX + aw <= m_width || m_nextRowTop + ah <= m_height;
}

// Sprites go left to right in rows. When neither the current row nor a new one has space, the
// whole cache is cleared and packing starts again, so callers who want to keep the other sprites
// ask hasRoom() first. Null means the sprite can never fit.
GfxCacheSlot* CGfxCachePureGfx::place(PUREGFX* sprite)
{
    const int32_t w = sprite->sWidth, h = sprite->sHeight;
    const bool whole = w == m_width && h == m_height;
    const int32_t aw = w + 2, ah = h + 2;
    if (!whole && (aw > m_width || ah > m_height))
        return nullptr;
    int32_t x = 0, y = 0, inset = 1;
    if (whole) {
        // A sprite of the texture's size has no border, so it needs the texture for itself.
        clear();
        inset = 0;
        // The sprite fills the texture: nothing else may be packed over it.
        m_cursorX = m_width;
        m_rowTop = m_nextRowTop = m_height;
    } else {
        // The row must be judged before clear() may run; afterwards the cursor is back at 0 and
        // the sprite fits the first row.
        const bool fitsRow = m_cursorX + aw <= m_width;
        if (m_count >= m_capacity || m_rowTop + ah > m_height || (!fitsRow && m_nextRowTop + ah > m_height))
            clear();
        if (m_cursorX + aw > m_width) {
            m_cursorX = 0;
            m_rowTop = m_nextRowTop;
        }
        x = m_cursorX;
        y = m_rowTop;
        // The tallest sprite of a row sets the start of the next. A 29 x 13 sprite at (0, 0) needs
        // 31 x 15 with its border and moves the cursor to 32 and the next row to 16.
        m_nextRowTop = static_cast<int16_t>(std::max<int32_t>(m_nextRowTop, roundUp4(y + ah)));
        m_cursorX = static_cast<int16_t>(m_cursorX + roundUp4(aw));
    }
    const int16_t n = m_count;
    GfxCacheSlot& slot = m_slots[n];
    slot.pCacheTex = &m_texture;
    slot.pSprite = sprite;
    slot.lSerial = ++s_serial;
    m_slotSprites[n] = sprite;
    m_slotPos[n][0] = static_cast<int16_t>(x);
    m_slotPos[n][1] = static_cast<int16_t>(y);
    // Points into this cache's own slot array, so it holds only until the slot is cleared or the
    // cache is destroyed.
    sprite->lCacheTex = &slot;
    sprite->pCache = this;
    sprite->sCacheSlot = static_cast<uint16_t>(n);
    touch(static_cast<uint16_t>(n));
    // The pixels reach the texture only at the next unlock(); until then the quad refers to an
    // area not yet written.
    lock();
    buildQuad(slot.vcRef, x, y, w, h, inset);
    ++m_count;
    return &slot;
}

void CGfxCachePureGfx::rebuildQuad(const PUREGFX* sprite)
{
    const int32_t n = sprite->sCacheSlot;
    // Guards against a stale slot number: the sprite must name this cache, and the slot must still
    // hold this very sprite.
    if (sprite->pCache != this || n >= m_count || m_slotSprites[n] != sprite)
        return;
    // Has to repeat the choice made in place(), or the quad would be off by the border.
    const int32_t inset = sprite->sWidth == m_width && sprite->sHeight == m_height ? 0 : 1;
    buildQuad(m_slots[n].vcRef, m_slotPos[n][0], m_slotPos[n][1], sprite->sWidth, sprite->sHeight, inset);
}

// Fills rect as left, top, right, bottom with the same arithmetic as buildQuad. When the sprite is
// not held here, rect is left unwritten.
bool CGfxCachePureGfx::textureRect(const PUREGFX* sprite, float rect[4]) const
{
    const int32_t n = sprite->sCacheSlot;
    if (sprite->pCache != this || n >= m_count || m_slotSprites[n] != sprite)
        return false;
    const int32_t inset = sprite->sWidth == m_width && sprite->sHeight == m_height ? 0 : 1;
    const float W = m_width, H = m_height;
    rect[0] = static_cast<float>(m_slotPos[n][0] + inset) / W + m_engine.texIncrement(0);
    rect[1] = static_cast<float>(m_slotPos[n][1] + inset) / H + m_engine.texIncrement(2);
    rect[2] = static_cast<float>(m_slotPos[n][0] + inset + sprite->sWidth) / W + m_engine.texIncrement(1);
    rect[3] = static_cast<float>(m_slotPos[n][1] + inset + sprite->sHeight) / H + m_engine.texIncrement(3);
    return true;
}

// Searches by pointer instead of using sCacheSlot, so it also finds a sprite that has since moved
// to another cache. The slot stays counted and its area is not reused until the cache is cleared.
bool CGfxCachePureGfx::forget(const PUREGFX* sprite)
{
    for (int32_t n = 0; n < m_count; ++n) {
        if (m_slotSprites[n] != sprite)
            continue;
        if (sprite->pCache == this)
            unlink(m_slotSprites[n]);
        m_slotSprites[n] = nullptr;
        m_slots[n].pSprite = nullptr;
        return true;
    }
    return false;
}

bool CGfxCachePureGfx::collapse()
{
    std::vector<PUREGFX*> used;
    // The touched list may name a slot several times or one emptied by forget(), so duplicates and
    // empty slots are dropped while the order of first use is kept.
    for (uint16_t n : m_touched) {
        PUREGFX* sprite = n < m_count ? m_slotSprites[n] : nullptr;
        if (sprite && std::find(used.begin(), used.end(), sprite) == used.end())
            used.push_back(sprite);
    }
    // Must follow the collection, since clearing empties both the touched list and the slots.
    clear();
    for (PUREGFX* sprite : used)
        if (hasRoom(sprite))
            place(sprite);
    return true;
}

namespace {

// Copies the cells of a sprite into the texture at (x0, y0), clipped, skipping transparent cells.
void writeCells(uint8_t* texture, int32_t width, int32_t height, int32_t bytes, const PUREGFX* sprite, int32_t x0,
                int32_t y0)
{
    static const uint8_t kZero[4] = {};
    // Compressed data can be decoded here only for two-byte cells; a compressed four-byte sprite
    // writes nothing.
    const bool packed = (sprite->usFlags & PGA_COMPRESSED) != 0;
    auto put = [&](int32_t row, int32_t x, int32_t count, const uint8_t* cells) {
        const int32_t ty = y0 + row;
        if (ty < 0 || ty >= height)
            return;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t tx = x0 + x + i;
            const uint8_t* cell = cells + i * bytes;
            if (tx < 0 || tx >= width || std::memcmp(cell, kZero, static_cast<size_t>(bytes)) == 0)
                continue;
            std::memcpy(texture + (static_cast<size_t>(ty) * width + tx) * bytes, cell, static_cast<size_t>(bytes));
        }
    };
    if (packed) {
        if (bytes == 2)
            pureGfxStream_forEachRun(sprite, put);
        return;
    }
    // Limits the rows to those the data really holds, and the lower bound of 1 avoids dividing by
    // 0 for a sprite of width 0.
    const int32_t rows = std::min<int32_t>(sprite->sHeight, sprite->lSize / std::max(1, sprite->sWidth * bytes));
    for (int32_t row = 0; row < rows; ++row)
        put(row, 0, sprite->sWidth, sprite->pData + static_cast<size_t>(row) * sprite->sWidth * bytes);
}

// Fills the one-pixel frame around an area by repeating its outermost columns and rows.
void repeatEdges(uint8_t* texture, int32_t width, int32_t height, int32_t bytes, int32_t x0, int32_t y0, int32_t w,
                 int32_t h)
{
    auto cell = [&](int32_t x, int32_t y) { return texture + (static_cast<size_t>(y) * width + x) * bytes; };
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto copy = [&](int32_t tx, int32_t ty, int32_t sx, int32_t sy) {
        // A sprite that fills the texture has its border outside it, so such targets are skipped.
        if (inside(tx, ty) && inside(sx, sy))
            std::memcpy(cell(tx, ty), cell(sx, sy), static_cast<size_t>(bytes));
    };
    // Top and bottom come first without corners; the loop over y starts one row above and ends one
    // below, and its clamp fills the corners from the nearest corner pixel.
    for (int32_t x = x0; x < x0 + w; ++x) {
        copy(x, y0 - 1, x, y0);
        copy(x, y0 + h, x, y0 + h - 1);
    }
    for (int32_t y = y0 - 1; y <= y0 + h; ++y) {
        copy(x0 - 1, y, x0, std::clamp(y, y0, y0 + h - 1));
        copy(x0 + w, y, x0 + w - 1, std::clamp(y, y0, y0 + h - 1));
    }
}

}  // namespace

void CGfxCachePureGfx::writeSprite(uint8_t* pixels, int32_t n)
{
    const PUREGFX* sprite = m_slotSprites[n];
    const int32_t bytes = m_kind == GFXCACHE_A8888 ? 4 : 2;
    // Cells are copied without conversion, so a sprite of another pixel size is left out.
    if (!sprite || !sprite->pData || sprite->sBpp != bytes)
        return;
    const bool whole = m_count == 1 && sprite->sWidth == m_width;
    // The added 1 is the border that buildQuad skips with its inset; both must agree or the
    // picture shifts.
    const int32_t x = whole ? 0 : m_slotPos[n][0] + 1;
    const int32_t y = whole ? 0 : m_slotPos[n][1] + 1;
    writeCells(pixels, m_width, m_height, bytes, sprite, x, y);
    // Pieces get their edge pixels repeated into the border, so filtering at a seam blends with
    // the same colour.
    if (sprite->usFlags & PGA_PIECE)
        repeatEdges(pixels, m_width, m_height, bytes, x, y, sprite->sWidth, sprite->sHeight);
}

bool CGfxCachePureGfx::unlock()
{
    if (!m_changed)
        return false;
    if (uint8_t* pixels = openTexture()) {
        // Every slot is written again, not just the new ones; slots emptied by forget() are
        // skipped in writeSprite.
        for (int32_t n = 0; n < m_count; ++n)
            writeSprite(pixels, n);
        closeTexture();
    }
    m_changed = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// CGfxCacheMinTile

CGfxCacheMinTile::CGfxCacheMinTile(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height)
    : CGfxCache(engine, kind, width, height,
                static_cast<int16_t>((width / _MINTILE::kSize) * (height / _MINTILE::kSize))),
      m_slotTiles(static_cast<size_t>(std::max<int16_t>(m_capacity, 0)), nullptr)
{
}

CGfxCacheMinTile::~CGfxCacheMinTile()
{
    // Cuts the tiles' pointers to this cache before its texture is released by the base
    // destructor.
    clear();
}

void CGfxCacheMinTile::clear()
{
    for (int32_t n = 0; n < m_count; ++n) {
        _MINTILE* tile = m_slotTiles[static_cast<size_t>(n)];
        // Tiles now held by another cache keep their pointers.
        if (tile && tile->pCache == this) {
            tile->pCacheTex = nullptr;
            tile->pCache = nullptr;
        }
        m_slotTiles[static_cast<size_t>(n)] = nullptr;
    }
    resetPacking();
}

// The slot number alone gives the cell: with 8 columns, slot 10 is column 2 of row 1. Cells touch
// without a border, hence the inset of 0. The tile must already have its slot number from place().
void CGfxCacheMinTile::rebuildQuad(_MINTILE* tile)
{
    const int32_t columns = m_width / _MINTILE::kSize;
    const int32_t n = tile->sCacheSlot;
    buildQuad(tile->vcRef, n % columns * _MINTILE::kSize, n / columns * _MINTILE::kSize, _MINTILE::kSize,
              _MINTILE::kSize, 0);
}

void CGfxCacheMinTile::place(_MINTILE* tile)
{
    // A texture smaller than one tile has no cells, and the tile is then left unlinked.
    if (m_capacity <= 0)
        return;
    // A full grid is emptied as a whole, and the tile takes slot 0.
    if (m_count >= m_capacity)
        clear();
    const int16_t n = m_count;
    tile->pCacheTex = &m_texture;
    tile->pCache = this;
    tile->sCacheSlot = n;
    touch(static_cast<uint16_t>(n));
    m_slotTiles[static_cast<size_t>(n)] = tile;
    lock();
    rebuildQuad(tile);
    ++m_count;
}

bool CGfxCacheMinTile::forget(const _MINTILE* tile)
{
    for (int32_t n = 0; n < m_count; ++n) {
        // A reference, so that setting it to null below empties the entry in the vector itself.
        _MINTILE*& slot = m_slotTiles[static_cast<size_t>(n)];
        if (slot != tile)
            continue;
        if (slot->pCache == this) {
            slot->pCacheTex = nullptr;
            slot->pCache = nullptr;
        }
        slot = nullptr;
        return true;
    }
    return false;
}

// Not supported for the tile grid: the call is reported as a failed assertion, nothing moves and
// the result is false.
bool CGfxCacheMinTile::collapse()
{
    gfxAssertionFailed("CGfxCacheMinTile::collapse", "GfxCacheMinTile", 284);
    return false;
}

bool CGfxCacheMinTile::unlock()
{
    if (!m_changed)
        return false;
    if (uint8_t* pixels = openTexture()) {
        const int32_t columns = m_width / _MINTILE::kSize;
        // A plain min-tile has no transparent pixel: its pixels carry no alpha bit, the texture's
        // format does.
        const uint16_t opaque = m_kind == GFXCACHE_NORMAL ? 0x8000 : 0;
        for (int32_t n = 0; n < m_count; ++n) {
            const _MINTILE* tile = m_slotTiles[static_cast<size_t>(n)];
            if (!tile)
                continue;
            // Must match the cell arithmetic in rebuildQuad, or the quads would show other tiles.
            const int32_t x0 = n % columns * _MINTILE::kSize, y0 = n / columns * _MINTILE::kSize;
            for (int32_t row = 0; row < _MINTILE::kSize; ++row) {
                uint8_t* to = pixels + (static_cast<size_t>(y0 + row) * m_width + x0) * 2;
                for (int32_t x = 0; x < _MINTILE::kSize; ++x) {
                    const uint16_t v = uint16_t(tile->pixels[row * _MINTILE::kSize + x] | opaque);
                    // The low byte goes first, which gives the texture's little-endian words
                    // whatever the byte order of the machine.
                    to[x * 2] = static_cast<uint8_t>(v);
                    to[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
                }
            }
        }
        closeTexture();
    }
    m_changed = false;
    return true;
}

}  // namespace zq
