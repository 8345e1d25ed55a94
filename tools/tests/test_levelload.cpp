// Tests of loading a level's ground: tile sets numbered one after the other, loaded once, kept
// when the next level uses the same ones; a file that cannot serve refuses the load and is named.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/gameengine/mapdisplay.h"
#include "gfx/tests/spritetest.h"
#include "map/level/leveldata.h"
#include "map/level/levelfile.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroups.h"
#include "platform/tests/tempfolder.h"
#include "tools/tileactionwriter.h"
#include "tools/tilesetwriter.h"

namespace zq {
namespace {

class LevelLoadTest : public ::testing::Test {
protected:
    LevelLoadTest()
    {
        std::filesystem::create_directories(folder.path() + "/GFX");
        writeSet("Ground.tsn", 0x1111, 2);
        writeSet("HumanBuildings.tsn", 0x2222, 1);
        writeSet("AIBuildings.tsn", 0x5555, 1);
        writeSet("CultBuildings.tsn", 0x6666, 1);
    }

    // A set with one image tile of cells min-tiles and one group; with bones when asked.
    void writeSet(const char* name, uint16_t pixel, int16_t cells, bool withBones = false)
    {
        PureGfxPtr image(pureGfx_new(2, int16_t(32 * cells), 32));
        auto* pixels = reinterpret_cast<uint16_t*>(image->pData);
        std::fill(pixels, pixels + 32 * 32 * cells, pixel);
        CTileSetWriter writer;
        writer.addTile(makeImageTile(1, int16_t(32 * cells), 32, false), image.get(), {0, 12, false});
        TileGroupSource group;
        group.name = std::string("g_") + name;
        group.tileNumbers = {1};
        writer.addGroup(group);
        if (withBones) {
            writer.addBone({1, 1, 0, 2});
            writer.addBoneVertexReference({4, 1, 1, 0, 2});
        }
        ASSERT_TRUE(writer.write((gfx() + name).c_str()));
    }

    // A level file and a placement file with one placement (a level without one is refused).
    void writeLevel(const char* name, const std::vector<std::string>& sets, int32_t width, int32_t height)
    {
        ASSERT_TRUE(writeLevelFile((level(name) + ".lvd").c_str(), sets, width, height));
        CTileActionWriter placements;
        placements.placeTile(1, 0, 0);
        ASSERT_TRUE(placements.write((level(name) + ".act").c_str()));
    }

    std::string gfx() const { return folder.path() + "/GFX/"; }
    std::string level(const char* name) const { return folder.path() + "/" + name; }

    platform::test::TempFolder folder;
    CLevelMap map;
    CTileActionData actions;
};

TEST_F(LevelLoadTest, SetsLoadOnceAndNumberOneAfterTheOther)
{
    writeLevel("one", {"x\\Ground.tsn", "Ground.tsn"}, 256, 128);
    CLevelData data(map);
    test::LogCapture log;
    ASSERT_TRUE(LoadLevelData(level("one").c_str(), map, data, actions, gfx().c_str()));
    EXPECT_EQ(data.columns32(), 8);
    EXPECT_EQ(g_attribGridStrides.cells, 16 * 8);
    EXPECT_EQ(g_attribGridStrides.rowBytes, 64);
    EXPECT_EQ(g_attribGridStrides.rowBytesNeg, -64);
    EXPECT_EQ(g_attribGridStrides.twoRowBytes, 128);
    EXPECT_EQ(g_attribGridStrides.nextRowNext, 68);
    EXPECT_EQ(g_attribGridStrides.nextRowPrev, 56);
    ASSERT_NE(mapDisplay().fogDisplay(), nullptr);  // (256 + 1) x (128 + 1) pixels in 128-pixel cells
    EXPECT_EQ(mapDisplay().fogDisplay()->getWidth(), 4);
    EXPECT_EQ(mapDisplay().fogDisplay()->getHeight(), 3);
    EXPECT_EQ(map.loadedCount(), 4);  // Ground, then the three building sets
    EXPECT_EQ(map.store(0).count, 2);
    EXPECT_EQ(map.store(1).base, 2);
    EXPECT_EQ(map.store(1).count, 1);
    EXPECT_EQ(map.getTileByNumber(2)->pixels[0], 0x2222);
    EXPECT_NE(g_tileGroupTables[1].find("g_HumanBuildings.tsn"), nullptr);
    EXPECT_EQ(log.text().find("same tilesets"), std::string::npos);

    writeLevel("two", {"Ground.tsn"}, 64, 64);
    _MINTILE* before = map.getTileByNumber(0);
    ASSERT_TRUE(LoadLevelData(level("two").c_str(), map, data, actions, gfx().c_str()));
    EXPECT_EQ(map.getTileByNumber(0), before);
    EXPECT_NE(log.text().find("LoadLevelData: same tilesets found... skip loading..."), std::string::npos);

    data.setTile(map.tiles(0).findByNumber(1), 0, 1, nullptr);
    EXPECT_EQ(data.getTile(0, 1, 1), 1);
}

TEST_F(LevelLoadTest, MissingLevelFileLeavesNoGrids)
{
    CLevelData data(map);
    EXPECT_FALSE(LoadLevelData(level("none").c_str(), map, data, actions, gfx().c_str()));
    EXPECT_EQ(data.codeAt(0, 0), kEmptyCodeCell);
    EXPECT_EQ(data.getTile(0, 0, 0), kNoMinTile);
}


TEST_F(LevelLoadTest, BonesAreNotReadAndAreClearedWithTheTileSets)
{
    writeSet("Boned.tsn", 0x3333, 2, true);
    writeLevel("one", {"Boned.tsn"}, 64, 64);
    CLevelData data(map);
    map.bones(0).bones.push_back(std::make_unique<_TILEBONE>());
    map.boneVertexReferences(0).references.push_back(std::make_unique<_TILEBONEVERTEXREF>());
    map.boneVertexReferences(0).lastVertexId = 4;
    ASSERT_TRUE(LoadLevelData(level("one").c_str(), map, data, actions, gfx().c_str()));
    EXPECT_EQ(map.store(0).count, 2);
    EXPECT_NE(g_tileGroupTables[0].find("g_Boned.tsn"), nullptr);
    EXPECT_TRUE(map.bones(0).bones.empty());
    EXPECT_EQ(map.bones(0).tiles, &map.tiles(0));
    EXPECT_TRUE(map.boneVertexReferences(0).references.empty());
    EXPECT_EQ(map.boneVertexReferences(0).lastVertexId, -1);
}


// Each file of a level that cannot serve refuses the load with the file named and what is wrong.
// A level or placement file is refused before anything is replaced: the loaded level stays whole.
// A tile set that fails leaves nothing of a ground loaded.
TEST_F(LevelLoadTest, AFileThatCannotServeRefusesTheLoadAndNamesIt)
{
    ASSERT_TRUE(writeLevelFile((level("good") + ".lvd").c_str(), {"Ground.tsn"}, 128, 128));
    CTileActionWriter placements;
    placements.placeTile(1, 0, 0);
    ASSERT_TRUE(placements.write((level("good") + ".act").c_str()));
    writeSet("Cut.tsn", 0x4444, 2);
    cutFile((gfx() + "Cut.tsn").c_str(), 60);

    // Each case a level "bad" with the named damage; its other files are good.
    struct Case {
        const char* what;
        std::vector<std::string> sets;
        int32_t width;
        int64_t cutLevelAt;  // -1: whole
        bool placements;
        std::string problem;  // the start of the problem, after the folder
        bool keepsTheLoadedLevel;
    };
    const Case cases[] = {
        {"no level file", {}, 0, -1, true, "bad.lvd: missing", true},
        {"level file cut", {"Ground.tsn", "HumanBuildings.tsn"}, 128, 80, true, "bad.lvd: truncated: ", true},
        {"map size refused", {"Ground.tsn"}, 40000, -1, true, "bad.lvd: map size 40000 x 128 refused", true},
        {"no placements", {"Ground.tsn"}, 128, -1, false, "bad.act: missing", true},
        {"tile set missing", {"Missing.tsn", "Ground.tsn"}, 128, -1, true, "GFX/Missing.tsn: missing", false},
        {"tile set cut", {"Cut.tsn"}, 128, -1, true, "GFX/Cut.tsn: truncated: ", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(level("bad") + ".lvd");
        std::filesystem::remove(level("bad") + ".act");
        if (c.width > 0) {
            ASSERT_TRUE(writeLevelFile((level("bad") + ".lvd").c_str(), c.sets, c.width, 128));
        }
        if (c.cutLevelAt >= 0)
            cutFile((level("bad") + ".lvd").c_str(), c.cutLevelAt);
        if (c.placements) {
            ASSERT_TRUE(placements.write((level("bad") + ".act").c_str()));
        }

        CLevelData data(map);
        ASSERT_TRUE(LoadLevelData(level("good").c_str(), map, data, actions, gfx().c_str())) << c.what;
        std::string problem;
        EXPECT_FALSE(LoadLevelData(level("bad").c_str(), map, data, actions, gfx().c_str(), &problem)) << c.what;
        EXPECT_EQ(problem.rfind(folder.path() + "/" + c.problem, 0), 0u) << c.what << ": " << problem;
        if (c.keepsTheLoadedLevel) {
            EXPECT_EQ(data.columns32(), 4) << c.what;
            EXPECT_EQ(actions.records.size(), 1u) << c.what;
            EXPECT_EQ(map.loadedCount(), 4) << c.what;
            EXPECT_NE(map.getTileByNumber(0), nullptr) << c.what;
        } else {
            EXPECT_EQ(data.layerCount(), 0) << c.what;
            EXPECT_EQ(data.width(), 0) << c.what;
            EXPECT_TRUE(actions.records.empty()) << c.what;
            EXPECT_EQ(map.loadedCount(), 0) << c.what;
            EXPECT_EQ(map.getTileByNumber(0), nullptr) << c.what;
        }
    }
}

}  // namespace
}  // namespace zq
