// Tests of tile action data: ".act" records read back as written, files refused whole, tile-set
// remaps, push circles with their limits, and the replay into the level's layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/tests/spritetest.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/tileactiondata.h"
#include "platform/tests/tempfolder.h"
#include "tools/tileactionwriter.h"
#include "tools/tilesetwriter.h"
#include "zqgen_lib/diagnostics/exception.h"

namespace zq {
namespace {

// Binary mode matters: the rewritten file is compared with the first one byte for byte.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a reference tile one cell high whose cells all refer to cell 0 of tile 1. The same circle
// byte is repeated over the tile.
_TILE referenceTile(int32_t number, int16_t width, uint8_t circles)
{
    _TILE tile;
    tile.type = TILE_REFERENCE;
    tile.number = number;
    tile.width = width;
    tile.height = 32;
    tile.cells = width / 32;
    tile.minTileAttribs.assign(size_t(tile.cells), 0);
    tile.refs.assign(size_t(tile.cells), _TILEREF{1, 0, nullptr, true});
    // A byte holds two cells, the first in its high four bits: 0x31 gives cell 0 the value 3 and
    // cell 1 the value 1. Two cells take 2 / 2 + 1 = 2 bytes, twenty take 11.
    tile.circles.assign(size_t(tile.cells / 2 + 1), circles);
    return tile;
}

// Collects the reported messages. It is a global because the handler below captures nothing.
std::string g_reported;

class TileActionTest : public ::testing::Test {
protected:
    // Writes two tile set files and loads them into slots 0 and 1. Tile numbers repeat neither by
    // chance nor by need: tiles 1 to 4 exist only in Ground, tile 9 only in Other, so a placement
    // replayed against the wrong set finds nothing.
    TileActionTest()
    {
        std::filesystem::create_directories(folder.path() + "/GFX");
        PureGfxPtr image(pureGfx_new(2, 64, 32));
        auto* pixels = reinterpret_cast<uint16_t*>(image->pData);
        std::fill(pixels, pixels + 64 * 32, uint16_t(0x7C00));
        CTileSetWriter ground;
        ground.addTile(makeImageTile(1, 64, 32, false), image.get(), {0, 12, false});
        ground.addTile(referenceTile(2, 64, 0x31), nullptr, {});  // cell 0: 3, cell 1: 1
        ground.addTile(referenceTile(3, 640, 0x11), nullptr, {});  // 20 circles
        ground.addTile(referenceTile(4, 64, 0), nullptr, {});
        EXPECT_TRUE(ground.write(gfx("Ground.tsn").c_str()));
        CTileSetWriter other;
        other.addTile(makeImageTile(9, 64, 32, false), image.get(), {0, 12, false});
        EXPECT_TRUE(other.write(gfx("Other.tsn").c_str()));
        map.loadTileSets({gfx("Ground.tsn"), gfx("Other.tsn")});
        // Emptied before the handler is set, so a test sees just the messages of its own calls and
        // none from the test before.
        g_reported.clear();
        _exception::setHandler([](const _string& message, bool) { g_reported += message.c_str(); });
    }
    // The handler is process-wide and has to be taken off again for the tests that follow.
    ~TileActionTest() override { _exception::setHandler(nullptr); }

    std::string gfx(const char* name) const { return folder.path() + "/GFX/" + name; }
    std::string level() const { return folder.path() + "/level"; }
    // Sends the writer's records through a real file and returns the number of circle records. The
    // buffer is refilled at its full size on each call, so nothing is left from an earlier one.
    // The checks are non-fatal because fatal ones need a void function.
    int32_t circlesOf(CTileActionWriter& writer)
    {
        EXPECT_TRUE(writer.write((level() + ".act").c_str()));
        // load takes the level path without ".act"; the writer above was given the full name.
        EXPECT_TRUE(actions.load(level().c_str()));
        circles.assign(kMaxPushCircles, {});
        return actions.getAllPushCircles(map, circles.data());
    }

    platform::test::TempFolder folder;
    CLevelMap map;
    CTileActionData actions;
    std::vector<_TILEPUSHCIRCLE> circles;
};

TEST_F(TileActionTest, RecordsReadBackAndRewriteToTheSameBytes)
{
    CTileActionWriter writer;
    writer.switchTileSet(1);
    writer.placeTile(2, 3, 4);
    // Fills the value and the eight trailing bytes with distinct numbers, so that a byte lost or
    // swapped on the way through the file would show.
    _TILEACTION removed;
    removed.value = -7;
    removed.rest = {1, 2, 3, 4, 5, 6, 7, 8};
    writer.add(removed);
    writer.switchTileSet(0);
    const std::string path = level() + ".act";
    ASSERT_TRUE(writer.write(path.c_str()));
    ASSERT_TRUE(actions.load(level().c_str()));
    ASSERT_EQ(actions.records.size(), 4u);
    // The two switches, to set 1 and back to set 0, were numbered 1 and 2.
    EXPECT_EQ(actions.lastSwitchSerial, 2);
    const _TILEACTION& place = actions.records[1];
    EXPECT_EQ(place.kind, TILEACTION_PLACE);
    EXPECT_EQ(place.value, 2);
    EXPECT_EQ(place.x, 3);
    EXPECT_EQ(place.y, 4);
    EXPECT_EQ(actions.records[2].rest, removed.rest);
    CTileActionWriter again;
    for (const _TILEACTION& record : actions.records)
        again.add(record);
    ASSERT_TRUE(again.write((path + "2").c_str()));
    EXPECT_EQ(readBytes(path + "2"), readBytes(path));
}

// A file that is missing, empty, cut inside a record or holds a record of no known kind is refused with
// what is wrong, and the records read before stay.
TEST_F(TileActionTest, AFileThatCannotServeIsRefusedAndTheListStays)
{
    CTileActionWriter writer;
    writer.switchTileSet(1);
    writer.placeTile(2, 3, 4);
    writer.placeTile(1, 5, 6);
    ASSERT_TRUE(writer.write((level() + ".act").c_str()));
    _TILEACTION unknown;
    unknown.kind = 7;
    CTileActionWriter garbage;
    garbage.placeTile(1, 0, 0);
    garbage.add(unknown);
    ASSERT_TRUE(garbage.write((folder.path() + "/garbage.act").c_str()));
    ASSERT_TRUE(CTileActionWriter().write((folder.path() + "/empty.act").c_str()));
    CTileActionWriter cut = writer;
    cut.setCutAt(37);  // two whole records and one byte
    ASSERT_TRUE(cut.write((folder.path() + "/cut.act").c_str()));

    struct Case {
        const char* level;
        const char* problem;
    };
    const Case cases[] = {
        {"none", "missing"},
        {"empty", "empty: the level has no tile placements"},
        {"cut", "truncated: 37 bytes are no whole number of 18-byte records"},
        {"garbage", "not a tile placement file: record 2 (byte 18) has the unknown kind 7"},
    };
    // The good file is loaded again before each bad one, so the three records and the serial
    // checked afterwards must have outlived the refusal. For the unknown kind, records count from
    // 1 and bytes from 0, so the second record starts at byte 18.
    for (const Case& c : cases) {
        ASSERT_TRUE(actions.load(level().c_str()));
        std::string problem;
        EXPECT_FALSE(actions.load((folder.path() + "/" + c.level).c_str(), &problem)) << c.level;
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(actions.records.size(), 3u) << c.level;
        EXPECT_EQ(actions.records[2].value, 1) << c.level;
        EXPECT_EQ(actions.lastSwitchSerial, 1) << c.level;
    }
}

TEST_F(TileActionTest, RemapsChain)
{
    CTileActionWriter writer;
    writer.switchTileSet(1);
    writer.placeTile(1, 0, 0);
    writer.switchTileSet(2);
    circlesOf(writer);
    // The pairs apply one after the other: 1 becomes 2 and then 5, and the record that was 2 from
    // the start also becomes 5.
    actions.remapTileSets({{1, 2}, {2, 5}});
    EXPECT_EQ(actions.records[0].x, 5);
    EXPECT_EQ(actions.records[1].x, 0);  // placements keep their cells
    EXPECT_EQ(actions.records[2].x, 5);
}

TEST_F(TileActionTest, ReferenceTilesGiveCirclesOnlyInTheirOwnSet)
{
    CTileActionWriter writer;
    writer.placeTile(2, 3, 4);  // before any switch: set 0
    writer.placeTile(4, 0, 0);  // all circle bytes zero: nothing
    writer.placeTile(1, 0, 0);  // an image tile: nothing
    writer.switchTileSet(1);
    writer.placeTile(2, 5, 5);  // set 1 has no tile 2
    writer.switchTileSet(7);    // not loaded
    writer.placeTile(2, 5, 5);
    ASSERT_EQ(circlesOf(writer), 3);
    // A tile with circles opens with a record of radius -1, which is counted too: one such record
    // and two circles make 3.
    EXPECT_EQ(circles[0].radius, -1);
    // The circle sits in the middle of its cell, and its radius is the four-bit value times 32:
    // cell (3, 4) gives (112, 144) with radius 3 * 32 = 96. The neighbour has the value 1 and
    // radius 32.
    EXPECT_EQ((std::vector<int16_t>{circles[1].x, circles[1].y, circles[1].radius}),
              (std::vector<int16_t>{3 * 32 + 16, 4 * 32 + 16, 96}));
    EXPECT_EQ((std::vector<int16_t>{circles[2].x, circles[2].y, circles[2].radius}),
              (std::vector<int16_t>{4 * 32 + 16, 4 * 32 + 16, 32}));
    EXPECT_TRUE(g_reported.empty());
}

TEST_F(TileActionTest, CircleLimitsAreReported)
{
    CTileActionWriter crowded;
    crowded.placeTile(3, 0, 0);
    // Twenty circles and the leading record. The limit is reported, yet the circles beyond it are
    // still returned.
    EXPECT_EQ(circlesOf(crowded), 21);
    const std::string tileText = "max. pushcircle/object limit hit in tile: 3 (" + gfx("Ground.tsn") + ")...";
    size_t reports = 0;
    for (size_t at = g_reported.find(tileText); at != std::string::npos; at = g_reported.find(tileText, at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u);  // the 19th and the 20th circle

    g_reported.clear();
    CTileActionWriter many;
    // 2731 * 3 = 8193 records. The placements run in rows of 100 cells, so the last one is at (30,
    // 27).
    for (int32_t i = 0; i < 2731; ++i)  // three records each: one more than there is room for
        many.placeTile(2, uint16_t(i % 100), uint16_t(i / 100));
    EXPECT_EQ(circlesOf(many), kMaxPushCircles);
    EXPECT_NE(g_reported.find("CTileActionData::getAllPushCircles:\nmax. pushcircle limit hit..."), std::string::npos);

    // While a try section is open, the same report is thrown instead of going to the handler. The
    // section has to be closed again, or later reports would throw as well.
    _exception::tryOpen();
    EXPECT_THROW(circlesOf(many), _exception);
    _exception::tryClose();
}

TEST_F(TileActionTest, PlacementsReplayIntoFreshLayersAndAGrid)
{
    CTileActionWriter writer;
    writer.switchTileSet(0);
    writer.placeTile(1, 2, 3);
    writer.placeTile(77, 0, 0);  // no such tile
    writer.switchTileSet(1);
    writer.placeTile(9, 2, 3);
    ASSERT_TRUE(writer.write((level() + ".act").c_str()));
    ASSERT_TRUE(actions.load(level().c_str()));
    CLevelData data(map);
    data.create(256, 256, 5);
    // Puts something into the layers beforehand; the replay has to clear it, as the check for
    // kNoMinTile shows.
    data.insertMinTile(0, 0, 0);
    CBuildingGrid grid;
    rebuildLevelTiles(actions, data, &grid);
    // The tiles of both sets land on cell (2, 3) and stack, which takes two layers. The missing
    // tile 77 adds nothing.
    EXPECT_EQ(data.layerCount(), 2);
    EXPECT_EQ(data.getTile(0, 0, 0), kNoMinTile);
    EXPECT_EQ(data.getLayerCountAt(2, 3), 2);
    EXPECT_EQ(data.getTile(0, 3, 3), 1);
    // Min-tiles of set 1 are numbered from the base of its own store, so the first cell of tile 9
    // appears in the layers as that base.
    EXPECT_TRUE(data.hasMinTileAt(2, 3, uint16_t(map.store(1).base)));
    EXPECT_EQ(grid.cells().getWidth(), 5);
    EXPECT_EQ(grid.cells().getHeight(), 9);
}

}  // namespace
}  // namespace zq
