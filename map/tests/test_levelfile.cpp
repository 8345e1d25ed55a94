// Tests of the level file: writing and reading back, refused names and sizes, the load list.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gfx/tests/spritetest.h"
#include "map/level/leveldata.h"
#include "map/level/levelfile.h"
#include "map/level/levelmap.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A level file whose "[tileSet]" chunks hold the given bytes as they are.
void writeRawNames(const std::string& path, const std::vector<std::string>& names, int32_t w, int32_t h)
{
    CChunkFile file;
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(file.addNamedChunk("[tileSets]"));
    for (const std::string& n : names) {
        ASSERT_TRUE(file.addNamedSubChunk("[tileSet]"));
        ASSERT_TRUE(file.writeChunkData(n.data(), int32_t(n.size())));
        ASSERT_TRUE(file.gotoParentChunk());
    }
    ASSERT_TRUE(file.addNamedChunk("[mapSize]") && file.writeChunkLong(w) && file.writeChunkLong(h));
    ASSERT_TRUE(file.close());
}

class LevelFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return folder.path() + "/" + name; }
    platform::test::TempFolder folder;
};

TEST_F(LevelFileTest, WritesAndReadsBack)
{
    CLevelMap map;
    CLevelData level(map);
    level.create(4096, 2048, 2);
    ASSERT_TRUE(level.writeLevelFile(path("a").c_str(), {"Ground.tsn", "", "Rocks.tsn"}));
    EXPECT_EQ(level.layerCount(), 0);  // empty layers are dropped first

    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("a.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets, (std::vector<std::string>{"Ground.tsn", "Rocks.tsn"}));
    EXPECT_EQ(info.width, 4096);
    EXPECT_EQ(info.height, 2048);
    ASSERT_TRUE(writeLevelFile(path("b.lvd").c_str(), info.tileSets, info.width, info.height));
    EXPECT_EQ(readBytes(path("a.lvd")), readBytes(path("b.lvd")));

    CLevelData loaded(map);
    ASSERT_TRUE(loaded.load(path("a").c_str()));
    EXPECT_EQ(loaded.columns32(), 128);
    EXPECT_EQ(loaded.rows32(), 64);
    EXPECT_EQ(loaded.codeAt(3, 3), kEmptyCodeCell);
    EXPECT_FALSE(loaded.load(path("missing").c_str()));
}

TEST_F(LevelFileTest, NamesAreCutToPlainFileNames)
{
    using namespace std::string_literals;
    writeRawNames(path("n.lvd"),
                  {"GFX\\Sets\\Ground.tsn\0"s, "a/b/Rock.tsn\0"s, "..\0"s, "\0"s, "Cut.tsn"s, "x\\\0"s}, 64, 64);
    test::LogCapture log;
    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("n.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets, (std::vector<std::string>{"Ground.tsn", "Rock.tsn"}));
    EXPECT_EQ(test::LogCapture::errorLines(), 4);
    EXPECT_NE(log.text().find(path("n.lvd") + ": tile set name"), std::string::npos);
}

TEST_F(LevelFileTest, AtMost63NamesAndSensibleSizes)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < 64; ++i)
        names.push_back("set" + std::to_string(i) + ".tsn");
    ASSERT_TRUE(writeLevelFile(path("many.lvd").c_str(), names, 40000, 64));
    test::LogCapture log;
    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("many.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets.size(), 63u);
    EXPECT_EQ(info.width, 0);  // beyond 32767 pixels
    EXPECT_NE(log.text().find("more than 63 tile sets; 'set63.tsn' refused"), std::string::npos);
    EXPECT_NE(log.text().find("map size 40000 x 64 refused"), std::string::npos);
    int32_t w = 1, h = 1;
    readLevelMapSize(path("none.lvd").c_str(), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(TileSetLoadList, RepeatsLoadOnceAndTheBuildingSetsFollow)
{
    const TileSetLoadList list = makeTileSetLoadList({"Ground.tsn", "AIBuildings.tsn", "ground.TSN", "Rock.tsn"});
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ground.tsn", "AIBuildings.tsn", "Rock.tsn", "HumanBuildings.tsn",
                                                    "CultBuildings.tsn"}));
    EXPECT_EQ(list.remap, (std::vector<std::pair<uint16_t, uint16_t>>{{2, 0}, {3, 2}}));
}

}  // namespace
}  // namespace zq
