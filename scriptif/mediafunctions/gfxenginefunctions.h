#pragma once
// The graphics-engine script functions: drawing a sprite of a sprite list and its shadow,
// clearing the texture caches, framing the render pipe's commands (gfxengine::*), and the
// sprite-list handles that gfxresource::getgfx hands out.

#include "zqscript_lib/script.h"

#include <cstdint>
#include <string>

namespace zq {

class CPureGfxList;

// The script value standing for the sprite list registered under the name; 0 when the name holds
// no sprite list. The value names the list, not its memory: a list freed and registered again
// under the same name is found again, a freed one is no longer found.
int32_t SpriteListHandle(const std::string& name);
// The sprite list a value of SpriteListHandle stands for; null for any other value or a list no
// longer registered.
CPureGfxList* SpriteListOfHandle(int32_t handle);

// gfxengine::drawpuregfx / drawpuregfxshadow: sprite n of the list drawn at (x, y). False, with
// nothing drawn, when the list is unknown or empty or n lies outside it.
bool GfxEngineDrawSprite(int32_t listHandle, int32_t n, float x, float y, bool shadow);
// gfxengine::showdrawrects: the developer variable that the in-game frame copies into the engine's
// show-draw-rects flag, and the flag itself at once.
void GfxEngineShowDrawRects(bool show);

// The callback of a graphics-engine function by its script name; null for other names.
ScriptCommandCallback GfxEngineFunction(const char* name);

}  // namespace zq
