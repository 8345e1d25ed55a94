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

// A path that cannot be opened gives an empty string, not an error, so the tests assert that a
// file was written before they compare its bytes.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A level file whose "[tileSet]" chunks hold the given bytes as they are.
void writeRawNames(const std::string& path, const std::vector<std::string>& names, int32_t w, int32_t h)
{
    // A failed ASSERT leaves this helper alone; the calling test runs on and meets the incomplete
    // file at its own read.
    CChunkFile file;
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(file.addNamedChunk("[tileSets]"));
    for (const std::string& n : names) {
        ASSERT_TRUE(file.addNamedSubChunk("[tileSet]"));
        // No terminator is added: a name carries its own zero byte or goes without one.
        ASSERT_TRUE(file.writeChunkData(n.data(), int32_t(n.size())));
        // Back to "[tileSets]", so that the next "[tileSet]" becomes a sibling and not a child of
        // this one.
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
    // The size is in pixels, of which 32 make a cell: 4096 x 2048 reads back below as 128 columns
    // and 64 rows.
    level.create(4096, 2048, 2);
    // The method takes the path without its extension and writes "a.lvd"; the free functions below
    // take the full name. The empty set name is left out of the file.
    ASSERT_TRUE(level.writeLevelFile(path("a").c_str(), {"Ground.tsn", "", "Rocks.tsn"}));
    EXPECT_EQ(level.layerCount(), 0);  // empty layers are dropped first

    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("a.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets, (std::vector<std::string>{"Ground.tsn", "Rocks.tsn"}));
    EXPECT_EQ(info.width, 4096);
    EXPECT_EQ(info.height, 2048);
    ASSERT_TRUE(writeLevelFile(path("b.lvd").c_str(), info.tileSets, info.width, info.height));
    // Equal bytes show that the method and the free function write the same format, and that
    // reading loses nothing the writer needs.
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
    // The s suffix keeps the zero byte inside each string; a plain literal would end before it.
    // What follows the last slash of either kind is the name.
    writeRawNames(path("n.lvd"),
                  {"GFX\\Sets\\Ground.tsn\0"s, "a/b/Rock.tsn\0"s, "..\0"s, "\0"s, "Cut.tsn"s, "x\\\0"s}, 64, 64);
    test::LogCapture log;
    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("n.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets, (std::vector<std::string>{"Ground.tsn", "Rock.tsn"}));
    // One line each for "..", the empty name, "Cut.tsn" without its zero byte, and "x\", which has
    // nothing after its slash.
    EXPECT_EQ(test::LogCapture::errorLines(), 4);
    EXPECT_NE(log.text().find(path("n.lvd") + ": tile set name"), std::string::npos);
}

TEST_F(LevelFileTest, AtMost63NamesAndSensibleSizes)
{
    std::vector<std::string> names;
    // The writer takes all 64 names; the limit is the reader's, which keeps set0 to set62.
    for (int32_t i = 0; i < 64; ++i)
        names.push_back("set" + std::to_string(i) + ".tsn");
    ASSERT_TRUE(writeLevelFile(path("many.lvd").c_str(), names, 64, 64));
    test::LogCapture log;
    LevelFileInfo info;
    ASSERT_TRUE(readLevelFile(path("many.lvd").c_str(), info));
    EXPECT_EQ(info.tileSets.size(), 63u);
    EXPECT_NE(log.text().find("more than 63 tile sets; 'set63.tsn' refused"), std::string::npos);

    // 40000 is 1250 x 32, so the multiple-of-32 rule holds and the upper limit alone refuses it.
    ASSERT_TRUE(writeLevelFile(path("big.lvd").c_str(), names, 40000, 64));
    std::string problem;
    EXPECT_FALSE(readLevelFile(path("big.lvd").c_str(), info, &problem));
    EXPECT_EQ(problem, "map size 40000 x 64 refused (each side a multiple of 32 up to 32767 pixels)");
    EXPECT_EQ(info.width, 64);  // as read before
    // Starting from 1 shows that a failed read sets both sides to 0 instead of leaving them.
    int32_t w = 1, h = 1;
    readLevelMapSize(path("none.lvd").c_str(), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A level file that is missing, cut anywhere, no chunk file, damaged or without its map size is
// refused with what is wrong, before anything is replaced.
TEST_F(LevelFileTest, AFileThatCannotServeIsRefusedWithWhatIsWrong)
{
    ASSERT_TRUE(writeLevelFile(path("good.lvd").c_str(), {"Ground.tsn", "Rocks.tsn"}, 256, 128));
    const std::string good = readBytes(path("good.lvd"));
    const auto writeBytes = [this](const char* name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    };
    // A first chunk whose header names another byte as its own.
    std::string selfless = good;
    // The first header starts at byte 4 with its own position, low byte first, so this turns the 4
    // into a 9.
    selfless[4] = 9;
    CChunkFile sizeless;
    ASSERT_TRUE(sizeless.open(path("sizeless.lvd").c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(sizeless.addNamedChunk("[tileSets]") && sizeless.close());
    writeBytes("selfless.lvd", selfless);
    writeBytes("garbage.lvd", std::string(300, '\xab'));
    writeBytes("empty.lvd", "");
    // The problem is compared as a prefix, because the text after "truncated: " depends on where
    // the cut fell.
    struct Case {
        std::string file;
        std::string problem;
    };
    std::vector<Case> cases = {
        {"missing.lvd", "missing"},
        {"empty.lvd", "empty"},
        {"garbage.lvd", "not a level file (it does not begin as a chunk file)"},
        {"selfless.lvd", "damaged: the chunk header at byte 4 names byte 9 as its own"},
        {"sizeless.lvd", "no map size: the chunk \"[mapSize]\" is missing"},
    };
    // Cut anywhere past the magic: the file's end is found inside a header or a chunk's data.
    for (size_t length = 5; length < good.size(); length += 7) {
        const std::string name = "cut" + std::to_string(length) + ".lvd";
        writeBytes(name.c_str(), good.substr(0, length));
        cases.push_back({name, "truncated: "});
    }
    for (const Case& c : cases) {
        // Values no file here holds: finding them afterwards shows that a refused read wrote
        // nothing into the result.
        LevelFileInfo info;
        info.width = 32;
        info.tileSets = {"Kept.tsn"};
        std::string problem;
        EXPECT_FALSE(readLevelFile(path(c.file.c_str()).c_str(), info, &problem)) << c.file;
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.file;
        EXPECT_EQ(info.width, 32) << c.file;
        EXPECT_EQ(info.tileSets, std::vector<std::string>{"Kept.tsn"}) << c.file;
    }
}

TEST(TileSetLoadList, RepeatsLoadOnceAndTheBuildingSetsFollow)
{
    // Names compare without regard to case, so number 2 repeats number 0 and Rock.tsn moves from 3
    // to 2. The remap lists just the numbers that change. AIBuildings.tsn is already there and is
    // not appended again.
    const TileSetLoadList list = makeTileSetLoadList({"Ground.tsn", "AIBuildings.tsn", "ground.TSN", "Rock.tsn"});
    EXPECT_EQ(list.names, (std::vector<std::string>{"Ground.tsn", "AIBuildings.tsn", "Rock.tsn", "HumanBuildings.tsn",
                                                    "CultBuildings.tsn"}));
    EXPECT_EQ(list.remap, (std::vector<std::pair<uint16_t, uint16_t>>{{2, 0}, {3, 2}}));
}

}  // namespace
}  // namespace zq
