#pragma once
// The graphics-resource script functions the start-up loader runs: sprite lists and mesh sets
// loaded from the game folder under resource names (gfx::loadGfx, gfx::loadG3D) and kept over
// purges (gfx::setResourcePermanent), fonts (gfx::loadFont), sprite lists written back as TGA
// files (gfx::saveGfx) and the point sets of the current object group (gfx::setGroup...).

#include "zqscript_lib/script.h"

#include <cstdint>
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

// gfx::saveGfx: every sprite of the named list written as a TGA file (5-5-5 pixels) below the
// write root, named by the pattern with its one integer conversion filled with the sprite's
// index. The pattern goes through the checked formatter: a pattern without exactly one integer
// conversion writes nothing. Gives the number of files written (0 for an unknown list).
int32_t GfxSaveSpriteList(const std::string& name, const std::string& pattern);
// gfx::loadFont: the font file's glyphs read into the sprite list of the resource name (made and
// registered when missing) at their codes, in the display's pixel format. False after the error
// box when the file cannot be read; glyphs read before stay.
bool GfxLoadFont(const std::string& file, const std::string& name);

// The per-group point tables the five group-point functions fill, in the game's table order.
enum class GroupPointTable : int32_t { ShotPivot = 0, HitPoints = 1, SmokePoints = 2, ShotPoints = 3, ShotPointsMode1 = 4 };
// The mesh set of the name stored in the table at the group (through the game shell, which keeps
// the tables); false after the function's error box when the name holds no mesh set.
bool GfxSetGroupPoints(GroupPointTable table, int16_t group, const std::string& name);

// The callback of a graphics function by its script name; null for other names.
ScriptCommandCallback GfxFunction(const char* name);

}  // namespace zq
