#pragma once
// Tile objects (types whose column 115 is 1): objects that animate a tile group on the map, one
// tile of the group per frame, placed at the cell the object stands on. Kind 0 loops, kind 1
// bounces, kind 2 opens on demand: every 2000 ms it looks whether something stands on its area,
// opens (frame 0 to the last) when so and closes again once the area is free. The group is named
// by the type's column 170 and kept as a graphics handle at record offset 196, resolved again
// after loading. The routine runs in every machine's tick: it draws from the game's generator.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CTileGroup;
struct _TILE;

// Record words of tile objects.
inline constexpr size_t kTileCellX = 432;      // i16: the cell the frame is placed at
inline constexpr size_t kTileCellY = 434;      // i16
inline constexpr size_t kTileKind = 436;       // i16: 0 loop, 1 ping-pong, 2 opens on demand
inline constexpr size_t kTileSpeed = 438;      // i16: ms per frame
inline constexpr size_t kTileShownFrame = 440; // i16: the frame on the map
inline constexpr int32_t kTileCheckMs = 2000;

// The map a tile object changes: the level data, or a test's stand-in.
class ITileObjectMap {
public:
    virtual ~ITileObjectMap() = default;
    virtual void setTile(_TILE* tile, int32_t column, int32_t row, int32_t layer) = 0;
    virtual void clearTile(_TILE* tile, int32_t column, int32_t row) = 0;
    virtual void replaceTile(_TILE* from, _TILE* to, int32_t column, int32_t row) = 0;
    // Whether a selectable object stands on the 16-unit cells [column16, +columns) x [row16, +rows).
    virtual bool occupied(int32_t column16, int32_t row16, int32_t columns, int32_t rows) = 0;
};

// One processing turn of the tile object with its group on the map, ms after the last.
void runTileObject(_OBJECT& object, CTileGroup& group, ITileObjectMap& map, int32_t ms);
// The Process handler: the object's group on the current level, the tick's elapsed time.
void ProcessTileObject(_OBJECT* object);

// Tile groups growing onto the map ("FADEOUTGROUP"): an object of type 0 for party 0 at the
// group's top-left that, once every duration / 32 ms, raises the effect level of the group's cells
// by one; after 32 steps the group is cleared, the object goes and the minimap is refreshed.
inline constexpr size_t kGrowthStep = 442;  // i16: steps taken
class CObjectWorld;
class CLevelData;
_OBJECT* createTileGroupGrowth(CObjectWorld& world, CTileGroup& group, int32_t x, int32_t y, int32_t duration,
                               int32_t tileSet);
void runTileGroupGrowth(_OBJECT& object, CTileGroup* group, CLevelData& level, int32_t ms);
void ProcessTileGroupGrowth(_OBJECT* object);

// Sets the tile-group handle of a tile object from its type; other objects keep theirs.
void resolveTileObjectGroup(_OBJECT& object);
// The object's tile group; null without one or when it does not resolve.
CTileGroup* tileObjectGroup(const _OBJECT& object);

}  // namespace zq
