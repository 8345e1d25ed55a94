// Tests of the generated sample level: it loads headless, its ground equals the golden dump made
// from the readable sources, its rocks push, and a sample building's command scripts build it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/tests/spritetest.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/leveltilecommands.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tilegroups/tilegroups.h"
#include "tools/leveldump.h"

namespace zq {
namespace {

const std::filesystem::path kData = std::filesystem::path(ZQ_BINARY_DIR) / "data";
const std::filesystem::path kGolden = std::filesystem::path(ZQ_SOURCE_DIR) / "tools/tests/golden/skirmish1_ground.txt";

// Reads in binary mode, so line endings arrive unchanged and the golden text has to match byte for
// byte.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SampleLevelTest : public ::testing::Test {
protected:
    // Loads the level, then replays its tile actions, because the tests look at the layers and
    // grid cells that the replay fills. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kData / "Levels" / "skirmish1.lvd")) << "the build writes the sample folder";
        test::LogCapture log;
        // The path carries no extension and mixes both kinds of separator, so the load also covers
        // paths in the backslash form.
        ASSERT_TRUE(LoadLevelData((kData.string() + "/Levels\\skirmish1").c_str(), map, level, actions,
                                  (kData.string() + "/GFX\\").c_str()));
        EXPECT_EQ(log.text(), "");
        rebuildLevelTiles(actions, level, &grid);
    }

    CLevelMap map;
    // Built from map, so map has to stay declared above it: members are constructed in that order
    // and destroyed in reverse.
    CLevelData level{map};
    CTileActionData actions;
    CBuildingGrid grid;
};

TEST_F(SampleLevelTest, TheGroundEqualsTheGoldenDump)
{
    EXPECT_EQ(map.loadedCount(), 4);
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_GT(map.store(slot).count, 0) << map.path(slot);
    const std::string dump = dumpLevelGround(level);
    // With the variable set to whatever value, the dump replaces the golden file and the
    // comparison is skipped. The temporary stream closes at the end of its statement, so the file
    // is complete before the skip.
    if (std::getenv("ZQ_UPDATE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << dump;
        GTEST_SKIP() << "golden dump rewritten";
    }
    EXPECT_EQ(dump, readText(kGolden));
}

TEST_F(SampleLevelTest, RocksPushAndTheBlockedGroundRefusesFoundations)
{
    std::vector<_TILEPUSHCIRCLE> circles(kMaxPushCircles);
    // The count includes the record with radius -1 that precedes a tile's circles, so the first
    // real circle is at index 1.
    EXPECT_EQ(actions.getAllPushCircles(map, circles.data()), 10);
    EXPECT_EQ(circles[1].x, 10 * 32 + 16);
    EXPECT_EQ(circles[1].radius, 32);
    // Attributes are addressed at two per cell and direction, codes at one: cell (5, 5) is
    // attribute (10, 10) but code (5, 5).
    EXPECT_NE(level.attributeAt(2 * 20, 2 * 10) & 0x80000000u, 0u);  // the ridge
    EXPECT_EQ(level.attributeAt(2 * 5, 2 * 5), 0u);                    // grass
    EXPECT_EQ(level.codeAt(5, 5) & 0x8000, 0x8000);                    // floor
}

TEST_F(SampleLevelTest, ABarrackBuildsOntoTheGroundAndIntoTheBuildingGrid)
{
    int16_t slot = -1;
    CTileGroup* complex = findTileGroupInTables("Complex_GROUP_HU_BARRACK", &slot);
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(slot, 1);
    CTileGroup* build = complex->findSubGroup("c_build", false);
    CTileGroup* variant = complex->findSubGroup("CTYPE_01", false);
    CTileGroup* controls = variant ? variant->findSubGroup("c_controls", false) : nullptr;
    CTileGroup* destroy = controls ? controls->findSubGroup("c_destroy", false) : nullptr;
    // One check covers the chain above: destroy is null when the variant or its controls were not
    // found.
    ASSERT_TRUE(build && destroy);
    CLevelTileCommands commands(level, grid);
    // 320 / 32 = 10, so the building stands at cell (10, 10), where the layers are counted. The 12
    // is what the building grid holds afterwards.
    commands.context = {320, 320, 12, 0};
    const int32_t layers = level.getLayerCountAt(10, 10);
    // False means that commands are still to come: the first call lays the foundation, and the
    // call that starts at 100 adds the roof and returns true.
    EXPECT_FALSE(build->runCommands(commands, slot, 0, 100, nullptr));
    EXPECT_EQ(level.getLayerCountAt(10, 10), layers + 1);  // the foundation
    EXPECT_EQ(grid.cellAt(320 + 64, 320 + 32), 12);
    EXPECT_TRUE(build->runCommands(commands, slot, 100, 100, nullptr));
    EXPECT_EQ(level.getLayerCountAt(10, 10), layers + 2);  // and the roof
    EXPECT_FALSE(destroy->runCommands(commands, slot, 0, 100, nullptr)) << "the ground goes after 300 ms";
    EXPECT_EQ(level.getLayerCountAt(10, 10), layers + 1);
    EXPECT_EQ(grid.cellAt(320 + 64, 320 + 32), kBuildGridFree);
    EXPECT_TRUE(destroy->runCommands(commands, slot, 100, 300, nullptr));
    EXPECT_EQ(level.getLayerCountAt(10, 10), layers);
}

}  // namespace
}  // namespace zq
