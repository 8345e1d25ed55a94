#pragma once
// The drawing of the special object types that tests drive on their own engine and view.

#include "commands/gameshell.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngineBrimel;

// A destination marker's frame on the engine and view, aged by ms: the local party's colour
// halfway to grey, fading to clear over its 3 seconds, entry 4 of "GUI_BigCursors" 40 up and left
// of its map point; at 3 seconds it is marked for removal. The frame word advances every 66 ms.
void drawDestinationMarker(_OBJECT& object, CGfxEngineBrimel& gfx, const GameView& view, int32_t ms);

}  // namespace zq
