// The developer's texture-cache viewer.
#include "hud/cacheviewer.h"

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "hud/hudcontext.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

// Gathers the caches the selector asks for into a list and draws them as a grid of thumbnails
// starting a quarter of the screen height down. The scroll offset is a function-local static, so
// it survives between frames and changes here only while the line command is active. A 64-pixel
// picture in a 68-pixel cell leaves a gap of 4 pixels.
constexpr int32_t kCacheSize = 64;

bool isUnitKind(int16_t kind)
{
    return kind == 2 || kind == 3 || kind == 4;
}

}  // namespace

int32_t& CacheViewerScroll()
{
    static int32_t scroll = 0;
    return scroll;
}

int32_t CacheViewerColumns(int32_t screenWidth)
{
    // The minimum of one matters because the drawing divides by this value; a width of 800 gives
    // 11 columns.
    return std::max(1, screenWidth / kCacheViewerCell);
}

void DrawGfxCacheViewer(CGfxEngine& gfx, int16_t selector)
{
    int32_t& scroll = CacheViewerScroll();
    // Computed afresh from the line's start, not added up: 10 pixels of movement scroll by 50, and
    // a new line starts again from 0.
    if (g_hud.lineCommand)
        scroll = 5 * (g_hud.mouseY + g_hud.viewY - g_hud.lineStartY);
    std::vector<const CGfxCache*> caches;
    if (selector == 1) {
        for (const auto& cache : gfx.pureGfxCaches())
            caches.push_back(cache.get());
    } else if (selector == 2 || selector == 3) {
        for (const auto& cache : gfx.minTileCaches()) {
            // One comparison serves both selectors: 3 keeps the unit kinds, 2 keeps the rest.
            if (isUnitKind(cache->kind()) == (selector == 3))
                caches.push_back(cache.get());
        }
    }
    const int32_t columns = CacheViewerColumns(g_hud.screenWidth);
    for (size_t i = 0; i < caches.size(); ++i) {
        const CGfxCache& cache = *caches[i];
        const int32_t n = int16_t(i);
        const int32_t x = (n % columns) * kCacheViewerCell;
        const int32_t y = scroll + (n / columns) * kCacheViewerCell + g_hud.screenHeight / 4;
        gfx.setColor(0xFFFFFFFF);
        if (cache.kind() == 1)
            gfx.setBlendFx(7);
        else if (isUnitKind(cache.kind()))
            gfx.setBlendFx(6);
        gfx.drawRectTexture(&cache.texture(), x, y, kCacheSize, kCacheSize);
        gfx.setBlendFx(110);
        gfx.setLineWidth(3);
        gfx.setColor(cache.usage() >> 8);
        gfx.drawFrame(x, y, x + kCacheSize, y + kCacheSize, 0);
    }
}

}  // namespace zq
