// The texture caches of CGfxEngine: creating and clearing the two families, choosing a cache,
// caching sprites and min-tiles with re-packing, usage accounting, upload and statistics.
#include "gfx/engine/gfxengine.h"

#include <algorithm>
#include <cstdio>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/mintile.h"
#include "gfx/sprites/puregfx.h"

namespace zq {

namespace {

// Picks the cache kind from the sprite's format flags. The 32-bit flag is tested first, so it wins
// when both flags are set. The result also indexes m_pureGfxHint, so a new kind needs an entry in
// that array.
int16_t spriteKind(const PUREGFX* sprite)
{
    if (sprite->usFlags & PGA_FORMAT32BIT)
        return GFXCACHE_A8888;
    if (sprite->usFlags & PGA_FORMAT4444)
        return GFXCACHE_A4444;
    return GFXCACHE_NORMAL;
}

// Same role as spriteKind, for min-tiles: 4444 wins over 1555, and a tile with neither flag goes
// to the normal kind.
int16_t tileKind(const _MINTILE* tile)
{
    if (tile->usFlags & MINTILE_4444)
        return GFXCACHE_A4444;
    if (tile->usFlags & MINTILE_1555)
        return GFXCACHE_A1555;
    return GFXCACHE_NORMAL;
}

// The search of both families: the hint when it has room, else the first cache of the kind with
// room, else the least used cache of the kind that this frame has not touched.
template <typename Cache, typename HasRoom>
Cache* findBest(const std::vector<std::unique_ptr<Cache>>& caches, Cache*& hint, int16_t kind, HasRoom hasRoom)
{
    // The kind of the hint is not tested because the callers keep one hint per kind and pass the
    // one that matches.
    if (hint && hasRoom(*hint))
        return hint;
    for (const auto& cache : caches) {
        if (cache->kind() == kind && hasRoom(*cache))
            return hint = cache.get();
    }
    // Nothing has room, so a full cache must be chosen. Caches with touched slots are left out,
    // since their contents are in use by the current frame. On a tie the earlier cache stays:
    // usages 40, 12, 12 select the second one.
    Cache* best = nullptr;
    for (const auto& cache : caches) {
        if (cache->kind() == kind && cache->touched().empty() && (!best || cache->usage() < best->usage()))
            best = cache.get();
    }
    // Stores null when each cache of the kind has been touched. Callers take that null as the
    // signal to re-pack, and the next search goes straight to the scan.
    return hint = best;
}

}  // namespace

// Adds caches to those already present, so several kinds can be set up by repeated calls.
// Resetting the hints makes the next search start from the first cache again.
void CGfxEngine::gfxCachesCreate(int16_t count, int16_t kind, int16_t width, int16_t height)
{
    checkPrimary("gfxCachesCreate");
    for (int16_t i = 0; i < count; ++i)
        m_pureGfxCaches.push_back(std::make_unique<CGfxCachePureGfx>(*this, kind, width, height));
    std::fill(std::begin(m_pureGfxHint), std::end(m_pureGfxHint), nullptr);
}

void CGfxEngine::gfxCachesMinTileCreate(int16_t count, int16_t kind, int16_t width, int16_t height)
{
    checkPrimary("gfxCachesMinTileCreate");
    for (int16_t i = 0; i < count; ++i)
        m_minTileCaches.push_back(std::make_unique<CGfxCacheMinTile>(*this, kind, width, height));
    std::fill(std::begin(m_minTileHint), std::end(m_minTileHint), nullptr);
}

void CGfxEngine::gfxCachesDestroy()
{
    m_pureGfxCaches.clear();
    // The hints are raw pointers into the caches just destroyed; left in place, the next search
    // would dereference freed memory.
    std::fill(std::begin(m_pureGfxHint), std::end(m_pureGfxHint), nullptr);
}

void CGfxEngine::gfxCachesMinTileDestroy()
{
    m_minTileCaches.clear();
    std::fill(std::begin(m_minTileHint), std::end(m_minTileHint), nullptr);
}

void CGfxEngine::gfxCachesClear()
{
    checkPrimary("gfxCachesClear");
    // Empties the caches but keeps the objects, so the hints stay valid.
    for (const auto& cache : m_pureGfxCaches)
        cache->clear();
}

void CGfxEngine::gfxCachesMinTileClear()
{
    checkPrimary("gfxCachesClear");
    for (const auto& cache : m_minTileCaches)
        cache->clear();
}

// Ends the use of the caches by a frame. Clearing the touched lists makes them candidates for
// reuse again; without it findBest would soon find no untouched cache and each miss would lead to
// a re-pack.
void CGfxEngine::gfxCachesUnlock()
{
    checkPrimary("gfxCachesUnlock");
    for (const auto& cache : m_pureGfxCaches) {
        cache->unlock();
        cache->clearTouched();
    }
    for (const auto& cache : m_minTileCaches) {
        cache->unlock();
        cache->clearTouched();
    }
}

// Scales the accumulated usage so that old use counts less than recent use when the least used
// cache is sought. A factor of 0.5 halves it.
void CGfxEngine::gfxCachesUsageDecrease(float factor)
{
    checkPrimary("gfxCachesUsageDecrease");
    for (const auto& cache : m_pureGfxCaches)
        cache->scaleUsage(factor);
}

void CGfxEngine::gfxCachesMinTileUsageDecrease(float factor)
{
    checkPrimary("gfxCachesUsageDecrease");
    for (const auto& cache : m_minTileCaches)
        cache->scaleUsage(factor);
}

bool CGfxEngine::gfxCachesUsageNotify(const PUREGFX* sprite)
{
    checkPrimary("gfxCachesUsageNotify");
    if (!sprite || !sprite->pCache)
        return false;
    // Usage is counted in units of 16 pixels: a 64 x 48 sprite adds 192, and one below 16 pixels
    // adds nothing.
    sprite->pCache->addUsage(static_cast<uint32_t>(sprite->sWidth * sprite->sHeight / 16));
    return true;
}

bool CGfxEngine::gfxCachesMinTileUsageNotify(const _MINTILE* tile)
{
    checkPrimary("gfxCachesMinTileUsageNotify");
    if (!tile || !tile->pCache)
        return false;
    // A fixed amount, equal to what the sprite formula gives for 32 x 32 pixels: 1024 / 16 = 64.
    tile->pCache->addUsage(64);
    return true;
}

CGfxCachePureGfx* CGfxEngine::gfxCachesFindBest(const PUREGFX* sprite)
{
    checkPrimary("gfxCachesFindBest");
    const int16_t kind = spriteKind(sprite);
    return findBest(m_pureGfxCaches, m_pureGfxHint[kind], kind,
                    [sprite](const CGfxCachePureGfx& cache) { return cache.hasRoom(sprite); });
}

CGfxCacheMinTile* CGfxEngine::gfxCachesMinTileFindBest(const _MINTILE* tile)
{
    checkPrimary("gfxCachesFindBest");
    const int16_t kind = tileKind(tile);
    return findBest(m_minTileCaches, m_minTileHint[kind], kind,
                    [](const CGfxCacheMinTile& cache) { return cache.hasRoom(); });
}

// Rebuilds the sprite caches around what the current frame uses: it gathers the touched sprites,
// empties the caches and places those sprites again. Sprites not touched in this frame lose their
// place and are cached anew when next asked for.
void CGfxEngine::repackPureGfx()
{
    // Gathered before clearing, because the slots are the source of the pointers. The index is
    // checked against count(), and a sprite touched more than once is listed once.
    std::vector<PUREGFX*> used;
    for (const auto& cache : m_pureGfxCaches) {
        for (uint16_t n : cache->touched()) {
            PUREGFX* sprite = n < cache->count() ? cache->slot(n).pSprite : nullptr;
            if (sprite && std::find(used.begin(), used.end(), sprite) == used.end())
                used.push_back(sprite);
        }
    }
    for (const auto& cache : m_pureGfxCaches)
        cache->clear();
    for (PUREGFX* sprite : used) {
        // A sprite that already has a cache at this point needs no second place.
        if (sprite->pCache)
            continue;
        // A sprite for which no cache is found is skipped and stays uncached; the loop goes on
        // with the rest.
        if (CGfxCachePureGfx* cache = gfxCachesFindBest(sprite))
            cache->place(sprite);
    }
}

// The min-tile counterpart of repackPureGfx, with the same order: gather the touched tiles, clear,
// place again.
void CGfxEngine::repackMinTiles()
{
    std::vector<_MINTILE*> used;
    for (const auto& cache : m_minTileCaches) {
        for (uint16_t n : cache->touched()) {
            _MINTILE* tile = n < cache->count() ? cache->slotTile(n) : nullptr;
            if (tile && std::find(used.begin(), used.end(), tile) == used.end())
                used.push_back(tile);
        }
    }
    for (const auto& cache : m_minTileCaches)
        cache->clear();
    for (_MINTILE* tile : used) {
        if (tile->pCache)
            continue;
        if (CGfxCacheMinTile* cache = gfxCachesMinTileFindBest(tile))
            cache->place(tile);
    }
}

// Returns the slot of the sprite, caching it on a miss. While recording, it stores a command and
// returns null, so null does not by itself mean failure, and code that needs the slot at once has
// to take another route.
GfxCacheSlot* CGfxEngine::cachePureGfx(PUREGFX* sprite)
{
    checkPrimary("cachePureGfx");
    if (!sprite)
        return nullptr;
    if (isRecording()) {
        record(GFXOP_CACHEPUREGFX)->pParamB = CGfxPipeCmd::fromPtr(sprite);
        return nullptr;
    }
    // A hit still has to be touched; otherwise findBest could hand this cache out for reuse within
    // the same frame.
    if (sprite->pCache) {
        sprite->pCache->touch(sprite->sCacheSlot);
        return sprite->lCacheTex;
    }
    // Marks the engine as caching during the search, re-pack and placement. There is no return
    // before the flag is cleared, so a failed search does not leave it set.
    m_flags |= GFXF_CACHING;
    CGfxCachePureGfx* cache = gfxCachesFindBest(sprite);
    // One re-pack, then one more try. If that finds no cache either, the sprite stays uncached and
    // null is returned.
    if (!cache) {
        repackPureGfx();
        cache = gfxCachesFindBest(sprite);
    }
    GfxCacheSlot* slot = cache ? cache->place(sprite) : nullptr;
    m_flags &= ~GFXF_CACHING;
    return slot;
}

// Works like cachePureGfx but has no recording branch: it caches at once even while a frame is
// being recorded. Success is read from tile->pCache.
bool CGfxEngine::cacheMinTile(_MINTILE* tile)
{
    checkPrimary("cacheMinTile");
    if (!tile)
        return false;
    if (tile->pCache) {
        tile->pCache->touch(static_cast<uint16_t>(tile->sCacheSlot));
        return true;
    }
    m_flags |= GFXF_CACHING;
    CGfxCacheMinTile* cache = gfxCachesMinTileFindBest(tile);
    if (!cache) {
        repackMinTiles();
        cache = gfxCachesMinTileFindBest(tile);
    }
    if (cache)
        cache->place(tile);
    m_flags &= ~GFXF_CACHING;
    return tile->pCache != nullptr;
}

// False for a null or uncached sprite; otherwise the cache itself decides the result.
bool CGfxEngine::gfxCachesForget(const PUREGFX* sprite)
{
    return sprite && sprite->pCache && sprite->pCache->forget(sprite);
}

bool CGfxEngine::gfxCachesMinTileForget(const _MINTILE* tile)
{
    return tile && tile->pCache && tile->pCache->forget(tile);
}

std::string CGfxEngine::printTextureStats() const
{
    // Indexed directly by cache kind, so element 0 stays unused and the range test below guards
    // the access. Caches without entries are not counted.
    int32_t pg[5] = {}, mt[5] = {};
    for (const auto& cache : m_pureGfxCaches)
        if (cache->count() > 0 && cache->kind() >= 1 && cache->kind() <= 4)
            ++pg[cache->kind()];
    for (const auto& cache : m_minTileCaches)
        if (cache->count() > 0 && cache->kind() >= 1 && cache->kind() <= 4)
            ++mt[cache->kind()];
    char text[256];
    std::snprintf(text, sizeof text,
                  "pg_normal: %4d, mt_normal: %4d\npg_a1555 : %4d, mt_a1555 : %4d\npg_a4444 : %4d, mt_a4444 : %4d\n"
                  "pg_a8888 : %4d\n",
                  pg[1], mt[1], pg[2], mt[2], pg[3], mt[3], pg[4]);
    return text;
}

}  // namespace zq
