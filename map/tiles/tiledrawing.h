#pragma once
// Tile drawing: a tile of a tile set drawn cell by cell as the set stores it, at a map position or
// at its own sheet position, with marker overlays (selection and flag frames, attribute quarters,
// opacity and height markers) chosen by flag bits. The min-tile blend code is set for one drawing
// and goes back to 0 on every way out.

#include <cstdint>

namespace zq {

class CGfxEngine;
class CTiles;
struct _TILE;

// Draw flags.
enum : uint32_t {
    TILEDRAW_SELECTFRAME = 0x001,  // a frame around the tile
    TILEDRAW_FORVARIANT = 0x002,   // drawn for a variant or proxy tile: no selection frame
    TILEDRAW_MARKERS = 0x004,      // opacity marker and, without a special code, a height marker
    TILEDRAW_QUARTERS = 0x008,     // the four quarter attribute frames of each min-tile
    TILEDRAW_FRAMESONLY = 0x010,   // no cells, only frames
    TILEDRAW_REFCELL = 0x020,      // (inside) a referenced cell: no opacity marker
    TILEDRAW_BLENDCHOSEN = 0x080,  // the caller chose the blend code
    TILEDRAW_BLEND88 = 0x100,      // blend code 88
    TILEDRAW_NOBACKING = 0x200,    // no dark backing under image tiles (tiles drawn over the map)
};

// The blend code of tiles drawn half hidden (tile flag bit 7, draw flag 0x100).
inline constexpr int16_t kTileBlendHalf = 88;
// A variant, proxy or reference walk gives up after this many steps (or on a tile seen before).
inline constexpr int32_t kTileDrawMaxSteps = 16;

// Colours and blend of the overlays.
inline constexpr int16_t kTileOverlayBlend = 0x6F;
inline constexpr uint32_t kTileOpaqueMarkColor = 0xFF400000;
inline constexpr uint32_t kTileHeightMarkColor = 0xFF202080;
inline constexpr uint32_t kTileBackgroundColor = 0xFF200000;
inline constexpr uint32_t kTileFrameRecodeColor = 0xFF808000;
inline constexpr uint32_t kTileFrameColor = 0xFF101010;
inline constexpr uint32_t kTileFrameBit3Color = 0xFFFF0000;
inline constexpr uint32_t kTileFrameBit1Color = 0xFFFF00FF;
inline constexpr uint32_t kTileFrameSelectedColor = 0xFF008000;
// A quarter with a non-zero attribute word gets a frame in this colour.
inline constexpr uint32_t kTileQuarterColor = 0xFFFFFF00;

// Where tiles are drawn: the engine and the map pixel at the screen's top-left corner.
struct TileDrawTarget {
    CGfxEngine* engine = nullptr;
    int32_t viewX = 0;
    int32_t viewY = 0;
};

// Draws the 2 x 2 quarter attribute words of one min-tile (row after row) with the cell's top-left
// corner at (x, y). The program installs the interface's attribute icons; without one each
// non-zero quarter gets a frame in kTileQuarterColor.
using TileQuarterDrawer = void (*)(CGfxEngine& engine, const uint32_t* quarters, int32_t x, int32_t y);
void setTileQuarterDrawer(TileQuarterDrawer drawer);

// The min-tile blend code the tile drawing draws with (0 outside a drawing); setting it also
// hands it to the engine.
int16_t minTileBlend();
void setMinTileBlend(CGfxEngine& engine, int16_t code);

// One 32 x 32 cell of a tile at a screen point. Cells, numbers and entries outside their tables
// draw nothing.
void drawMinTileCell(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t cell, int32_t x,
                     int32_t y, uint32_t flags);
// A whole tile at a map point; (-1, -1) draws it at its sheet position rounded down to 32.
void drawTile(const TileDrawTarget& target, const CTiles& tiles, const _TILE* tile, int32_t mapX, int32_t mapY,
              uint32_t flags);

// The special code (0 .. 15) of the tile's first cell, or -1 when that cell has none.
int32_t getTileSpecialCode(const _TILE& tile, const CTiles& tiles);
// The signed low byte of the min-tile attribute of a cell, through references, variants and
// proxies; 0 when there is none.
int32_t getMinTileCode(int32_t cell, const _TILE* tile, const CTiles& tiles);

}  // namespace zq
