// Tile drawing on the null device: what each kind of tile and each draw flag records into the
// pipe, that the blend code goes back to 0, and that reference and variant loops end.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "map/tiles/mintiles.h"
#include "map/tiles/tiledrawing.h"
#include "map/tiles/tiles.h"

namespace zq {
namespace {

// Builds tiles in memory, draws them between beginPipe and endPipe, and turns the recorded
// commands into short text lines, so that a test can compare a whole drawing, state changes
// included, with a list of strings.
class TileDrawing : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        // The base creates the engine that the caches and the target below need.
        NullEngineTest::SetUp();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
        tiles.setStore(&store);
        // The view starts at map position (100, 200), so a tile drawn at (120, 220) is recorded at
        // 20,20.
        target = {engine.get(), 100, 200};
    }
    void TearDown() override
    {
        // The engine's min-tile cache goes before the min-tiles it holds.
        NullEngineTest::TearDown();
        tiles.clear();
        store.clear();
    }

    // An image tile of 2 x 1 cells with pixels, cut into the store.
    _TILE& image(int32_t number, uint32_t flags = 0)
    {
        auto tile = std::make_unique<_TILE>(makeImageTile(number, 64, 32, true));
        auto* pixels = reinterpret_cast<uint16_t*>(tile->image->pData);
        for (int32_t i = 0; i < 64 * 32; ++i)
            pixels[i] = 0x7FFF;
        tile->flags = flags;
        // Off the 32-pixel grid on purpose, so that the sheet position test can see the rounding.
        tile->x = 140;
        tile->y = 250;
        // Cutting needs the pixels, so the image is dropped only afterwards. From then on drawing
        // has to go through the min-tile numbers and the store.
        store.cutTile(*tile);
        tile->image.reset();
        return add(std::move(tile));
    }
    // Makes a single row of cells, 32 pixels wide each, one for each reference. The attributes are
    // sized to match and start at 0.
    _TILE& reference(int32_t number, std::vector<_TILEREF> refs)
    {
        auto tile = std::make_unique<_TILE>();
        tile->type = TILE_REFERENCE;
        tile->number = number;
        tile->width = int16_t(32 * refs.size());
        tile->height = 32;
        tile->cells = int32_t(refs.size());
        tile->refs = std::move(refs);
        tile->minTileAttribs.assign(tile->refs.size(), 0);
        return add(std::move(tile));
    }
    // Makes a tile that draws another one, named by number only. The number is looked up when
    // drawing, so it may belong to a tile that is added later or never.
    _TILE& standIn(int16_t type, int32_t number, int32_t other)
    {
        auto tile = std::make_unique<_TILE>();
        tile->type = type;
        tile->number = number;
        tile->width = 64;
        tile->height = 32;
        if (type == TILE_VARIANT) {
            tile->variantCount = 1;
            tile->variants[0] = other;
        } else {
            tile->standsForCells = other;
        }
        return add(std::move(tile));
    }
    _TILE& add(std::unique_ptr<_TILE> tile)
    {
        // Taken before the move; the reference returned lasts as long as the table holds the tile.
        _TILE* kept = tile.get();
        tiles.add(std::move(tile));
        return *kept;
    }
    // Fills in the pointer along with the number, so these tiles can be drawn without a linking
    // step.
    _TILEREF to(_TILE& tile, int32_t cell) { return {tile.number, cell, &tile, true}; }

    // Runs one drawing as a frame of its own. The commands are copied out as text before
    // clearPipe, so each call returns only what its own draw recorded.
    template <class Draw>
    std::vector<std::string> record(Draw draw)
    {
        engine->beginPipe();
        draw();
        engine->endPipe();
        std::vector<std::string> lines;
        for (const CGfxPipeCmd* c : engine->pipe())
            lines.push_back(describe(*c));
        engine->gfxCachesUnlock();
        engine->clearPipe();
        return lines;
    }
    std::vector<std::string> tile(const _TILE& t, uint32_t flags, int32_t x = 120, int32_t y = 220)
    {
        return record([&] { drawTile(target, tiles, &t, x, y, flags); });
    }

    // Turns sizes into the last pixel covered, which is easier to check against tile edges: x 20
    // with width 64 ends at 83. Lines are the exception, as their size is the distance to the end
    // point and may be negative.
    static std::string describe(const CGfxPipeCmd& c)
    {
        char text[96];
        const int32_t a = CGfxPipeCmd::asInt(c.lParamA);
        switch (c.sOpcode) {
        case GFXOP_SETBLENDFX:
            std::snprintf(text, sizeof text, "blend %d", a);
            break;
        case GFXOP_SETCOLOR:
            std::snprintf(text, sizeof text, "color %08X", uint32_t(c.lParamA));
            break;
        case GFXOP_SETLINEWIDTH:
            std::snprintf(text, sizeof text, "width %d", a);
            break;
        case GFXOP_SETMINTILEBLEND:
            std::snprintf(text, sizeof text, "code %d", a);
            break;
        case GFXOP_DRAWRECT:
            std::snprintf(text, sizeof text, "rect %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWFRAME:
            std::snprintf(text, sizeof text, "frame %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWLINE:
            std::snprintf(text, sizeof text, "line %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW, c.sY + c.sH);
            break;
        case GFXOP_DRAWMINTILEBLENDED:
            std::snprintf(text, sizeof text, "mintile %d,%d", c.sX, c.sY);
            break;
        // An opcode without a text of its own still yields a line, so an unexpected command breaks
        // the comparison instead of going unnoticed.
        default:
            std::snprintf(text, sizeof text, "op %d", c.sOpcode);
        }
        return text;
    }
    static int32_t count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        int32_t n = 0;
        // rfind starting at 0 can only match at the start of the line, which makes this a prefix
        // test.
        for (const std::string& line : lines)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // Declared before the table that points to it, so it is destroyed after it.
    CMinTiles store;
    CTiles tiles;
    TileDrawTarget target;
};

using Lines = std::vector<std::string>;

TEST_F(TileDrawing, KindsAndFlagsDrawWhatTheyShould)
{
    _TILE& plain = image(1);
    _TILE& hidden = image(2, 0x100);
    _TILE& half = image(3, 0x80);
    // Cell 0 leads nowhere and is marked opaque below, cell 1 is a good one. The expected lines
    // show a filled square in place of cell 0, and the two marker lines over cell 1.
    _TILE& nowhere = reference(4, {{-1, -1, nullptr, false}, to(plain, 1)});
    nowhere.minTileAttribs = {MINTILE_OPAQUE, 0};
    // No tile 99 exists, so frames are all that can be drawn.
    _TILE& lost = standIn(TILE_VARIANT, 5, 99);
    _TILE& proxy = standIn(TILE_PROXY, 6, 1);
    // The backing covers the whole 64 x 32 tile once, before the cells: 20 + 63 = 83 and 20 + 31 =
    // 51.
    const Lines background = {"blend 111", "color FF200000", "rect 20,20 83,51"};
    const Lines cells = {"mintile 20,20", "mintile 52,20"};
    const auto join = [](std::initializer_list<Lines> parts) {
        Lines all;
        for (const Lines& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        const _TILE* tile;
        uint32_t flags;
        Lines expected;
    };
    // A visible tile sets its blend code first and puts it back to 0 last. A hidden tile records
    // nothing, not even the reset. With TILEDRAW_BLENDCHOSEN no code line appears at either end,
    // as the choice is left to the caller. Tile bit 7 replaces the opening code by 88, while the
    // draw flag sets 88 after it. The proxy shows "width 1" twice, once for the tile it draws and
    // once for itself.
    const Case cases[] = {
        {"an image tile", &plain, 0, join({{"code 0"}, background, cells, {"width 1", "code 0"}})},
        {"a hidden tile", &hidden, 0, {}},
        {"a hidden tile, blend chosen", &hidden, TILEDRAW_BLENDCHOSEN, join({background, cells, {"width 1"}})},
        {"tile bit 7", &half, 0, join({{"code 88"}, background, cells, {"width 1", "code 0"}})},
        {"draw flag 0x100", &plain, TILEDRAW_BLEND88,
         join({{"code 0", "code 88"}, background, cells, {"width 1", "code 0"}})},
        {"frames only", &plain, TILEDRAW_FRAMESONLY, {"code 0", "width 1", "code 0"}},
        {"over the map: no backing", &plain, TILEDRAW_NOBACKING, join({{"code 0"}, cells, {"width 1", "code 0"}})},
        {"half see-through over the map", &plain, TILEDRAW_NOBACKING | TILEDRAW_BLEND88,
         join({{"code 0", "code 88"}, cells, {"width 1", "code 0"}})},
        {"a reference pointing nowhere", &nowhere, TILEDRAW_MARKERS,
         {"code 0", "blend 111", "color FF400000", "rect 20,20 52,52", "mintile 52,20", "blend 111",
          "color FF202080", "line 68,24 68,17", "line 58,20 79,20", "width 1", "code 0"}},
        {"a variant missing its variant", &lost, TILEDRAW_SELECTFRAME,
         {"code 0", "blend 111", "width 1", "color FF101010", "frame 20,20 83,51", "blend 111", "width 1",
          "color FF101010", "frame 20,20 83,51", "width 1", "code 0"}},
        {"a proxy draws its tile", &proxy, 0, join({{"code 0"}, background, cells, {"width 1", "width 1", "code 0"}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile(*c.tile, c.flags), c.expected) << c.what;
}

TEST_F(TileDrawing, FramesComeInTheirOrderAndColours)
{
    _TILE& t = image(1, 0x01 | 0x02 | 0x08 | 0x20);
    // All the frames share this rectangle, so the order decides which colour ends up on top.
    const Lines frame = {"frame 20,20 83,51"};
    // Two of the five frames use width 5, which is why the drawing has to close with "width 1" as
    // well as "code 0".
    EXPECT_EQ(tile(t, TILEDRAW_FRAMESONLY | TILEDRAW_SELECTFRAME),
              (Lines{"code 0",    "blend 111", "width 1",     "color FF808000", frame[0], "blend 111",
                     "width 5",   "color FFFF0000", frame[0], "blend 111",      "width 5",
                     "color FFFF00FF", frame[0],    "blend 111", "width 1",      "color FF008000",
                     frame[0],    "blend 111", "width 1",     "color FF008000", frame[0], "width 1",
                     "code 0"}));
    // Drawn for a variant: no selected frame; without bit 5 the selection frame is dark.
    t.flags = 0x01;
    EXPECT_EQ(tile(t, TILEDRAW_FRAMESONLY | TILEDRAW_SELECTFRAME | TILEDRAW_FORVARIANT),
              (Lines{"code 0", "blend 111", "width 1", "color FF101010", frame[0], "blend 111", "width 1",
                     "color FF101010", frame[0], "width 1", "code 0"}));
}

TEST_F(TileDrawing, SheetPositionQuartersAndEffectCode)
{
    // The effect code sits in the top byte of the flags: 0x05000000 gives "code 5".
    _TILE& t = image(1, 0x05000000);
    // Attributes belong to the min-tile in the store, indexed by row and then column.
    store.entry(t.minTileNumbers[0])->attribs[0][1] = 7;  // cell 0, top-right quarter
    // A position of -1, -1 asks for the tile's own place on the sheet.
    const Lines lines = record([&] { drawTile(target, tiles, &t, -1, -1, TILEDRAW_QUARTERS); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "code 5");
    EXPECT_EQ(lines.back(), "code 0");
    // Sheet position (140, 250) rounds down to (128, 224); the view is at (100, 200).
    EXPECT_EQ(count(lines, "rect 28,24 91,55"), 1);
    // Quarters are 16 pixels wide and high: the top-right one starts at 28 + 16 = 44 and ends at
    // 59.
    EXPECT_EQ(count(lines, "frame 44,24 59,39"), 1);
    // The other seven quarters have attribute 0 and get no frame.
    EXPECT_EQ(count(lines, "frame "), 1);
    // The blend code is shared state outside the fixture; left set, it would carry over into later
    // drawings.
    EXPECT_EQ(minTileBlend(), 0);
}

// What the installed quarter drawer was handed, cell by cell.
std::vector<std::string> g_quarterCalls;

TEST_F(TileDrawing, AnInstalledQuarterDrawerGetsEachCellsQuarters)
{
    _TILE& t = image(1);
    store.entry(t.minTileNumbers[1])->attribs[1][0] = 9;  // cell 1, bottom-left quarter
    g_quarterCalls.clear();
    // The lambda captures nothing and writes to the list outside the test instead.
    setTileQuarterDrawer([](CGfxEngine&, const uint32_t* q, int32_t x, int32_t y) {
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d: %u %u %u %u", x, y, q[0], q[1], q[2], q[3]);
        g_quarterCalls.push_back(text);
    });
    const Lines lines = tile(t, TILEDRAW_QUARTERS);
    // The drawer stays installed beyond this test's objects, so it is taken out before any check.
    setTileQuarterDrawer(nullptr);
    // The quarters arrive row by row, so attribs[1][0] is q[2]. A cell with nothing but zeros is
    // handed over too.
    EXPECT_EQ(g_quarterCalls, (std::vector<std::string>{"20,20: 0 0 0 0", "52,20: 0 0 9 0"}));
    EXPECT_EQ(count(lines, "frame "), 0);  // the drawer, not the frames
    g_quarterCalls.clear();
    // Without a drawer the same attribute shows as a frame again.
    EXPECT_EQ(count(tile(t, TILEDRAW_QUARTERS), "frame "), 1);
    EXPECT_TRUE(g_quarterCalls.empty());
}

TEST_F(TileDrawing, LoopsAndLongChainsEnd)
{
    _TILE& base = image(1);
    // Two reference tiles that refer to each other's cell, and two variants that name each other.
    _TILE& a = reference(2, {{3, 0, nullptr, true}});
    _TILE& b = reference(3, {to(a, 0)});
    // Closes the loop: b did not exist yet when a was made.
    a.refs[0].tile = &b;
    _TILE& v1 = standIn(TILE_VARIANT, 4, 5);
    // This loop runs through numbers and through two kinds of tile: variant 4 names 5, and proxy 5
    // stands for 4.
    standIn(TILE_PROXY, 5, 4);
    EXPECT_EQ(count(tile(a, 0), "mintile"), 0);
    EXPECT_EQ(count(tile(v1, 0), "mintile"), 0);
    // Giving up in the middle of a loop must still put the code back.
    EXPECT_EQ(minTileBlend(), 0);

    // A chain of references reaches the image within the limit, and not beyond it.
    const auto chain = [&](int32_t length, int32_t firstNumber) {
        _TILE* last = &base;
        for (int32_t i = 0; i < length; ++i)
            last = &reference(firstNumber + i, {to(*last, 0)});
        return last;
    };
    // The image takes a step as well: kTileDrawMaxSteps - 1 references plus the image just fit,
    // and one more reference leaves the image undrawn.
    EXPECT_EQ(count(tile(*chain(kTileDrawMaxSteps - 1, 100), 0), "mintile"), 1);
    EXPECT_EQ(count(tile(*chain(kTileDrawMaxSteps, 200), 0), "mintile"), 0);
}

TEST_F(TileDrawing, CellsOutsideTheirTablesDrawNothing)
{
    _TILE& t = image(1);
    // The tile is there, but it has only cells 0 and 1, so cell 7 lies outside.
    _TILE& bad = reference(2, {{1, 7, &t, true}});
    const auto cell = [&](const _TILE* tile, int32_t index) {
        return record([&] { drawMinTileCell(target, tiles, tile, index, 0, 0, TILEDRAW_MARKERS); });
    };
    EXPECT_TRUE(cell(&t, -1).empty());
    EXPECT_TRUE(cell(&t, 2).empty());
    EXPECT_TRUE(cell(&bad, 0).empty());
    EXPECT_TRUE(cell(nullptr, 0).empty());
    // A number the store does not hold: the cell index is good, the min-tile is missing.
    t.minTileNumbers[0] = 999;
    EXPECT_TRUE(cell(&t, 0).empty());
    // No special code is reported as -1.
    EXPECT_EQ(getTileSpecialCode(t, tiles), -1);
    tiles.setMinTileCode(0, t, -115);
    // The stored -115 comes back as 13, which is -115 + 128.
    EXPECT_EQ(getTileSpecialCode(t, tiles), 13);
    // Asking through a reference to a cell outside its tile gives 0.
    EXPECT_EQ(getMinTileCode(0, &bad, tiles), 0);
}

}  // namespace
}  // namespace zq
