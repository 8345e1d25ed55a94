#include "map/tilegroups/tilegroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "map/tiles/chunkdata.h"
#include "map/tiles/tiles.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {
namespace {

// A tile-group table of one group: the "[TileGroups]" chunk with its count, then a "[TileGroup]"
// chunk whose header gives claimedSize as its data size, followed by the data bytes there are.
std::vector<uint8_t> groupTable(int32_t claimedSize, const std::vector<uint8_t>& data)
{
    constexpr int32_t kTable = CChunkFile::kMagicSize;
    constexpr int32_t kGroup = kTable + CChunkHeader::kSize + 2;
    std::vector<uint8_t> bytes(size_t(kGroup + CChunkHeader::kSize) + data.size());
    std::memcpy(bytes.data(), "CCHK", 4);
    CChunkHeader table;
    std::strcpy(table.name, "[TileGroups]");
    table.ownOffset = kTable;
    table.next = kGroup;
    table.dataSize = 2;
    table.dataOffset = kTable + CChunkHeader::kSize;
    table.encode(bytes.data() + kTable);
    bytes[size_t(table.dataOffset)] = 1;  // one group
    CChunkHeader group;
    std::strcpy(group.name, "[TileGroup]");
    group.ownOffset = kGroup;
    group.prev = kTable;
    group.dataSize = claimedSize;
    group.dataOffset = kGroup + CChunkHeader::kSize;
    group.encode(bytes.data() + kGroup);
    std::copy(data.begin(), data.end(), bytes.begin() + group.dataOffset);
    return bytes;
}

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
        ASSERT_TRUE(file.openImage(groupTable(c.claimed, c.data), "groups.tsn"));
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
    constexpr int32_t kTable = CChunkFile::kMagicSize;
    constexpr int32_t kGroup = kTable + CChunkHeader::kSize + 2;
    constexpr int32_t kFirst = kGroup + CChunkHeader::kSize + 2;
    constexpr int32_t kSecond = kFirst + CChunkHeader::kSize;
    std::vector<uint8_t> bytes(size_t(kSecond + CChunkHeader::kSize));
    std::memcpy(bytes.data(), "CCHK", 4);
    const auto put = [&bytes](int32_t at, const char* name, int32_t dataSize, int32_t firstChild, int32_t next,
                              int32_t parent) {
        CChunkHeader h;
        std::strcpy(h.name, name);
        h.ownOffset = at;
        h.firstChild = firstChild;
        h.next = next;
        h.parent = parent;
        h.dataSize = dataSize;
        h.dataOffset = at + CChunkHeader::kSize;
        h.encode(bytes.data() + at);
    };
    put(kTable, "[TileGroups]", 2, 0, kGroup, 0);
    bytes[size_t(kTable + CChunkHeader::kSize)] = 1;  // one group
    put(kGroup, "[TileGroup]", 2, kFirst, 0, 0);      // older form, no tiles
    put(kFirst, "[Other]", 0, 0, kSecond, kGroup);
    put(kSecond, "[Another]", 0, 0, kFirst, kGroup);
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
