#pragma once
// The developer overlays over the map's ground: the building grid (variable 0x208) and the
// min-tile layers at the mouse (variable 0x209). Each draws nothing while its variable is off; they
// read the level and never change it. The min-tile info is gathered apart from the drawing.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;
class CLevelData;

// One occupied layer of a map cell, bottom first.
struct MinTileInfoLayer {
    uint16_t number = 0;  // the global min-tile number
    uint8_t effect = 0;
    uint16_t flags = 0;   // the min-tile's flags; 0 without an entry
    uint32_t colour = 0;  // the min-tile's average colour
};

struct MinTileInfo {
    int32_t column = 0;
    int32_t row = 0;
    int32_t totalLayers = 0;
    std::vector<MinTileInfoLayer> layers;  // up to the first layer without a tile
};

// The panel of the min-tile info: its top, its right edge and where the tile images go.
inline constexpr int32_t kMinTileInfoTop = 9;
inline constexpr int32_t kMinTileInfoRight = 299;
inline constexpr int32_t kMinTileInfoImageX = 300;
inline constexpr int32_t kMinTileInfoTextX = 8;
inline constexpr int32_t kMinTileInfoTextY = 200;
inline constexpr uint32_t kMinTileInfoNegativeColor = 0xFFFF0000;

// The layers of the cell under the map point; a point outside the map gives no layers.
MinTileInfo minTileInfoAt(CLevelData& level, int32_t mapX, int32_t mapY);
// "\BMinTile-Info ...;Layers@Mouse (x/y): n;tot.Layers: t;m:<numbers>;e:<effects>;a:<flags>".
std::string minTileInfoText(const MinTileInfo& info);

// The building-grid overlay of the program's grid at the view position (nothing while 0x208 is off).
void drawBuildGridOverlay(CGfxEngine& gfx);
// The min-tile info at the mouse over the program's level (nothing while 0x209 is off or without a
// level); the second form takes the level, the mouse and the view.
void drawMinTileInfoOverlay(CGfxEngine& gfx);
void drawMinTileInfoOverlay(CGfxEngine& gfx, CLevelData& level, int32_t mouseX, int32_t mouseY, int32_t viewX,
                            int32_t viewY);

}  // namespace zq
