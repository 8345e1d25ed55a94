#pragma once
// Loads the game's fonts the way the start-up loader does (gfx::loadFont of "gfx\fonts\<name>.fnt"
// under each font's name), from the game folder that is the current directory.

#include "gfx/fonts/fontfile.h"
#include "scriptif/mediafunctions/gfxfunctions.h"

#include <cstdint>

namespace zq::test {

// The number of fonts loaded.
inline int32_t LoadSampleFonts()
{
    int32_t loaded = 0;
    for (const std::string& name : gameFontNames())
        loaded += GfxLoadFont("gfx\\fonts\\" + name + ".fnt", name) ? 1 : 0;
    return loaded;
}

}  // namespace zq::test
