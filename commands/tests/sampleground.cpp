// Loading a sample level's ground for the route tests (kept apart from the object headers).
#include "commands/tests/sampleground.h"

#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zq::test {

// On either failure out is left untouched, because it is first written after the level has loaded.
bool loadSampleGround(const char* name, CMemRectBuffer& out)
{
    const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
    const std::string level = data.string() + "/Levels\\" + name;
    // The check needs the ".lvd" ending, while the loader is given the path without it.
    // ADD_FAILURE does not leave the function, hence the explicit return.
    if (!std::filesystem::exists(data / "Levels" / (std::string(name) + ".lvd"))) {
        ADD_FAILURE() << "the build writes the sample folder: " << level;
        return false;
    }
    CLevelMap map;
    CLevelData ground(map);
    CTileActionData actions;
    if (!LoadLevelData(level.c_str(), map, ground, actions, (data.string() + "/GFX\\").c_str())) {
        ADD_FAILURE() << "cannot load " << level;
        return false;
    }
    CBuildingGrid grid;
    // Runs before the attribute grid is read, so the copy holds the state after the rebuild.
    rebuildLevelTiles(actions, ground, &grid);
    CMemRectBuffer& attributes = ground.attributeGrid();
    out.create32(attributes.getWidth(), attributes.getHeight());
    // The cells are copied one by one because ground is local and its grid ends with this call.
    for (int32_t y = 0; y < attributes.getHeight(); ++y) {
        for (int32_t x = 0; x < attributes.getWidth(); ++x)
            out.set(x, y, attributes.get(x, y));
    }
    return true;
}

}  // namespace zq::test
