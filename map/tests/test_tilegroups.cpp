#include "map/tilegroups/tilegroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "map/tests/damagedtilegroups.h"
#include "map/tiles/chunkdata.h"
#include "map/tiles/tiles.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {
namespace {

// A chunk is read whole however long, and a size past the end of the file is refused before the
// bytes it claims are taken (a damaged table would otherwise have every group take gigabytes).
TEST(TileGroups, AChunkIsReadWholeAndASizePastTheFileIsRefusedBeforeItsBytesAreTaken)
{
    std::vector<uint8_t> longData(70000);
    for (size_t i = 0; i < longData.size(); ++i)
        longData[i] = uint8_t(i * 7);
    const struct {
        const char* what;
        int32_t claimed;
        std::vector<uint8_t> data;
        bool read;
    } cases[] = {
        {"empty", 0, {}, true},
        {"short", 3, {1, 2, 3}, true},
        {"longer than one piece", 70000, longData, true},
        {"one byte past the end", 4, {1, 2, 3}, false},
        {"far past the end", 0x7FFFFFF0, {1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CChunkFile file;
        ASSERT_TRUE(file.openImage(test::tileGroupTable(c.claimed, c.data), "groups.tsn"));
        ASSERT_TRUE(file.findChunkPath("[TileGroups]"));
        ASSERT_TRUE(file.gotoNextChunk());
        std::vector<uint8_t> read;
        EXPECT_EQ(readChunkBytes(file, read), c.read);
        if (c.read) {
            EXPECT_EQ(read, c.data);
        }
        EXPECT_LE(read.capacity(), c.data.size() + 65536);
    }
}

// A group whose sub-chunks link in a ring (each names the other as the next) is read once, without
// its name, instead of walking the ring for ever.
TEST(TileGroups, SubChunksLinkedInARingAreWalkedOnce)
{
    const std::vector<uint8_t> bytes = test::tileGroupRing();
    platform::test::TempFolder temp;
    const std::string path = temp.path() + "/ring.tsn";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CTiles tiles;
    CTileGroups groups;
    ASSERT_TRUE(groups.load(path.c_str(), tiles));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.at(0)->name.c_str(), nullptr);
}

TEST(TileGroups, ReferencesSearchTheTablesInIndexOrder)
{
    CTileGroup* later = g_tileGroupTables[40].add("Crater");
    CTileGroup* earlier = g_tileGroupTables[2].add("crater");
    int16_t index = -1;
    EXPECT_EQ(findTileGroupInTables("CRATER", &index), earlier);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(findTileGroupInTables("hill", &index), nullptr);
    EXPECT_EQ(index, 2);

    CResString ref("crater");
    EXPECT_EQ(ref.getTileGroup(true), earlier);
    EXPECT_EQ(ref.tableIndex(), 2);
    EXPECT_EQ(ref.owner(), &g_resFinderTileGroup);
    g_resFinderTileGroup.resetAll();
    g_tileGroupTables[2].clear();
    EXPECT_EQ(ref.getTileGroup(false), later);
    EXPECT_EQ(ref.tableIndex(), 40);
    g_tileGroupTables[40].clear();
}

}  // namespace
}  // namespace zq
