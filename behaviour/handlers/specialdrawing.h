#pragma once
// The drawing of the special object types that tests drive on their own engine and view.

#include "commands/gameshell.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;
class CGfxEngineBrimel;
class CTileGroup;
class CTiles;

// A destination marker's frame on the engine and view, aged by ms: the local party's colour
// halfway to grey, fading to clear over its 3 seconds, entry 4 of "GUI_BigCursors" 40 up and left
// of its map point; at 3 seconds it is marked for removal. The frame word advances every 66 ms.
void drawDestinationMarker(_OBJECT& object, CGfxEngineBrimel& gfx, const GameView& view, int32_t ms);

// Draws a tile group of a tile set with its top-left corner at a map point, in a view (the map pixel
// at the screen's top-left corner): mode 0 glowing, 1 once, 2 once and half see-through. The
// interface's tile-group drawing, which the program installs; without one, nothing is drawn.
using TileGroupDrawer = void (*)(CGfxEngine& gfx, int32_t viewX, int32_t viewY, const CTiles& tiles,
                                 const CTileGroup& group, int32_t mapX, int32_t mapY, int32_t mode, uint32_t timeMs);
void setTileGroupDrawer(TileGroupDrawer drawer);

// A ghost building (a building planned at its map point) on the engine and view: the "c_display"
// part of its building type's complex where a building of the type standing at the point shows
// it, half see-through. Nothing without a type, complex, display part, level or drawer.
void drawGhostBuilding(const _OBJECT& ghost, CGfxEngine& gfx, const GameView& view);

}  // namespace zq
