// The developer overlays on the null device: the statistics texts and places by mode and session, the vertex-cache texts, the sector dump's
// title, the fog grid, the resource networks, the line-of-fire side views and cell markers, the
// panel-frame overlay over the route map, the pipe test and the route-agent command names.
#include "app/devtools/devoverlays.h"
#include "app/view/hudframe.h"
#include "app/view/viewposition.h"
#include "gfx/fonts/font.h"
#include "behaviour/tests/objectdrawworld.h"
#include "gfx/sprites/puregfxlist.h"
#include "hud/guiframe.h"
#include "movement/pathworld.h"
#include "movement/routeserver.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/economy/resnetworks.h"
#include "gfx/tests/enginetest.h"
#include "map/fog/fowmap.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/queries/lineoffire.h"
#include "zqgapi_lib/zqgapi.h"

#include <gtest/gtest.h>

#include "map/level/currentlevel.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zq {
namespace {

// Checks the developer overlays at two levels. Functions that return texts, strokes or shapes are
// compared item by item with worked-out coordinates, while the drawing functions run between
// beginPipe and endPipe and are judged by the commands they record. A recording has to be read
// before clearPipe empties it. The switches sit in the global g_devVars, which the fixture resets
// after each test. The sample built here is the common starting point of the statistics tests,
// which change single fields of it.
FrameStatistics sampleStatistics()
{
    FrameStatistics s;
    s.screenWidth = 800;
    s.frameRate = 58;
    s.minTilesDrawn = 0;
    s.frameMs = 33;
    s.strDupMem = 1234;
    s.objects = 17;
    s.partyObjects = 9;
    s.gameBeginTick = 1000;
    s.currentTick = 11000;
    return s;
}

TEST(StatisticsOverlay, FrameRateOnlyAtTheTopRight)
{
    // Mode 1 puts the rate 25 pixels from the right edge: 800 - 25 = 775. Modes 0 and 3 give no
    // text.
    EXPECT_EQ(StatisticsOverlayTexts(1, sampleStatistics()), (std::vector<OverlayText>{{"58", 775, 5}}));
    EXPECT_TRUE(StatisticsOverlayTexts(0, sampleStatistics()).empty());
    EXPECT_TRUE(StatisticsOverlayTexts(3, sampleStatistics()).empty());
}

TEST(StatisticsOverlay, FullStatisticsBySession)
{
    FrameStatistics s = sampleStatistics();
    const std::vector<OverlayText> alone = StatisticsOverlayTexts(2, s);
    EXPECT_EQ(alone, (std::vector<OverlayText>{{"FPS: 58   MTs: 0", 0, 8},
                                                {"33", 0, 16},
                                                {"StrDupMem: 1234", 0, 32},
                                                {"objects: 17", 120, 8},
                                                {"partyObjects: 9", 120, 16},
                                                {"lGameBeginTick:1000", 0, 104},
                                                {"  lCurrentTick:     11000", 0, 128}}));

    // In a session: the bytes line, and the averages only once a package was sent.
    s.networkSession = true;
    std::vector<OverlayText> texts = StatisticsOverlayTexts(2, s);
    // The session line goes in at index 5, ahead of the two tick lines, so those move back in the
    // list but keep their places on the screen.
    ASSERT_EQ(texts.size(), alone.size() + 1);
    EXPECT_EQ(texts[5], (OverlayText{"BYTES, PACKAGE SENT: 0, 0", 0, 56}));

    s.bytesSent = 5000;
    s.packagesSent = 40;
    texts = StatisticsOverlayTexts(2, s);
    // With 40 packages the averages have a divisor: 5000 / 40 = 125 bytes each. The ticks run from
    // 1000 to 11000, which counts as 10 seconds, so 40 packages make 4.00 per second.
    ASSERT_EQ(texts.size(), alone.size() + 3);
    EXPECT_EQ(texts[5], (OverlayText{"BYTES, PACKAGE SENT: 5000, 40", 0, 56}));
    EXPECT_EQ(texts[6], (OverlayText{"AVG. PACKAGE-SIZE:   125", 0, 64}));
    EXPECT_EQ(texts[7], (OverlayText{"PACKAGES/SEC:        4.00", 0, 72}));

    // The open console hides the first line.
    s.consoleOpen = true;
    // The next line stays at y = 16; the texts do not move up to fill the gap.
    EXPECT_EQ(StatisticsOverlayTexts(2, s).front(), (OverlayText{"33", 0, 16}));
}

TEST(FrameRateMeter, CountsFramesOverEachWholeSecond)
{
    FrameRateMeter meter;
    // 49 frames of 20 ms make 980 ms, so the rate is still 0. The fiftieth completes the second
    // and sets it to 50.
    for (int i = 0; i < 49; ++i)
        meter.frame(20);
    EXPECT_EQ(meter.rate(), 0) << "no whole second yet";
    meter.frame(20);
    EXPECT_EQ(meter.rate(), 50);
    // Four frames of 250 ms fill the next second. A result of 4 shows that the count began again
    // after the first one.
    for (int i = 0; i < 4; ++i)
        meter.frame(250);
    EXPECT_EQ(meter.rate(), 4);
}

class DevOverlaysOnTheNullDevice : public test::NullEngineTest {
protected:
    void TearDown() override
    {
        // The switches are global, so an overlay left on here would also draw in later tests. The
        // base class's TearDown must still be called, as this override replaces it.
        g_devVars = DevVariables{};
        NullEngineTest::TearDown();
    }
};

TEST_F(DevOverlaysOnTheNullDevice, VertexCacheTextsOfTheCachesThatExist)
{
    zqgapi& api = engine->api();
    ASSERT_EQ(api.vcp_create(2, 300), 0);
    const std::vector<OverlayText> texts = VertexCacheTexts(api, 800);
    // Cache 1 does not exist yet and is left out, so the list holds the sprite cache and the
    // dynamic one just created.
    ASSERT_EQ(texts.size(), 2u);
    // Searching backwards from position 0 tests for a prefix, which leaves the UID value behind it
    // open.
    EXPECT_EQ(texts[0].text.rfind("VCP_SPRITE:\n m_lVertices:65536\n m_lUIDStart:", 0), 0u) << texts[0].text;
    EXPECT_EQ(texts[0].x, 0);
    EXPECT_EQ(texts[1].text.rfind("VCP_MAPSHAPE_DYNAMIC:\n m_lVertices:300\n", 0), 0u) << texts[1].text;
    EXPECT_NE(texts[1].text.find("\n m_lVertexNext:0\n"), std::string::npos);
    // Each cache has its own column, whatever its index in the list: the dynamic one stays at half
    // of 800 although it comes second here.
    EXPECT_EQ(texts[1].x, 400);
    ASSERT_EQ(api.vcp_create(1, 100), 0);
    // The static cache now takes index 1 and pushes the dynamic one back.
    EXPECT_EQ(VertexCacheTexts(api, 800)[1].x, 200) << "VCP_MAPSHAPE_STATIC at a quarter";
}

// The developer-keys notice: a grey bar over the top 50 pixels, then its text centred on the
// screen's middle and on y = 20 (with 8-pixel columns the 20 characters take 160 pixels; the font's
// 8-pixel glyphs make a line 9 high), or starting there without a font.
TEST_F(DevOverlaysOnTheNullDevice, TheDeveloperKeysNoticeIsCentredAtTheTop)
{
    CPureGfxList glyphs;
    glyphs.setAt('d', pureGfx_new(2, 6, 8));
    pureGfx_compress(glyphs.getAt('d'));
    CFont font;
    font.setGlyphs(&glyphs);
    font.setFixedWidth(8);
    struct Case {
        const CFont* font;
        int32_t x;
        int32_t expectedX;
        int32_t expectedY;
    };
    // Half of 160 is 80, so 320 becomes 240 and 80 becomes 0. Half of the 9-pixel line rounds down
    // to 4, so 20 becomes 16. Without a font there is no size to centre by and the point stays as
    // it is.
    for (const Case& c : {Case{&font, 320, 240, 16}, Case{&font, 80, 0, 16}, Case{nullptr, 320, 320, 20}}) {
        const DevKeysNoticePlace place = DevKeysNoticeAt(c.font, c.x);
        EXPECT_EQ(place.x, c.expectedX) << c.x;
        EXPECT_EQ(place.y, c.expectedY) << c.x;
    }

    const int32_t screenWidth = g_screenWidth;
    g_screenWidth = 800;
    engine->beginPipe();
    DrawDevKeysNotice(*engine);
    // Only the bar and the text are collected, so other recorded commands do not matter. Their
    // order does: the bar drawn second would cover the text.
    std::vector<int32_t> opcodes;
    for (const CGfxPipeCmd* cmd : engine->pipe())
        if (cmd->sOpcode == GFXOP_DRAWRECT || cmd->sOpcode == GFXOP_DRAWTEXT)
            opcodes.push_back(cmd->sOpcode);
    engine->endPipe();
    engine->clearPipe();
    g_screenWidth = screenWidth;
    EXPECT_EQ(opcodes, (std::vector<int32_t>{GFXOP_DRAWRECT, GFXOP_DRAWTEXT}));
    // The notice must leave no effect mode behind, or it would carry over to what is drawn next.
    EXPECT_EQ(engine->effectMode(), 0u);
}

TEST_F(DevOverlaysOnTheNullDevice, OverlaysDrawOnlyWhenSwitchedOn)
{
    // Records the three overlays together and returns the number of commands. Clearing the pipe
    // afterwards makes each count start from 0.
    const auto recorded = [this] {
        engine->beginPipe();
        DrawSectorDumpName(*engine);
        DrawVertexCacheStats(*engine);
        DrawStatisticsOverlay(*engine);
        const size_t commands = engine->pipe().size();
        engine->endPipe();
        engine->clearPipe();
        return commands;
    };
    g_devVars.drawFlags = 0;
    const size_t none = recorded();
    EXPECT_EQ(none, 0u);
    g_devVars.sectorDump = 4;
    EXPECT_STREQ(SectorDumpName(4), "opsIdSectors");
    EXPECT_GT(recorded(), none);
    // Each switch goes back to 0 before the next is set, so a count above zero can be put down to
    // a single switch.
    g_devVars.sectorDump = 0;
    g_devVars.statisticsOverlay = 2;
    EXPECT_GT(recorded(), none);
    g_devVars.statisticsOverlay = 0;
    g_devVars.drawFlags = 0x800;
    EXPECT_GT(recorded(), none);
    // 0 stands for no dump and 10 lies one past the last name; both give null instead of reading
    // outside the table.
    EXPECT_EQ(SectorDumpName(0), nullptr);
    EXPECT_STREQ(SectorDumpName(7), "pushCircles");
    EXPECT_STREQ(SectorDumpName(8), "cvpObjects");
    EXPECT_STREQ(SectorDumpName(9), "ncvpObjects");
    EXPECT_EQ(SectorDumpName(10), nullptr);
    EXPECT_TRUE(boxes().empty()) << boxes();
}

TEST_F(DevOverlaysOnTheNullDevice, ThePanelFrameOverlayOutlinesTheRouteMapsCellsAtMinusTheViewScroll)
{
    auto paths = std::make_unique<CPathWorld>();
    paths->routeMap.createMap(6, 6);
    std::fill_n(paths->routeMap.data(), 36, uint16_t(0));
    paths->routeMap.data()[3 * 6 + 3] = 1;  // one occupied cell at (3, 3)
    // The route server gets a plain pointer while the test keeps ownership, so the level is taken
    // away again before paths goes out of scope.
    routeServer().setLevel(paths.get(), nullptr);
    // Sprites are recorded once a texture cache can hold them.
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
    // The frame sprites are remembered between draws, so they are forgotten here to make the
    // overlay look up the list added below.
    forgetGuiFrameSprites();
    auto* pieces = new CPureGfxList;
    for (size_t k = 0; k < 10; ++k) {
        PUREGFX* piece = test::solidSprite(16, 16, uint16_t(0x10 + k));
        piece->sOffX = piece->sOffY = 0;
        pieces->setAt(k, piece);
    }
    ASSERT_TRUE(g_resGfx.add("guiframe", pieces));
    const int32_t viewX = g_viewX, viewY = g_viewY;
    g_viewX = 16;
    g_viewY = 32;
    // Keeps only the positions of the recorded sprites, so state commands in the pipe do not
    // count.
    const auto sprites = [this] {
        std::vector<std::pair<int32_t, int32_t>> at;
        engine->beginPipe();
        DrawPanelFrameOverlay(*engine);
        for (const CGfxPipeCmd* c : engine->pipe())
            if (c->sOpcode == GFXOP_DRAWPUREGFX)
                at.emplace_back(c->sX, c->sY);
        engine->endPipe();
        engine->clearPipe();
        return at;
    };
    EXPECT_TRUE(sprites().empty()) << "off unless switched on";
    g_devVars.panelFrameOverlay = 1;
    const std::vector<std::pair<int32_t, int32_t>> drawn = sprites();
    // Four edges and four corners of the 16-pixel cell at (48 - 16, 48 - 32).
    EXPECT_EQ(drawn.size(), 8u);
    // The eight pieces must lie within x 32 to 47 and y 16 to 31. Only the top left corner is
    // checked exactly, so the test does not depend on the order of the pieces.
    for (const auto& [x, y] : drawn) {
        EXPECT_GE(x, 32);
        EXPECT_LT(x, 48);
        EXPECT_GE(y, 16);
        EXPECT_LT(y, 32);
    }
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(32, 16)), drawn.end());
    // Without a route map nothing.
    routeServer().setLevel(nullptr, nullptr);
    EXPECT_TRUE(sprites().empty());
    g_viewX = viewX;
    g_viewY = viewY;
    // The remembered sprites point into the list that freeAll releases, so they have to be
    // forgotten first.
    forgetGuiFrameSprites();
    g_resGfx.freeAll();
}

// A profile along x over a plateau 100 high from 100 to 200, both ends 20 above their ground.
LineOfFireDebugCopy plateauProfile(bool clear)
{
    // Builds the ground as a line of x, y and height points. Two points at the same x make an
    // upright wall, as at 100 and 200.
    LineOfFireDebugCopy copy;
    const float points[][3] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {200, 0, 100}, {200, 0, 0}, {300, 0, 0}};
    for (const auto& p : points)
        copy.points[size_t(copy.count++)] = {p[0], p[1], p[2], 0.0f};
    // Both ends are at height 20, so the straight line between them runs through the plateau.
    copy.startHeight = 20;
    copy.endHeight = 20;
    copy.clear = clear;
    // A copy that is not marked valid gives an empty view, as the side view test shows with a
    // default one.
    copy.valid = true;
    return copy;
}

TEST(LineOfFireOverlay, ASideViewDrawsFrameGroundLineAndEnds)
{
    // The box (10, 20) 309 x 109 leaves 300 x 100 inside its 4-pixel inset: one pixel per unit.
    const std::vector<OverlayStroke> view = LineOfFireSideView(plateauProfile(false), 10, 20, 309, 109);
    const uint32_t f = kLofFrameColor, g = kLofGroundColor, r = kLofBlockedColor;
    // The frame ends at 10 + 309 - 1 = 318 and 20 + 109 - 1 = 128. Height 0 lies at y = 124 and
    // grows upwards, so the plateau is at 124 - 100 = 24 and the line at 124 - 20 = 104. The end
    // marks reach 2 pixels to each side and are filled.
    EXPECT_EQ(view, (std::vector<OverlayStroke>{{10, 20, 318, 20, f},
                                                {318, 20, 318, 128, f},
                                                {318, 128, 10, 128, f},
                                                {10, 128, 10, 20, f},
                                                {14, 124, 114, 124, g},
                                                {114, 124, 114, 24, g},
                                                {114, 24, 214, 24, g},
                                                {214, 24, 214, 124, g},
                                                {214, 124, 314, 124, g},
                                                {14, 104, 314, 104, r},
                                                {12, 102, 16, 106, r, true},
                                                {312, 102, 316, 106, r, true}}));
    // A clear line is green; an invalid profile or a box too small draws nothing.
    EXPECT_EQ(LineOfFireSideView(plateauProfile(true), 10, 20, 309, 109)[9].color, kLofClearColor);
    EXPECT_TRUE(LineOfFireSideView(LineOfFireDebugCopy{}, 10, 20, 309, 109).empty());
    // A width of 8 is used up by the 4-pixel inset on both sides.
    EXPECT_TRUE(LineOfFireSideView(plateauProfile(true), 10, 20, 8, 109).empty());
}

TEST(LineOfFireOverlay, CellMarkersFrameEachCellAndCrossProfilePoints)
{
    const std::vector<OverlayStroke> marks =
        LineOfFireCellMarkers({{40, 72, false}, {56, 72, true}}, 10, 20);
    const uint32_t c = kLofCellColor, x = kLofPointCellColor;
    // The positions are cell centres: 40 and 72 less 8 give the corner (32, 64), which the view at
    // (10, 20) moves to (22, 44). The far edge is 15 further, so neighbouring frames touch without
    // overlapping. Only the cell flagged true gets a cross, 5 pixels each way from its centre (46,
    // 52).
    EXPECT_EQ(marks, (std::vector<OverlayStroke>{{22, 44, 37, 44, c},
                                                 {37, 44, 37, 59, c},
                                                 {37, 59, 22, 59, c},
                                                 {22, 59, 22, 44, c},
                                                 {38, 44, 53, 44, c},
                                                 {53, 44, 53, 59, c},
                                                 {53, 59, 38, 59, c},
                                                 {38, 59, 38, 44, c},
                                                 {41, 47, 51, 57, x},
                                                 {41, 57, 51, 47, x}}));
}

TEST_F(DevOverlaysOnTheNullDevice, TheLineOfFireOverlayDrawsOnlyWhenSwitchedOn)
{
    auto grid = std::make_shared<CMemRectBuffer>();
    grid->create32(64, 16);
    CMemRectBuffer* before = currentAttributeGrid();
    // The grid is set as a plain pointer, so the earlier one has to be put back before this one is
    // released at the end of the test.
    setCurrentAttributeGrid(grid.get());
    g_devVars.lineOfFireOverlay = 1;
    setLineOfFireTestPoint(0, 40, 72);
    setLineOfFireTestPoint(1, 640, 72);
    const auto recorded = [this] {
        engine->beginPipe();
        DrawLineOfFireOverlay(*engine);
        const size_t commands = engine->pipe().size();
        engine->endPipe();
        engine->clearPipe();
        return commands;
    };
    EXPECT_GT(recorded(), 0u);
    // The test points and the grid stay set, so the switch alone must silence the overlay.
    g_devVars.lineOfFireOverlay = 0;
    EXPECT_EQ(recorded(), 0u);
    setCurrentAttributeGrid(before);
}

TEST_F(DevOverlaysOnTheNullDevice, PipeTestIsAFrameOfItsOwn)
{
    // Called without beginPipe, since the function opens, executes and clears its own recording.
    DrawPipeTest(*engine);
    EXPECT_TRUE(engine->pipe().empty()) << "executed and cleared";
    EXPECT_FALSE(engine->isRecording());
    const std::vector<std::string>& calls = null->calls();
    // The later searches start from this call, so matching calls made during the setup cannot
    // satisfy them.
    const auto begin = std::find(calls.begin(), calls.end(), "pipe_begin()");
    ASSERT_NE(begin, calls.end());
    EXPECT_NE(std::find(begin, calls.end(), "pipe_setColor(0xFFFFFFFF)"), calls.end());
    // The scale factors 800 and 600 on the diagonal stretch the shape to the screen's size, with
    // no offset.
    EXPECT_NE(std::find(begin, calls.end(), "pipe_setWorldMatrix(800,0,0,0,0,600,0,0,0,0,0,0,0,0,0,1)"), calls.end())
        << "a rectangle over the whole screen";
    EXPECT_EQ(calls.back(), "pipe_flush()");
    EXPECT_TRUE(boxes().empty()) << boxes();
}

TEST(FogGridOverlay, CellLinesOverTheViewAndVisibleCellsFilled)
{
    CFOWMap map(1000, 1000);
    map.set(2, 1, kFowVisible);  // map x 128-255, y 0-127
    map.set(3, 2, kFowSeen);
    map.set(8, 8, kFowVisible);  // outside the view
    const std::vector<OverlayShape> shapes = FogGridShapes(map, 100, 0, 300, 200);
    // Cells are 128 wide and column 1 starts at map x 0. Seen from x = 100, the lines at 128, 256
    // and 384 fall on 28, 156 and 284. The visible cell (2, 1) fills 28 to 155, while the one that
    // is merely seen gets no fill.
    EXPECT_EQ(shapes, (std::vector<OverlayShape>{{28, 0, 28, 199, false},
                                                  {156, 0, 156, 199, false},
                                                  {284, 0, 284, 199, false},
                                                  {0, 128, 299, 128, false},
                                                  {28, 0, 155, 127, true}}));
    EXPECT_TRUE(FogGridShapes(map, 0, 0, 0, 0).empty());
}

class ResourceNetOverlayTest : public test::ObjectWorldTest {};

TEST_F(ResourceNetOverlayTest, ChainsEachNetworksMembersAndNumbersThemOnTheView)
{
    // Type 3 has to be loaded before the objects below are created from it.
    test::TypeTable().set(3, 96, {1}).load();
    CResNetworks networks;
    // Builds a network from its members in the given order, which is also the order in which the
    // overlay joins them, and hands it over to networks.
    const auto network = [&networks](int16_t number, std::vector<_OBJECT*> members) {
        auto made = std::make_unique<CResNetwork>();
        made->sNr = number;
        made->sParty = 1;
        for (_OBJECT* member : members)
            made->addMember(member);
        // A fatal assertion in a lambda returns from the lambda only; the test itself goes on.
        ASSERT_TRUE(networks.place(std::move(made)));
    };
    _OBJECT* a = createMainObject(world(), 1, 3, 300, 400);
    _OBJECT* b = createMainObject(world(), 1, 3, 500, 400);
    _OBJECT* c = createMainObject(world(), 1, 3, 500, 700);
    _OBJECT* alone = createMainObject(world(), 1, 3, 1200, 90);
    network(0, {a, b, c});
    // Number 2 follows 0, so the label has to come from the network's own number and not from its
    // place in the list.
    network(2, {alone});

    const ResNetOverlay overlay = ResourceNetOverlay(networks, 100, 50);
    // Three members give two lines, a to b and b to c, with none back to a; a single member gives
    // none. Positions are taken less the view, so (300, 400) becomes (200, 350).
    EXPECT_EQ(overlay.lines, (std::vector<OverlayShape>{{200, 350, 400, 350, false}, {400, 350, 400, 650, false}}));
    EXPECT_EQ(overlay.texts, (std::vector<OverlayText>{{"0", 200, 350}, {"0", 400, 350}, {"0", 400, 650},
                                                       {"2", 1100, 40}}));
    EXPECT_TRUE(ResourceNetOverlay(CResNetworks{}, 0, 0).lines.empty());
    world().deleteAllObjects();
}

TEST(RouteAgentCommandNames, TwentyTwoNamesAndCodes)
{
    const CIdString& names = RouteAgentCommandNames();
    ASSERT_EQ(names.size(), 22u);
    EXPECT_STREQ(names.getName(0x0800), "RA_CMD_BREAK");
    EXPECT_STREQ(names.getName(0x4000), "RA_CMD_IP_FINDPATH");
    EXPECT_STREQ(names.getName(0x8000), "RA_CMD_IP_SETORIGIN_OBJPOS");
    EXPECT_STREQ(names.getName(0xB000), "RA_CMD_IP_KEEPPATHASOBSTACLE");
    // Lookup needs the bare code: 0x47FF without its low 11 bits is 0x4000, the eighth name.
    EXPECT_STREQ(names.getName(0x47FF & ~0x7FF), "RA_CMD_IP_FINDPATH") << "the low 11 bits cleared";
    // The codes run in steps of 0x800 in the order of the list, from 0x800 for the first to 22 *
    // 0x800 = 0xB000 for the last. Moving a name would therefore change its code.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names.getId(names.at(i).name.get()), int32_t(0x800 * (i + 1))) << i;
}

}  // namespace
}  // namespace zq
