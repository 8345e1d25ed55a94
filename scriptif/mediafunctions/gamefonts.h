#pragma once
// Loading the game's fonts at start-up: every font the game names is read from the sample folder's
// font files and registered as a sprite list under its name in the graphics resource list, where
// the font binding finds it. Stands in for the script function that loads fonts until it exists.

#include <cstdint>
#include <string>

namespace zq {

// Loads every game font from <folder>/gfx/fonts into the graphics resource list (a list already
// registered under the name is filled, not replaced). Gives the number of fonts loaded; a font that
// cannot be read is logged and left out.
int32_t LoadGameFonts(const std::string& folder);

}  // namespace zq
