#pragma once
// The graphics-resource script functions the start-up loader runs: sprite lists and mesh sets
// loaded from the game folder under resource names (gfx::loadGfx, gfx::loadG3D) and kept over
// purges (gfx::setResourcePermanent).

#include "zqscript_lib/script.h"

#include <string>

namespace zq {

// gfx::loadGfx: the section's sprites read into the sprite list of the resource name (made and
// registered when missing). False after the error box when the file or the section cannot be read;
// what was read stays registered.
bool GfxLoadSpriteList(const std::string& file, const std::string& section, const std::string& name,
                       bool greenAsTransparent);
// gfx::loadG3D: the section's meshes registered under the resource name, scaled unless the scale
// is exactly 1, with their texture list; true without opening anything when the name is loaded.
// False after the error box when the file or the section cannot be read.
bool GfxLoadMeshSet(const std::string& file, const std::string& section, const std::string& name, float scale);
// gfx::setResourcePermanent: the sprite list and the mesh set of the name (and the set's texture
// list) marked permanent; false, after the error box, when neither exists.
bool GfxSetResourcePermanent(const std::string& name);

// The callback of a graphics function by its script name; null for other names.
ScriptCommandCallback GfxFunction(const char* name);

}  // namespace zq
