// The running level's ground: loading and rebuilding it, and what the level start asks of it.
#include "app/world/levelground.h"

#include "app/frame/gamewindow.h"
#include "app/settings/settings.h"
#include "app/startup/commandline.h"
#include "behaviour/buildings/complexes.h"
#include "behaviour/buildings/tganimstates.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/leveldrawsource.h"
#include "map/level/leveltilecommands.h"
#include "map/level/levelmap.h"
#include "map/level/minimapimage.h"
#include "gfx/engine/mintile.h"
#include "map/tiles/mintiles.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <algorithm>
#include <string>

namespace zq {

namespace {

// Owns the running level's ground in a single static instance and connects it to the rest of the
// program. Loading fills the tile sets, level data and action data, places the tiles, and then
// installs pointers to them for the level, animation and tile command code; releasing takes those
// pointers back before clearing anything. The other functions read the same instance, and a width
// of 0 is their sign that no level is loaded.
struct LevelGround {
    CLevelMap map;
    // Members are initialised in the order they are declared: data is built on map, and drawSource
    // and commands on data, so map has to stay ahead of them.
    CLevelData data{map};
    CTileActionData actions;
    CLevelDrawSource drawSource{data};
    // The tile commands of the running level (control sequences, complexes).
    CLevelTileCommands commands{data, buildingGrid()};
};


// Min-tiles freed with their tile sets leave the texture cache that holds them.
void forgetCachedMinTile(const _MINTILE* tile)
{
    g_gfxEngine.gfxCachesMinTileForget(tile);
}

LevelGround& ground()
{
    static LevelGround level;
    // Runs once, on the first call, so the cache hook is in place before any caller can load or
    // free tile sets through this instance.
    static const bool forgetting = (CMinTiles::setCacheForget(&forgetCachedMinTile), true);
    (void)forgetting;
    return level;
}

// The minimap over the cells a tile command changed.
void refreshMiniMapCells(int32_t column, int32_t row, int32_t columns, int32_t rows)
{
    CMemRectBuffer* image = g_gfxEngine.minimapCells1();
    CLevelData& data = ground().data;
    if (!image || image->getWidth() <= 0 || data.width() <= 0)
        return;
    // Clips the changed area to the map. Column -2 with 5 columns gives first 0 and last 3, so
    // three cells are drawn; the far edge is taken from the unclipped column, otherwise the area
    // would grow.
    const int32_t first = std::max(column, 0), top = std::max(row, 0);
    const int32_t last = std::min(column + columns, data.columns32());
    const int32_t bottom = std::min(row + rows, data.rows32());
    if (last <= first || bottom <= top)
        return;
    // Image pixels per map pixel: an image 256 wide for a map 4096 wide gives 0.0625, or 2 image
    // pixels for each 32-pixel cell.
    const float scale = float(image->getWidth()) / float(data.width());
    renderMiniMapImage(data, *image, first, top, last - first, bottom - top, scale, false);
    g_gfxEngine.minimapMarkChanged();
}

// The sprite list of the map shapes' textures and the file it comes from.
constexpr const char* kShapeTextureList = "maps";
constexpr const char* kShapeTextureFile = "gfx\\maps.gfx";

// Registers "maps" from the game folder unless it is registered already (only with a graphics
// device: nothing draws them without one); a missing file leaves the shapes untextured.
void loadShapeTextures()
{
    if (g_resGfx.findResource(kShapeTextureList))
        return;
    std::string path;
    CChunkFile file;
    auto list = std::make_unique<CPureGfxList>();
    // The tests run left to right and stop at the first failure, so the file is opened only with a
    // resolved path and read only once open.
    if (!platform::resolveInRoot(platform::currentDirectory(), kShapeTextureFile, path) ||
        !file.open(path.c_str(), CChunkFile::kModeMemory) || !loadTGAs(file, *list, kShapeTextureList, false)) {
        dbgLog("[W] the map shape textures '%s' of '%s' are missing\n", kShapeTextureList, kShapeTextureFile);
        return;
    }
    // The registry takes the list over only when add succeeds; otherwise the unique_ptr still owns
    // it and frees it on return.
    if (g_resGfx.add(kShapeTextureList, list.get()))
        list.release();
}

}  // namespace

void ConvertMinTilesTo4444(int32_t setting)
{
    // Any setting other than 1 leaves the tiles as they are, while the check below runs for every
    // setting but 0.
    if (setting != 1)
        return;
    for (int32_t slot = 0; slot < kTileSetSlotCount; ++slot)
        ground().map.store(slot).convertTo4444();
}

void CheckMinTiles4444(int32_t setting)
{
    if (setting == 0)
        return;
    for (int32_t slot = 0; slot < kTileSetSlotCount; ++slot)
        ground().map.store(slot).check4444();
}

CLevelMap& LevelGroundMap()
{
    return ground().map;
}

int32_t CountLevelGroundMinTiles(uint16_t flags)
{
    int32_t count = 0;
    for (int32_t slot = 0; slot < kTileSetSlotCount; ++slot) {
        const CMinTiles& store = ground().map.store(slot);
        for (int32_t i = 0; i < store.count; ++i) {
            const _MINTILE* tile = store.entry(i);
            // All the given bits must be set, not just one of them; with flags 0 every non-null
            // entry counts. Empty entries are skipped.
            count += tile && (tile->usFlags & flags) == flags ? 1 : 0;
        }
    }
    return count;
}

bool LoadLevelGround(const char* level, std::string* problem)
{
    LevelGround& g = ground();
    const std::string path = std::string("Levels\\") + level;
    const bool loaded = LoadLevelData(path.c_str(), g.map, g.data, g.actions, "GFX\\", problem);
    if (loaded) {
        const int32_t setting4444 = ReadMinTiles4444Setting();
        // Conversion comes before the check, so the check sees the converted tiles, and both come
        // before the tiles are placed.
        ConvertMinTilesTo4444(setting4444);
        CheckMinTiles4444(setting4444);
        rebuildLevelTiles(g.actions, g.data, &buildingGrid());
        if (HasGraphicsDevice())
            loadShapeTextures();
    }
    // From here on a failed load matters as much as a good one: the pointers are set to null, so
    // nothing keeps using the level that was installed before.
    setCurrentLevelData(loaded ? &g.data : nullptr);
    setTgAnimLevel(loaded ? &g.data : nullptr);
    setCurrentTileCommands(loaded ? &g.commands : nullptr);
    installComplexTileCommands();
    // The minimap is redrawn after tile commands only where there is a picture to update: with a
    // loaded level, a graphics device and no dedicated server.
    setTileCommandMinimapRefresh(loaded && !g_dedicatedServer && HasGraphicsDevice() ? &refreshMiniMapCells : nullptr);
    return loaded;
}

void ReleaseLevelGround()
{
    LevelGround& g = ground();
    // All pointers and the refresh callback go first, so no other code can reach the level through
    // them while it is being cleared. The tile sets go last because the level data is built on
    // them.
    setCurrentLevelData(nullptr);
    setTgAnimLevel(nullptr);
    setCurrentTileCommands(nullptr);
    setTileCommandMinimapRefresh(nullptr);
    g.data.clear();
    g.actions.clear();
    g.map.clearTileSets();
}

void RebuildLevelGround()
{
    LevelGround& g = ground();
    // Uses the action data kept from the load, so no file is read again. Without a loaded level
    // nothing happens.
    if (g.data.width() > 0)
        rebuildLevelTiles(g.actions, g.data, &buildingGrid());
}

void CopyLevelGroundAttributes()
{
    // Needs the grid from CreateLevelAttributeGrid to be installed already; creating the grid
    // after this copy would leave every cell clear again.
    CMemRectBuffer* installed = currentAttributeGrid();
    if (installed && ground().data.width() > 0)
        installed->copyFrom(ground().data.attributeGrid(), 0, 0);
}

int32_t LevelGroundWidth()
{
    return ground().data.width();
}

int32_t LevelGroundHeight()
{
    return ground().data.height();
}

void RenderLevelGroundMiniMap(CMemRectBuffer& image, float scale)
{
    CLevelData& data = ground().data;
    if (data.width() <= 0 || data.height() <= 0)
        return;
    renderMiniMapImage(data, image, 0, 0, data.columns32(), data.rows32(), scale, false);
}

bool LevelGroundUsesTileSet(const char* fileName)
{
    return ground().map.usesTileSetFile(fileName);
}

int32_t PrecacheLevelGroundMinTiles(CGfxEngine& gfx)
{
    CLevelData& data = ground().data;
    int32_t cached = 0;
    for (int32_t row = 0; row < data.rows32(); ++row) {
        for (int32_t column = 0; column < data.columns32(); ++column) {
            // The loop has no upper bound of its own: it ends at the first layer that answers
            // kNoMinTile. A tile that is missing or already cached is skipped, and the layers
            // above it are still visited.
            for (int32_t layer = 0;; ++layer) {
                const uint16_t number = data.getTile(layer, column, row);
                if (number == kNoMinTile)
                    break;
                _MINTILE* tile = data.levelMap().getTileByNumber(number);
                if (!tile || tile->pCache)
                    continue;
                CGfxCacheMinTile* cache = gfx.gfxCachesMinTileFindBest(tile);
                // A full or missing cache ends the whole pass, not just this cell, and the count
                // so far is returned.
                if (!cache || !cache->hasRoom())
                    return cached;
                cache->place(tile);
                ++cached;
            }
        }
    }
    return cached;
}

std::vector<_TILEPUSHCIRCLE> LevelGroundPushCircles()
{
    // Sized to the maximum beforehand because the circles are written through a bare pointer; the
    // vector is then cut to the count returned, with a negative count treated as 0.
    std::vector<_TILEPUSHCIRCLE> circles(kMaxPushCircles);
    const int32_t count = ground().actions.getAllPushCircles(ground().map, circles.data());
    circles.resize(size_t(std::max(count, 0)));
    return circles;
}

IGfxLevelSource* LevelGroundDrawSource()
{
    // PrepareMapDrawing hands this to the engine each time, so a null here is what makes it skip
    // the ground grid.
    return ground().data.width() > 0 ? &ground().drawSource : nullptr;
}

}  // namespace zq
