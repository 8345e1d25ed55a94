// Tests of the readable ground sources: tile sets and a level written from text read back as
// described, and every malformed line is refused naming the file and the line.
#include <gtest/gtest.h>

#include "map/level/leveldata.h"
#include "map/level/levelfile.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "map/tilegroups/tilegroups.h"
#include "platform/tests/tempfolder.h"
#include "tools/levelsource.h"
#include "tools/tilesetsource.h"

namespace zq {
namespace {

// These sets feed both tests: the first writes them to a folder and loads them back, the second
// uses them as the good sets its bad level lines are checked against. Image 1 is 64 x 32 pixels,
// so two 32-pixel cells, and reference 2 takes its cells from it and therefore gives two circle
// codes. Attributes are written in hexadecimal without a prefix.
constexpr const char* kTileSets =
    "tileset A.tsn\n"
    "image 1 at 0 0 size 64 32 colour 102030 code floor3 attrib 80000000 effect 5  # comment\n"
    "reference 2 at 0 32 size 64 32 of 1 circles 3 0\n"
    "group 1 parent - name \"outer\" tiles 1\n"
    "group 2 parent 1 invisible name \"INSERTGROUP outer; WAIT 5\" tiles 2\n"
    // The building sets every level loads beside its own.
    "tileset HumanBuildings.tsn\nimage 1 at 0 0 size 32 32 colour 0 code 0 attrib 0\n"
    "tileset AIBuildings.tsn\nimage 1 at 0 0 size 32 32 colour 0 code 0 attrib 0\n"
    "tileset CultBuildings.tsn\nimage 1 at 0 0 size 32 32 colour 0 code 0 attrib 0\n";

// The text goes through the same files and the same loader as a real level, so the checks cover
// the parsers, the writers and LoadLevelData together.
TEST(MapSources, TileSetsAndALevelReadBackAsDescribed)
{
    platform::test::TempFolder folder;
    CTileSetSource sets;
    ASSERT_TRUE(sets.parse(kTileSets, "sets.txt")) << sets.error();
    ASSERT_TRUE(sets.write(folder.path()));
    // The level source needs the parsed sets, because it looks up the tiles that its lines name.
    CLevelSource source(sets);
    // The map has 8 x 4 cells. Tile 1 is two cells wide, so filling columns 0 to 3 and rows 0 to 1
    // takes two tiles across and two down, four records in all.
    ASSERT_TRUE(source.parse("level lv\nsize 256 128\ntileset A.tsn\nuse 0\nfill 1 0 0 3 1\nplace 2 1 3\n", "lv.txt"))
        << source.error();
    ASSERT_TRUE(source.write(folder.path()));

    CLevelMap map;
    CLevelData level(map);
    CTileActionData actions;
    ASSERT_TRUE(LoadLevelData((folder.path() + "/lv").c_str(), map, level, actions, (folder.path() + "/").c_str()));
    EXPECT_EQ(level.width(), 256);
    ASSERT_EQ(actions.records.size(), 6u);  // a switch, four fills, one placement
    // The records are applied to the level before its attributes are looked at.
    rebuildLevelTiles(actions, level, nullptr);
    const _TILE* image = map.tiles(0).findByNumber(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->effectCode(), 5);
    EXPECT_EQ(image->minTileAttribs[1] & 0x0FFF, 0x0800 | 0x83);
    // The attribute grid has 16-pixel cells, so (7, 3) lies in the 32-pixel cell (3, 1), the last
    // corner of the fill.
    EXPECT_EQ(level.attributeAt(7, 3), 0x80000000u);
    // Circle code 3 of the first cell reads back as 0x30, which is 3 shifted up by four bits.
    EXPECT_EQ(map.tiles(0).findByNumber(2)->circles[0], 0x30);
    std::vector<_TILEPUSHCIRCLE> circles(kMaxPushCircles);
    EXPECT_EQ(actions.getAllPushCircles(map, circles.data()), 2);
    CTileGroup* outer = g_tileGroupTables[0].find("outer");
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->subGroups.size(), 1u);
    EXPECT_EQ(outer->subGroups[0]->flags, TILEGROUP_INVISIBLE);
    // The quotes keep the spaces and the semicolon inside one name.
    EXPECT_STREQ(outer->subGroups[0]->name.c_str(), "INSERTGROUP outer; WAIT 5");
}

TEST(MapSources, MalformedLinesAreRefusedWithTheirPlace)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A wrong value inside a known line is answered with the start of that line's usage, a wrong
    // reference with the number it could not find.
    const Case tileSetCases[] = {
        {"image 1 at 0 0 size 32 32 colour 0 code 0 attrib 0\n", "s.txt(1): 'image' before the first tileset"},
        {"tileset A\nimage 1 at 0 0 size 33 32 colour 0 code 0 attrib 0\n", "s.txt(2): image <number>"},
        {"tileset A\nimage 1 at 0 0 size 32 32 colour 0 code 200 attrib 0\n", "s.txt(2): image <number>"},
        {"tileset A\nreference 2 at 0 0 size 64 32 of 9 circles 1 1\n", "s.txt(2): reference 2: no image tile 9"},
        {"tileset A\nimage 1 at 0 0 size 32 32 colour 0 code 0 attrib 0\nreference 2 at 0 0 size 32 32 of 1 circles\n",
         "s.txt(3): reference 2: one circle code per cell"},
        {"tileset A\ngroup 1 parent - name \"g\" tiles 4\n", "s.txt(2): group 1: no tile 4"},
        {"tileset A\npaint\n", "s.txt(2): unknown line 'paint'"},
    };
    for (const Case& c : tileSetCases) {
        CTileSetSource sets;
        EXPECT_FALSE(sets.parse(c.text, "s.txt"));
        // Only the start is compared, so the wording after it is free to change.
        EXPECT_EQ(sets.error().rfind(c.error, 0), 0u) << sets.error();
    }
    CTileSetSource sets;
    ASSERT_TRUE(sets.parse(kTileSets, "sets.txt"));
    const Case levelCases[] = {
        {"size 100 64\n", "l.txt(1): size takes"},
        {"level x\nsize 64 64\ntileset A.tsn\nplace 7 0 0\n", "l.txt(4): no tile 7 in A.tsn"},
        {"level x\nsize 64 64\ntileset A.tsn\nplace 1 2 0\n", "l.txt(4): place <tile>"},
        {"level x\nsize 64 64\ntileset A.tsn\nfill 1 0 0 2 0\n", "l.txt(4): fill <tile>"},
        {"level x\nuse 1\n", "l.txt(2): use names a tile set listed before"},
        {"level x\n", "l.txt(1): a level needs its path and size"},
    };
    for (const Case& c : levelCases) {
        CLevelSource level(sets);
        EXPECT_FALSE(level.parse(c.text, "l.txt"));
        EXPECT_EQ(level.error().rfind(c.error, 0), 0u) << level.error();
    }
}

}  // namespace
}  // namespace zq
