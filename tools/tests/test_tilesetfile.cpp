// Tests of tile set files: the writer's files read back to the same tiles and rewrite to the same
// bytes, the older record forms read alike, damaged tiles are left out of a whole file, and files cut
// short or not of the format are refused whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gfx/tests/spritetest.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tilerecord.h"
#include "map/tiles/tiles.h"
#include "platform/tests/tempfolder.h"
#include "tools/tilesetwriter.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {
namespace {

// Reads in binary mode, so line ends stay as they are. An unreadable file gives an empty string,
// the same as an empty one.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two cells of 32 by 32, with one reference, one code and one circle value for each. Both
// references name tile 1, but only the first has the flag that asks the loader to resolve it to a
// pointer.
_TILE referenceTile(int32_t number)
{
    _TILE tile;
    tile.type = TILE_REFERENCE;
    tile.number = number;
    tile.width = 64;
    tile.height = 32;
    tile.cells = 2;
    tile.minTileAttribs.assign(2, 0);
    tile.refs = {{1, 2, nullptr, true}, {1, 0, nullptr, false}};
    tile.circles = {0x31, 0};
    return tile;
}

// The numbers are copied into room the tile already has, without a check, so the list must not be
// longer than that. The current variant is an index into the list, not a tile number.
_TILE variantTile(int32_t number, std::vector<int32_t> variants, int32_t current)
{
    _TILE tile;
    tile.type = TILE_VARIANT;
    tile.number = number;
    tile.variantCount = int32_t(variants.size());
    tile.currentVariant = current;
    std::copy(variants.begin(), variants.end(), tile.variants.begin());
    return tile;
}

// The first number goes before the second: (0, 1) resolves to tile 1 because the first is zero,
// while (3, 1) resolves to tile 3.
_TILE proxyTile(int32_t number, int32_t first, int32_t second)
{
    _TILE tile;
    tile.type = TILE_PROXY;
    tile.number = number;
    tile.standsFor = first;
    tile.standsForCells = second;
    return tile;
}

class TileSetFileTest : public ::testing::Test {
protected:
    // The image is 64 by 96 with two bytes a pixel, which makes six cells of 32 by 32, numbered
    // row by row. The tests rely on cells 0 and 1 being empty and cells 2 to 5 being filled.
    TileSetFileTest() : image(pureGfx_new(2, 64, 96))
    {
        auto* pixels = reinterpret_cast<uint16_t*>(image->pData);
        for (int32_t i = 0; i < 64 * 96; ++i)
            pixels[i] = i < 64 * 32 ? 0 : 0x1234;  // the top row of cells is empty
        imageTile = makeImageTile(1, 64, 96, false);
        // Cell 0 is empty in pixels but has an attribute, which sets it apart from cell 1, which
        // has neither.
        imageTile.attribs[0] = 0x55;
        std::snprintf(imageTile.text1.data(), kTileTextSize, "grass");
    }

    std::string path(const char* name) const { return folder.path() + "/" + name; }

    // The sample set: an image tile without min-tile codes, references in three forms, a
    // variant naming a missing tile and proxies.
    CTileSetWriter sampleWriter()
    {
        CTileSetWriter writer;
        writer.addTile(imageTile, image.get(), {0, 12, false});
        writer.addTile(referenceTile(3), nullptr, {168, 12, true});
        writer.addTile(referenceTile(9), nullptr, {164, 16, true});
        writer.addTile(referenceTile(5), nullptr, {kReferenceTileOldSize, 16, true});
        // The current variant is index 1, so the tile points at 77, which the set does not hold.
        writer.addTile(variantTile(6, {1, 77}, 1));
        writer.addTile(proxyTile(7, 0, 1));
        writer.addTile(proxyTile(8, 3, 1));
        return writer;
    }

    platform::test::TempFolder folder;
    PureGfxPtr image;
    _TILE imageTile;
};

TEST_F(TileSetFileTest, ReadsBackAndRewritesTheSameBytes)
{
    ASSERT_TRUE(sampleWriter().write(path("a.tsn").c_str()));
    CTiles tiles;
    ASSERT_TRUE(tiles.load(path("a.tsn").c_str(), nullptr));
    ASSERT_EQ(tiles.tiles().size(), 7u);
    // One above the highest number, 9, which is not the last in the file: the order is 1, 3, 9, 5,
    // 6, 7, 8.
    EXPECT_EQ(tiles.nextNumber, 10);

    // One form for each tile in the order of sampleWriter, the last three being the defaults for
    // the variant and the proxies. A tile added there needs an entry here, or the rewrite differs.
    const TileWriteForm forms[] = {{0, 12, false}, {168, 12, true}, {164, 16, true}, {kReferenceTileOldSize, 16, true},
                                   {}, {}, {}};
    CTileSetWriter again;
    // The pixels are handed over from the fixture again, not taken from the loaded table.
    for (size_t i = 0; i < tiles.tiles().size(); ++i)
        again.addTile(*tiles.tiles()[i], i == 0 ? image.get() : nullptr, forms[i]);
    ASSERT_TRUE(again.write(path("b.tsn").c_str()));
    EXPECT_EQ(readBytes(path("a.tsn")), readBytes(path("b.tsn")));

    const _TILE& grass = *tiles.findByNumber(1);
    EXPECT_EQ(grass.attribs[0], 0x55u);
    EXPECT_STREQ(grass.text1.data(), "grass");
    EXPECT_EQ(grass.cells, 6);
}

TEST_F(TileSetFileTest, OlderReferenceFormsReadAlike)
{
    ASSERT_TRUE(sampleWriter().write(path("a.tsn").c_str()));
    CTiles tiles;
    ASSERT_TRUE(tiles.load(path("a.tsn").c_str(), nullptr));
    _TILE* image1 = tiles.findByNumber(1);
    for (const int32_t number : {3, 9, 5}) {
        const _TILE& ref = *tiles.findByNumber(number);
        ASSERT_EQ(ref.refs.size(), 2u) << number;
        EXPECT_EQ(ref.refs[0].tileNumber, 1) << number;
        EXPECT_EQ(ref.refs[0].cell, 2) << number;
        EXPECT_EQ(ref.refs[0].tile, image1) << number;
        EXPECT_EQ(ref.refs[1].tile, nullptr) << number;  // the file did not ask for resolution
        EXPECT_EQ(ref.circles[0], number == 5 ? 0 : 0x31) << number;  // the older form has no circles
    }
    // Starts at a value no cell has, so the 2 below shows that the call filled it in.
    int32_t cell = -1;
    EXPECT_EQ(resolveTileCell(tiles.findByNumber(9), 0, tiles, &cell), image1);
    EXPECT_EQ(cell, 2);
    EXPECT_EQ(resolveTileCell(tiles.findByNumber(9), 1, tiles, &cell), nullptr);
}

TEST_F(TileSetFileTest, DefaultCodesAndResolution)
{
    ASSERT_TRUE(sampleWriter().write(path("a.tsn").c_str()));
    CMinTiles store;  // outlives the table, which releases its min-tiles
    CTiles tiles;
    ASSERT_TRUE(tiles.load(path("a.tsn").c_str(), &store));
    _TILE* grass = tiles.findByNumber(1);
    // Two cells to a row: the codes fall by 8 with each row, from 12 at the top to -4 at the
    // bottom.
    const int8_t expected[] = {12, 12, 4, 4, -4, -4};
    // Only the low byte is compared, read as signed, so -4 is the byte 0xFC.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(int8_t(grass->minTileAttribs[size_t(i)] & 0xFF), expected[i]) << i;
    // Loading with a store moves the pixels into min-tiles, so the tile keeps no image.
    EXPECT_EQ(grass->image, nullptr);
    // Four filled cells and cell 0 make five. The filled cells have the same pixels and still get
    // an entry each, so equal min-tiles are not merged.
    EXPECT_EQ(store.count, 5);  // the cell with an attribute keeps an entry, the other empty one none
    EXPECT_EQ(grass->minTileNumbers[1], kNoMinTile);
    EXPECT_EQ(store.entry(grass->minTileNumbers[2])->pixels[0], 0x1234);

    EXPECT_EQ(resolveTile(tiles.findByNumber(6), tiles), nullptr);
    EXPECT_EQ(resolveTile(tiles.findByNumber(7), tiles), grass);
    // Resolution stops at the reference tile itself and does not go on to tile 1, which its cells
    // name.
    EXPECT_EQ(resolveTile(tiles.findByNumber(8), tiles), tiles.findByNumber(3));
    // A proxy answers with the min-tile of the tile it stands for, while the variant below, which
    // resolves to nothing, gives kNoMinTile.
    EXPECT_EQ(getMinTileIndex(tiles.findByNumber(7), 2, tiles), grass->minTileNumbers[2]);
    EXPECT_EQ(getMinTileIndex(tiles.findByNumber(6), 2, tiles), kNoMinTile);
}

TEST_F(TileSetFileTest, DamagedTilesAreSkippedWithAMessage)
{
    // Each case starts from a valid tile and spoils one property, so a skipped tile points to one
    // check.
    struct Case {
        const char* what;
        _TILE tile;
    };
    _TILE wide = makeImageTile(11, 64, 64, false);
    wide.width = 33;
    _TILE tooMany = variantTile(12, {1}, 0);
    tooMany.variantCount = 17;
    // Two variants allow the indexes 0 and 1, so 2 is the first one outside.
    _TILE outside = variantTile(13, {1, 1}, 2);
    // A tile of 64 by 64 has four cells; three attributes are one too few.
    _TILE badAttribs = makeImageTile(14, 64, 64, false);
    badAttribs.attribs.resize(3);
    _TILE text = makeImageTile(15, 32, 32, false);
    // Filling the whole text leaves no terminating zero.
    std::fill(text.text2.begin(), text.text2.end(), 'x');
    _TILE codes = makeImageTile(16, 64, 64, false);
    codes.minTileAttribs.resize(5);
    _TILE refs = referenceTile(17);
    refs.refs.resize(1);
    _TILE circles = referenceTile(18);
    circles.circles.resize(5);
    // 9000 is no multiple of 32 and does not agree with the two cells that the record still
    // states.
    _TILE tall = referenceTile(19);
    tall.height = 9000;
    Case cases[] = {{"width 33", std::move(wide)}, {"17 variants", std::move(tooMany)},
                    {"current outside", std::move(outside)}, {"attribs", std::move(badAttribs)},
                    {"text", std::move(text)}, {"codes", std::move(codes)}, {"refs", std::move(refs)},
                    {"circles", std::move(circles)}, {"height 9000", std::move(tall)}};
    for (Case& c : cases) {
        CTileSetWriter writer;
        // A good tile goes first, so the test also sees that a damaged one does not take its
        // neighbour with it.
        writer.addTile(imageTile, nullptr, {0, 12, true});
        writer.addTile(c.tile);
        ASSERT_TRUE(writer.write(path("bad.tsn").c_str())) << c.what;
        test::LogCapture log;
        CTiles tiles;
        ASSERT_TRUE(tiles.load(path("bad.tsn").c_str(), nullptr)) << c.what;
        EXPECT_EQ(tiles.tiles().size(), 1u) << c.what;
        EXPECT_NE(log.text().find(path("bad.tsn") + ": tile " + std::to_string(c.tile.number) + " skipped"),
                  std::string::npos)
            << c.what << ": " << log.text();
    }
}

TEST_F(TileSetFileTest, AnImageThatDoesNotFitItsTileIsSkipped)
{
    // One image has the right depth but covers a single cell of the six; the other has the right
    // size but four bytes a pixel.
    PureGfxPtr small(pureGfx_new(2, 32, 32));
    PureGfxPtr deep(pureGfx_new(4, 64, 96));
    for (const PUREGFX* bad : {small.get(), deep.get()}) {
        CTileSetWriter writer;
        writer.addTile(imageTile, image.get(), {0, 12, false});
        writer.addTile(makeImageTile(2, 64, 96, false), bad, {0, 12, false});
        ASSERT_TRUE(writer.write(path("bad.tsn").c_str()));
        test::LogCapture log;
        CMinTiles store;
        CTiles tiles;
        ASSERT_TRUE(tiles.load(path("bad.tsn").c_str(), &store));
        EXPECT_EQ(tiles.tiles().size(), 1u);
        EXPECT_NE(log.text().find(path("bad.tsn") + ": tile 2 skipped"), std::string::npos) << log.text();
    }
}

// A file cut anywhere, one that is no chunk file and one without "[TSTiles]" are refused whole
// with what is wrong; the table and the store keep what they held.
TEST_F(TileSetFileTest, FilesThatCannotServeAreRefusedWhole)
{
    CTileSetWriter writer = sampleWriter();
    ASSERT_TRUE(writer.write(path("whole.tsn").c_str()));
    const std::string whole = readBytes(path("whole.tsn"));
    const int64_t size = int64_t(whole.size());
    const auto writeBytes = [this](const char* name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    };
    CMinTiles store;
    CTiles tiles;
    // A good load comes first, so that each refusal below has contents it could disturb.
    ASSERT_TRUE(tiles.load(path("whole.tsn").c_str(), &store));
    const size_t tileCount = tiles.tiles().size();
    const int32_t minTiles = store.count;
    // With an empty store the later comparisons would hold whatever a refused load did.
    ASSERT_GT(minTiles, 0);

    // The cuts run from the first few bytes to the loss of just the last one, which is enough to
    // refuse the file.
    for (const int64_t cut : {int64_t(3), int64_t(70), size / 2, size - 1}) {
        // The limit stays set on the writer, and each round replaces it; write still reports
        // success for the shortened file.
        writer.setCutAt(cut);
        ASSERT_TRUE(writer.write(path("cut.tsn").c_str()));
        std::string problem;
        EXPECT_FALSE(tiles.load(path("cut.tsn").c_str(), &store, &problem)) << cut;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(problem.rfind("truncated: ", 0), 0u) << cut << ": " << problem;
        EXPECT_EQ(tiles.tiles().size(), tileCount) << cut;
        EXPECT_EQ(store.count, minTiles) << cut;
    }

    CChunkFile other;
    ASSERT_TRUE(other.open(path("other.tsn").c_str(), CChunkFile::kModeCreate));
    // A well-formed chunk file with an unrelated chunk gets past the first check and fails only on
    // the missing one. It is closed here so that the load sees it complete.
    ASSERT_TRUE(other.addNamedChunk("[mapSize]") && other.writeChunkLong(64) && other.close());
    writeBytes("garbage.tsn", "this is no tile set at all");
    writeBytes("empty.tsn", "");
    struct Case {
        const char* file;
        const char* problem;
    };
    // The first file is never created, while the empty one exists with no bytes; the two have to
    // be told apart.
    const Case cases[] = {
        {"missing.tsn", "missing"},
        {"empty.tsn", "empty"},
        {"garbage.tsn", "not a tile set file (it does not begin as a chunk file)"},
        {"other.tsn", "not a tile set file: the chunk \"[TSTiles]\" is missing"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(tiles.load(path(c.file).c_str(), &store, &problem)) << c.file;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(tiles.tiles().size(), tileCount) << c.file;
        // The reader that fills only the store has to refuse the same files and leave the count
        // alone.
        EXPECT_FALSE(loadMinTilesFromTileSet(store, path(c.file).c_str())) << c.file;
        EXPECT_EQ(store.count, minTiles) << c.file;
    }
}

TEST_F(TileSetFileTest, StoreOnlyReaderDropsTheTiles)
{
    // The value has bits above the low byte; the entry checked below holds only 0x55 of 0x3055.
    imageTile.attribs[0] = 0x3055;
    CTileSetWriter writer;
    writer.addTile(imageTile, image.get(), {0, 12, false});
    ASSERT_TRUE(writer.write(path("a.tsn").c_str()));
    CMinTiles store;
    ASSERT_TRUE(loadMinTilesFromTileSet(store, path("a.tsn").c_str()));
    // The entries outlast the tiles they were read from: again five, all cells but the empty cell
    // 1.
    ASSERT_EQ(store.count, 5);
    EXPECT_EQ(store.entry(0)->attribs[0][0], 0x55u);
}

}  // namespace
}  // namespace zq
