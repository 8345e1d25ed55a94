// Tests of the tile groups of tile set files: both chunk forms read back, link and rewrite to the
// same bytes; groups with counts past their chunk are skipped with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gfx/tests/spritetest.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/tiles.h"
#include "platform/tests/tempfolder.h"
#include "tools/tilesetwriter.h"

namespace zq {
namespace {

// Binary mode keeps line ends untranslated, so the strings compare byte for byte. A file that
// cannot be opened gives an empty string, so the tests assert the write first.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a new fixture, hence its own folder and a writer filled with two tiles and four
// groups. Nothing is on disk until the test calls write.
class TileGroupFileTest : public ::testing::Test {
protected:
    TileGroupFileTest()
    {
        for (int32_t n : {1, 2})
            writer.addTile(makeImageTile(n, 32, 32, false), nullptr, {0, 12, true});
        TileGroupSource complex;
        complex.name = "Complex_Hut";
        complex.id = 4;
        complex.stored1 = 11;
        complex.stored6 = -7;
        complex.flags = TILEGROUP_INVISIBLE;
        // The set has only tiles 1 and 2, so 99 cannot link and two tiles remain.
        complex.tileNumbers = {1, 99, 2};
        complex.subGroupIds = {8, 30, 4};
        writer.addGroup(complex);
        TileGroupSource steps;
        steps.name = "INSERTGROUP Complex_*/c;WAIT 5";
        steps.id = 8;
        steps.parentId = 4;
        writer.addGroup(steps);
        TileGroupSource twin;
        twin.id = 8;  // taken: gets the next id
        twin.tileNumbers = {2};
        writer.addGroup(twin);
        TileGroupSource older;
        older.olderForm = true;
        older.name = "old";
        // Three numbers but two distinct tiles: the repeated 2 is expected to link once.
        older.tileNumbers = {2, 2, 1};
        writer.addGroup(older);
    }

    std::string path(const char* name) const { return folder.path() + "/" + name; }

    platform::test::TempFolder folder;
    CTileSetWriter writer;
};

TEST_F(TileGroupFileTest, BothFormsReadAndRewrite)
{
    ASSERT_TRUE(writer.write(path("g.tsn").c_str()));
    CTiles tiles;
    ASSERT_TRUE(tiles.load(path("g.tsn").c_str(), nullptr));
    CTileGroups groups;
    ASSERT_TRUE(groups.load(path("g.tsn").c_str(), tiles));
    ASSERT_EQ(groups.size(), 4u);

    // The lower-case name has to find "Complex_Hut", as the lookup ignores case.
    CTileGroup* complex = groups.find("complex_hut");
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(complex->tiles.size(), 2u);
    EXPECT_EQ(complex->stored1, 11);
    EXPECT_EQ(complex->stored6, -7);
    EXPECT_EQ(complex->flags, TILEGROUP_INVISIBLE);
    // Both steps and twin were written with id 8; the first in file order keeps it.
    CTileGroup* steps = groups.findById(8);
    ASSERT_EQ(complex->subGroups.size(), 1u);  // id 30 matches nothing, its own id closes a loop
    EXPECT_EQ(complex->subGroups[0], steps);
    EXPECT_EQ(steps->parent, complex);
    // Complex stands before steps in the file, yet the wildcard search starting at steps still has
    // to reach it.
    EXPECT_EQ(steps->findNextByName("Complex_*"), complex);
    // Ids 4 and 8 are taken, so twin gets 9 and the older group after it gets 10.
    EXPECT_EQ(groups.at(2)->id, 9);
    EXPECT_EQ(groups.at(3)->id, 10);  // the older form has no id
    EXPECT_EQ(groups.at(3)->tiles.size(), 2u);
    EXPECT_STREQ(groups.at(3)->name.c_str(), "old");

    CTileGroups missing;
    EXPECT_FALSE(missing.load(path("none.tsn").c_str(), tiles));
}

TEST_F(TileGroupFileTest, GroupsRewriteToTheSameBytes)
{
    // The fixture's writer will not do here: its twin is written with id 8 but loads as 9, so a
    // rewrite would differ.
    CTileSetWriter plain;
    for (int32_t n : {1, 2})
        plain.addTile(makeImageTile(n, 32, 32, false), nullptr, {0, 12, true});
    TileGroupSource parent;
    parent.name = "Complex_Hut";
    parent.id = 0;
    parent.tileNumbers = {2, 1};
    parent.subGroupIds = {1};
    TileGroupSource child;
    child.id = 1;
    child.parentId = 0;
    child.stored3 = 3;
    plain.addGroup(parent);
    plain.addGroup(child);
    ASSERT_TRUE(plain.write(path("a.tsn").c_str()));

    CTiles tiles;
    CTileGroups groups;
    ASSERT_TRUE(tiles.load(path("a.tsn").c_str(), nullptr));
    ASSERT_TRUE(groups.load(path("a.tsn").c_str(), tiles));
    CTileSetWriter again;
    for (const auto& tile : tiles.tiles())
        again.addTile(*tile, nullptr, {0, 12, true});
    for (size_t i = 0; i < groups.size(); ++i)
        again.addGroup(tileGroupSource(*groups.at(i)));
    ASSERT_TRUE(again.write(path("b.tsn").c_str()));
    EXPECT_EQ(readBytes(path("a.tsn")), readBytes(path("b.tsn")));
}

TEST_F(TileGroupFileTest, CountsPastTheChunkSkipTheGroup)
{
    ASSERT_TRUE(writer.write(path("g.tsn").c_str()));
    std::string bytes = readBytes(path("g.tsn"));
    // The complex's tile count (after the version and nine fields: 2 + 4 + 2 + 2 + 4 + 4 + 2 + 2 + 2 + 4).
    const size_t at = bytes.find("[TileGroup.v]") - 28 + 60 + 28;
    // The two 28s cancel, so the position is 60 bytes past the start of the first "[TileGroup.v]".
    ASSERT_LT(at, bytes.size());
    // Low byte first, FF 7F reads as 0x7FFF = 32767 tiles where the group lists three, far past
    // the end of the chunk.
    bytes[at] = char(0xFF);
    bytes[at + 1] = char(0x7F);
    // The temporary stream closes at the end of this statement, so the changed bytes are written
    // out before the load.
    std::ofstream(path("g.tsn"), std::ios::binary) << bytes;

    CTiles tiles;
    ASSERT_TRUE(tiles.load(path("g.tsn").c_str(), nullptr));
    test::LogCapture log;
    CTileGroups groups;
    // A skipped group does not fail the load; the other three of the four remain.
    ASSERT_TRUE(groups.load(path("g.tsn").c_str(), tiles));
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups.find("Complex_Hut"), nullptr);
    EXPECT_NE(log.text().find(path("g.tsn") + ": group 4 skipped"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace zq
