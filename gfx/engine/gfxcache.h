#pragma once
// Texture caches: large device textures that hold many sprites (CGfxCachePureGfx, packed in
// rows) or 32 x 32 min-tiles (CGfxCacheMinTile, on a grid), with the bookkeeping of which object
// sits where. Objects are placed while a frame is recorded; unlock uploads a changed cache with
// one texture_open/texture_close. The links kept in sprites and tiles point at the slot record,
// the cache and the slot number; none of them reaches a file.

#include <cstdint>
#include <vector>

#include "zqgapi_lib/zqgapi.h"

namespace zq {

class CGfxEngine;
struct PUREGFX;
struct _MINTILE;

// Cache kinds: 1 normal, 2 1555, 3 4444, 4 8888.
enum : int16_t {
    GFXCACHE_NORMAL = 1,
    GFXCACHE_A1555 = 2,
    GFXCACHE_A4444 = 3,
    GFXCACHE_A8888 = 4,
};

// The usage of a cleared cache.
inline constexpr uint32_t kGfxCacheFreshUsage = 0x10000000;

// The texture format of a cache kind; -1 for an unknown kind.
int32_t gfxCacheTextureFormat(int16_t kind);

class CGfxCache {
public:
    CGfxCache(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height, int16_t capacity);
    CGfxCache(const CGfxCache&) = delete;
    CGfxCache& operator=(const CGfxCache&) = delete;
    virtual ~CGfxCache();

    // Marks the cache as changed: false when it was marked already.
    virtual bool lock();
    // Uploads the contents when changed; false when it was not.
    virtual bool unlock() = 0;
    // Re-packs the cache.
    virtual bool collapse() = 0;
    virtual bool isLocked() const { return m_changed; }
    // Unlinks every object and empties the cache; the texture stays.
    virtual void clear() = 0;

    void touch(uint16_t slot) { m_touched.push_back(slot); }
    void clearTouched() { m_touched.clear(); }
    const std::vector<uint16_t>& touched() const { return m_touched; }
    void addUsage(uint32_t amount);
    void scaleUsage(float factor);

    int16_t width() const { return m_width; }
    int16_t height() const { return m_height; }
    int16_t count() const { return m_count; }
    int16_t capacity() const { return m_capacity; }
    int16_t kind() const { return m_kind; }
    uint32_t usage() const { return m_usage; }
    void setUsage(uint32_t usage) { m_usage = usage; }
    const TextureRef& texture() const { return m_texture; }

protected:
    void resetPacking();
    // Opens the texture for writing; null when that failed.
    uint8_t* openTexture();
    void closeTexture();
    // Four vertices of a w x h quad with the texture rectangle (x, y)-(x + w, y + h).
    void buildQuad(VCRef& ref, int32_t x, int32_t y, int32_t w, int32_t h, int32_t inset);

    CGfxEngine& m_engine;
    int16_t m_width;
    int16_t m_height;
    int16_t m_cursorX = 0;
    int16_t m_rowTop = 0;
    int16_t m_nextRowTop = 0;
    int16_t m_count = 0;
    int16_t m_capacity;
    bool m_changed = false;
    uint32_t m_usage = kGfxCacheFreshUsage;
    TextureRef m_texture;
    int16_t m_kind;
    std::vector<uint16_t> m_touched;
};

// The slot record of a cached sprite: the cache texture, the sprite's quad, the sprite and the
// serial number of its placement.
struct GfxCacheSlot {
    const TextureRef* pCacheTex = nullptr;
    VCRef vcRef;
    PUREGFX* pSprite = nullptr;
    uint32_t lSerial = 0;
};

class CGfxCachePureGfx : public CGfxCache {
public:
    static constexpr int16_t kCapacity = 128;

    CGfxCachePureGfx(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height);
    ~CGfxCachePureGfx() override;

    bool unlock() override;
    bool collapse() override;
    void clear() override;

    bool hasRoom(const PUREGFX* sprite) const;
    // Places the sprite (room must have been checked) and gives its slot record.
    GfxCacheSlot* place(PUREGFX* sprite);
    // Removes the sprite from the slot table; false when it is not here.
    bool forget(const PUREGFX* sprite);
    // Builds the sprite's quad again from its slot (after the device discarded its vertices).
    void rebuildQuad(const PUREGFX* sprite);
    // The sprite's rectangle in texture coordinates (left, top, right, bottom) as its quad has it;
    // false when the sprite is not in this cache.
    bool textureRect(const PUREGFX* sprite, float rect[4]) const;
    const GfxCacheSlot& slot(int32_t n) const { return m_slots[n]; }
    int16_t slotX(int32_t n) const { return m_slotPos[n][0]; }
    int16_t slotY(int32_t n) const { return m_slotPos[n][1]; }

private:
    void unlink(PUREGFX* sprite);
    void writeSprite(uint8_t* pixels, int32_t n);

    GfxCacheSlot m_slots[kCapacity];
    PUREGFX* m_slotSprites[kCapacity] = {};
    int16_t m_slotPos[kCapacity][2] = {};
};

class CGfxCacheMinTile : public CGfxCache {
public:
    CGfxCacheMinTile(CGfxEngine& engine, int16_t kind, int16_t width, int16_t height);
    ~CGfxCacheMinTile() override;

    bool unlock() override;
    // Not supported: reports an assertion and gives false.
    bool collapse() override;
    void clear() override;

    bool hasRoom() const { return m_count < m_capacity; }
    // Places the tile in the next slot, clearing a full cache first.
    void place(_MINTILE* tile);
    // Builds the tile's quad again from its slot.
    void rebuildQuad(_MINTILE* tile);
    bool forget(const _MINTILE* tile);
    _MINTILE* slotTile(int32_t n) const { return m_slotTiles[static_cast<size_t>(n)]; }

private:
    std::vector<_MINTILE*> m_slotTiles;
};

// Reports a failed assertion of the graphics engine (function, source, line). The application
// installs its assertion box; until then the report goes to the log.
using GfxAssertionHandler = void (*)(const char* function, const char* file, int32_t line);
void setGfxAssertionHandler(GfxAssertionHandler handler);
void gfxAssertionFailed(const char* function, const char* file, int32_t line);

}  // namespace zq
