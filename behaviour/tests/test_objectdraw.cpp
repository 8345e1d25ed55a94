// Tests of the drawing of units and buildings on the null device: part tables and their frames,
// passes, highlight, dme layers, the hidden passes of debug variable 551, the status ring, and
// damaged tables that draw nothing.
#include "behaviour/combat/regeneration.h"
#include "behaviour/drawing/attachpoint.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/party/party.h"
#include "behaviour/state/dme.h"
#include "behaviour/tests/objectdrawworld.h"
#include "gfx/draw/drawsprites.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::DrawTypeTable;

namespace {

// Rows of the type table that SetUp prepares. A part table in column 242 or 241 holds three
// numbers per part: sprite index, attach channel and direction kind. The sprite index picks a
// descriptor in column 162, which gives the pass, the frame ranges and the direction divisor.
constexpr int16_t kUnit = 1;      // class 3: normal, shadow and colour parts
constexpr int16_t kSelector = 2;  // class 4: tables in 242 and 241
constexpr int16_t kRing = 3;      // class 5 with a ring, style from column 355
constexpr int16_t kBroken = 4;    // damaged tables
constexpr int16_t kDmeRow = 5;    // the dme cells, in columns 340 on
constexpr int16_t kState = 251;   // the animation state whose value 8 selects the table

CIdbWriterCell longs(std::vector<int32_t> values)
{
    std::vector<CIdbWriterCell> cells;
    for (int32_t v : values)
        cells.push_back(CIdbWriterCell::makeLong(v));
    return CIdbWriterCell::makeList(cells);
}

// A descriptor entry: list name (unused here), pass, frame ranges, divisor, unused.
std::vector<CIdbWriterCell> descriptor(int32_t pass, std::vector<int32_t> ranges, int32_t divisor)
{
    return {CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(pass), longs(std::move(ranges)),
            CIdbWriterCell::makeLong(divisor), CIdbWriterCell::makeLong(0)};
}

// Column 162 is one flat list with five cells per sprite, so the descriptors are laid end to end:
// three of them make 15 cells, and the second one starts at cell 5.
std::vector<CIdbWriterCell> joined(std::vector<std::vector<CIdbWriterCell>> parts)
{
    std::vector<CIdbWriterCell> out;
    for (auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An animation-state line whose value 8 is the selector.
std::vector<int32_t> stateSelecting(int32_t selector)
{
    // The selector is the ninth number, because the values are counted from 0.
    return {0, 0, 0, 0, 0, 0, 0, 0, selector, 0, 0, 0};
}

// Fixture that draws into a real engine on a null device and reads back what was recorded, as
// lines of text. Tests change the type table or the object, call drawn(), and compare the lines or
// the screen rectangle that drawing leaves on the object.
class ObjectDrawTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        // Swallows the device's reports for the length of the test; TearDown removes the sink
        // again because it is global.
        gapiSetReportSink([](const std::string&) {});
        auto device = std::make_unique<zqgapi_bm_null>();
        // Borrowed: the pointer has to be taken before the move hands the device to the engine,
        // and it must not be used once the engine is gone.
        null = device.get();
        engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        draw.install(*engine);
        // The rows are only collected here. They take effect at table.load(), which unitAt calls,
        // so a test can still change cells before it creates its object.
        table.set(kUnit, 98, {3})
            // body (aim), shadow, colour
            .set(kUnit, 242, {0, 0, 1, 1, 0, 0, 2, 0, 0})
            .setCell(kUnit, 162,
                     CIdbWriterCell::makeList(joined({descriptor(0, {0, 3, 4, 7}, 4), descriptor(1, {0, 0}, 4),
                                                      descriptor(2, {0, 0}, 4)})))
            .set(kSelector, 98, {4})
            .set(kSelector, 242, {0, 0, 2})
            .set(kSelector, 241, {1, 0, 2})
            .set(kSelector, kState, stateSelecting(3))
            .setCell(kSelector, 162,
                     CIdbWriterCell::makeList(joined({descriptor(0, {0, 0}, 1), descriptor(0, {0, 0}, 1)})))
            .set(kRing, 98, {5})
            .set(kRing, 107, {1})
            .set(kRing, 355, {1})
            .set(kBroken, 98, {3})
            .set(kDmeRow, 340, {1, 1000, 0, 0})
            .set(kDmeRow, 341, {2, 1000, 0, 0})
            .set(kDmeRow, 342, {9, 0, 0, 0})
            .set(kDmeRow, 343, {12, 1000, 0, 1});
        // 64 sprites are 8 directions times the 8 frames of a block. The shadow and colour lists
        // have 32, although with one frame per block and divisor 4 only the first 8 are reached.
        draw.addList(kUnit, 0, 64, 16, 16, 0x0010);
        draw.addList(kUnit, 1, 32, 6, 6, 0x0000);
        draw.addList(kUnit, 2, 32, 8, 8, 0x7FFF);
        draw.addList(kSelector, 0, 1, 32, 32, 0x001F);
        draw.addList(kSelector, 1, 1, 32, 32, 0x03E0);
    }
    void TearDown() override
    {
        // Order matters: the objects go while the world and the drawing set-up still exist, and
        // the drawing is uninstalled before the engine it was installed on is destroyed.
        world().deleteAllObjects();
        draw.uninstall();
        engine.reset();
        gapiSetReportSink(nullptr);
        ObjectWorldTest::TearDown();
    }

    // Loads the table first, so every table.set made before this call counts. Fade and directions
    // are fixed so that the expected frames do not depend on what creation chose.
    _OBJECT* unitAt(int16_t type, int16_t x, int16_t y, int16_t party = 1)
    {
        table.load();
        _OBJECT* object = createMainObject(world(), party, type, x, y);
        EXPECT_NE(object, nullptr);
        if (object) {
            object->fFade = 1.0f;
            object->sDriveDirection = 0;
            object->sAimDirection = 0;
        }
        return object;
    }
    // What drawing the object records.
    std::vector<std::string> drawn(_OBJECT* object, void (*step)(_OBJECT*) = &drawObjectParts)
    {
        engine->clearPipe();
        engine->beginPipe();
        // Taken after beginPipe, so whatever the start of a frame records is left out of the
        // result.
        const size_t first = engine->pipe().size();
        step(object);
        // The records are turned into strings before the pipe is ended and cleared, so the result
        // stays valid afterwards.
        std::vector<std::string> out = draw.describe(first);
        engine->endPipe();
        engine->clearPipe();
        return out;
    }
    static std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    DrawTypeTable table;
    test::ObjectDrawWorld draw;
    zqgapi_bm_null* null = nullptr;
    std::unique_ptr<CGfxEngineBrimel> engine;
};

TEST_F(ObjectDrawTest, AUnitDrawsItsBodyShadowAndPartyColourAtItsPlace)
{
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    // Drive and aim differ so that the frames show which one was used. The body turns with the
    // aim: 20 / 4 = 5, times 8 frames a block, plus animation frame 3, gives 43. Shadow and colour
    // have blocks of one frame and use the same direction, hence frame 5 for both.
    unit->sDriveDirection = 8;
    unit->sAimDirection = 20;
    unit->sAnimFrames[0] = 3;
    unit->fHeight = 128.0f;
    unit->sHeight = 128;
    const std::vector<std::string> lines = drawn(unit);
    // 300, 200 - 128 / 1.176; the shadow 300 - 32, 200 - 16 at (512 - 128) / 512 x 128 = 96; the
    // colour part in the party's colour with blend 1.
    const std::vector<std::string> expected = {
        "blend 0",          "colour FFFFFFFF", "sprite 1/0.43 at 292,83", "shadow level 96",
        "shadow 1/1.5 at 259,175", "blend 1",  "colour FFC02020",         "sprite 1/2.5 at 296,87",
    };
    // Half the sprite's size comes off each place. The body is at 300 - 8 = 292 and 200 - 108.8 -
    // 8, truncated to 83; the 8 x 8 colour part is at 300 - 4 = 296 and 87.
    EXPECT_EQ(lines, expected);
    // The body's sprite (16 x 16, hot spot at its centre) and 10 more on each side.
    EXPECT_EQ(unit->lScreenRect[0], 292 - 10);
    // Only the body counts for the rectangle. The shadow, drawn at 259,175, lies outside it.
    EXPECT_EQ(unit->lScreenRect[1], 83 - 10);
    EXPECT_EQ(unit->lScreenRect[2], 292 + 16 + 10);
    EXPECT_EQ(unit->lScreenRect[3], 83 + 16 + 10);
}

// The application's shadow-drawing callback serves the program's engine; a draw engine of its own
// (a test's, a tool's) draws the shadows itself.
TEST_F(ObjectDrawTest, AnEngineOfItsOwnDrawsItsShadowsWhateverTheShadowCallback)
{
    // Static because the callback is a lambda without captures and can reach no local variable of
    // the test. It is set to 0 again on the next line so that a repeated run starts afresh.
    static int32_t calls = 0;
    calls = 0;
    setShadowDrawCallback([](PUREGFX*, int32_t, int32_t) {
        ++calls;
        return true;
    });
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(matching(drawn(unit), "shadow 1/").size(), 1u);
    EXPECT_EQ(calls, 0);
    // The callback is global and would otherwise stay set for later tests.
    setShadowDrawCallback(nullptr);
}

// The rectangle stays in map pixels when the view scrolls: picking and the selection rectangle
// compare it with map points.
TEST_F(ObjectDrawTest, TheScreenRectangleStaysInMapPixelsWhenTheViewScrolls)
{
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    unit->fHeight = 128.0f;
    unit->sHeight = 128;
    // The view starts at 100, 50, yet the expected corners are those of the unscrolled test. A
    // rectangle in screen coordinates would be smaller by just these amounts.
    draw.shell.gameView = {100, 50, 800, 600};
    // The lines are not needed; the call is made for the rectangle it stores on the unit.
    drawn(unit);
    EXPECT_EQ(unit->lScreenRect[0], 292 - 10);
    EXPECT_EQ(unit->lScreenRect[1], 83 - 10);
    EXPECT_EQ(unit->lScreenRect[2], 292 + 16 + 10);
    EXPECT_EQ(unit->lScreenRect[3], 83 + 16 + 10);
}

TEST_F(ObjectDrawTest, DrawingCases)
{
    // The prepare step is a plain function pointer, so its lambdas capture nothing and work on the
    // object passed in or on globals.
    struct Case {
        const char* what;
        void (*prepare)(_OBJECT&);
        int16_t type;
        std::vector<std::string> wanted;     // lines that must be among those drawn, in order
        std::vector<std::string> forbidden;  // prefixes that must not be drawn
    };
    // The hide mask has one bit per pass: 1 for normal, 2 for shadow, 4 for colour, so 5 hides the
    // first and the last. With a fade of 0.5 the alpha is 255 x 0.5, truncated to 7F, and the
    // shadow level falls from 128 to 64. For kSelector, value 8 of the animation state picks the
    // table: 3 leads to column 241 and its sprite 1, no state to column 242 and sprite 0.
    const Case cases[] = {
        {"aim 20, kind 1, divisor 4, 8 frames a block, frame 3 draws 43",
         [](_OBJECT& o) {
             o.sAimDirection = 20;
             o.sAnimFrames[0] = 3;
         },
         kUnit, {"sprite 1/0.43"}, {}},
        {"selector 3 draws column 241", [](_OBJECT& o) { o.sAnimState = kState; }, kSelector,
         {"sprite 2/1.0"}, {"sprite 2/0.0"}},
        {"no animation state selects column 242", [](_OBJECT&) {}, kSelector, {"sprite 2/0.0"}, {}},
        {"the highlight redraws in grey, blend 4", [](_OBJECT& o) { o.bBarFlag = 1; }, kUnit,
         {"sprite 1/0.0", "colour FF808080", "blend 4", "sprite 1/0.0"}, {}},
        {"551 = 2 hides shadows", [](_OBJECT&) { g_devVars.layerHideMask = 2; }, kUnit,
         {"sprite 1/0.0", "sprite 1/2.0"}, {"shadow "}},
        {"551 = 5 hides normal and colour parts", [](_OBJECT&) { g_devVars.layerHideMask = 5; }, kUnit,
         {"shadow 1/1.0"}, {"sprite "}},
        {"a fade scales the plain colour's alpha", [](_OBJECT& o) { o.fFade = 0.5f; }, kUnit,
         {"colour 7FFFFFFF", "sprite 1/0.0", "shadow level 64"}, {}},
        {"direction divisor 0 counts as 1", [](_OBJECT& o) { o.sDriveDirection = 5; }, kSelector,
         {"sprite 2/0.0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask is global and some rows set it, so it is cleared before each row's own
        // preparation.
        g_devVars.layerHideMask = 0;
        _OBJECT* object = unitAt(c.type, 300, 200);
        ASSERT_NE(object, nullptr);
        c.prepare(*object);
        const std::vector<std::string> lines = drawn(object);
        auto at = lines.begin();
        for (const std::string& wanted : c.wanted) {
            // The search continues behind the last match, so the wanted lines must come in this
            // order and each needs a record of its own. The highlight row names "sprite 1/0.0"
            // twice and therefore passes only if the body is drawn twice.
            at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.rfind(wanted, 0) == 0; });
            ASSERT_NE(at, lines.end()) << "missing: " << wanted << "\n" << ::testing::PrintToString(lines);
            ++at;
        }
        for (const std::string& prefix : c.forbidden)
            EXPECT_TRUE(matching(lines, prefix).empty()) << prefix << "\n" << ::testing::PrintToString(lines);
        world().deleteAllObjects();
    }
}

TEST_F(ObjectDrawTest, ADirectionKindOutsideTheThreeUsesTheDriveDirectionFirstThenThePartBefore)
{
    // All three parts show sprite 0 and differ only in the direction kind: 7, 1 and 9. With
    // divisor 4 and 8 frames a block, drive 8 gives frame 16 and aim 28 gives frame 56. The last
    // part repeats 56 because it keeps the direction of the part before it.
    table.set(kUnit, 242, {0, 0, 7, 0, 0, 1, 0, 0, 9});
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    unit->sDriveDirection = 8;
    unit->sAimDirection = 28;
    const std::vector<std::string> sprites = matching(drawn(unit), "sprite ");
    EXPECT_EQ(sprites, (std::vector<std::string>{"sprite 1/0.16 at 292,192", "sprite 1/0.56 at 292,192",
                                                 "sprite 1/0.56 at 292,192"}));
}

TEST_F(ObjectDrawTest, DamagedTablesDrawNothing)
{
    struct Case {
        const char* what;
        std::vector<int32_t> parts;  // the 242 table of the broken type
        bool descriptors;            // whether column 162 is given (one short entry when not)
        int32_t frames;              // sprites in its list
    };
    const Case cases[] = {
        {"no part table", {}, true, 8},
        {"a short part table", {0, 0}, true, 8},
        {"a sprite index beyond the descriptors", {1, 0, 0}, true, 8},
        {"a negative sprite index", {-1, 0, 0}, true, 8},
        {"a short descriptor", {0, 0, 0}, false, 8},
        {"a frame beyond the list", {0, 0, 0}, true, 2},
        {"a sprite index without a list", {0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so one case's damage does not carry over into the next or into the
        // fixture's table.
        DrawTypeTable broken = table;
        if (!c.parts.empty())
            broken.set(kBroken, 242, c.parts);
        if (c.descriptors)
            broken.setCell(kBroken, 162, CIdbWriterCell::makeList(descriptor(0, {0, 7}, 4)));
        else
            broken.set(kBroken, 162, {0, 0, 0});
        broken.load();
        // The map holds raw pointers, so the list of the case before is deleted and then its entry
        // is erased. In the first case the lookup creates a null entry, which delete accepts.
        delete test::testSpriteLists()[{kBroken, 0}];
        test::testSpriteLists().erase({kBroken, 0});
        if (c.frames > 0)
            draw.addList(kBroken, 0, c.frames, 8, 8, 0x1234);
        _OBJECT* object = createMainObject(world(), 1, kBroken, 300, 200);
        ASSERT_NE(object, nullptr);
        // The highest direction, for the case of a frame beyond the list: 31 / 4 = 7, times 8
        // frames a block, is 56, while the list has 2 sprites.
        object->sDriveDirection = 31;
        EXPECT_TRUE(drawn(object).empty()) << ::testing::PrintToString(drawn(object));
        // The rectangle must stay at its unset value, so that an object which was not drawn is not
        // taken to cover a place on the map.
        EXPECT_EQ(object->lScreenRect[0], kUnsetScreenCoord);
        world().deleteAllObjects();
    }
}

TEST_F(ObjectDrawTest, AttachPointsTurnTheChannelOffsetsAndTheTableNamesTheAttachChannels)
{
    // The second number of each part is its attach channel. The aim part, kind 1, names channel 2
    // and the part with kind 0 names channel 1, which are the two answers expected below.
    table.set(kUnit, 242, {0, 2, 1, 1, 1, 0, 2, 0, 0}).set(kUnit, kState, stateSelecting(5));
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    unit->fChannelOffsets[1][0] = 10.0f;
    unit->fChannelOffsets[1][1] = 4.0f;
    unit->fChannelOffsets[1][2] = 6.0f;
    const AttachPoint at0 = do_obj_getAttachPoint(1, 0, unit);
    EXPECT_NEAR(at0.x, 10.0f, 1e-4);  // direction 0: x from bx, y from by
    // The y offset is halved for the slanted view: 4 becomes 2. After a quarter turn, direction 8,
    // the two offsets change places and the 10 becomes -5. The height of 6 is not turned.
    EXPECT_NEAR(at0.y, 2.0f, 1e-4);
    EXPECT_EQ(at0.z, 6.0f);
    const AttachPoint at8 = do_obj_getAttachPoint(1, 8, unit);
    EXPECT_NEAR(at8.x, 4.0f, 1e-4);
    EXPECT_NEAR(at8.y, -5.0f, 1e-4);
    EXPECT_EQ(do_obj_getAttachPoint(3, 0, unit).x, 0.0f);
    EXPECT_EQ(do_obj_getDriveAttachChannel(unit), 1);
    EXPECT_EQ(do_obj_getAimAttachChannel(unit), 2);
    // The state's value 8 is 5, which stands for neither column 242 nor 241, so there is no part
    // table to read a channel from and the answer is 0.
    unit->sAnimState = kState;  // selects none of the tables: no channels
    EXPECT_EQ(do_obj_getDriveAttachChannel(unit), 0);
}

// The dme's layers of the normal pass, as "blend colour dx,dy".
std::vector<std::string> normalLayers(const _OBJECT& object)
{
    DrawLayer layers[kMaxDrawLayers];
    // The last argument picks the pass, 0 for the normal one. The array has room for
    // kMaxDrawLayers, and only the first n entries are filled in and read.
    const int32_t n = do_dme_getDrawLayers(layers, &object, 0);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d %08X %d,%d", int(layers[i].blend), unsigned(layers[i].colour),
                      int(layers[i].dx), int(layers[i].dy));
        out.emplace_back(line);
    }
    return out;
}

TEST_F(ObjectDrawTest, DmeFadesByKindAndParty)
{
    struct Case {
        const char* what;
        int16_t column;
        int16_t party;
        int32_t elapsed;
        std::vector<std::string> layers;
    };
    // The fractions are truncated: half of 255 is 7F. Kind 12 loses half its brightness over the
    // full time, so halfway it stands at 0.75 x 255 = 191, which is BF. Party 2 counts as the
    // owner here, and for it kind 1 stops at half instead of fading out.
    const Case cases[] = {
        {"kind 1 at the end fades fully out on others' machines", 340, 1, 1000, {"6 00FFFFFF 0,0"}},
        {"kind 1 at the end fades to half for the owner", 340, 2, 1000, {"6 7FFFFFFF 0,0"}},
        {"kind 1 halfway for others", 340, 1, 500, {"6 7FFFFFFF 0,0"}},
        {"kind 2 halfway fades in", 341, 1, 500, {"6 7FFFFFFF 0,0"}},
        {"kind 2 at the end for the owner", 341, 2, 1000, {"6 FFFFFFFF 0,0"}},
        {"kind 12 halfway greys", 343, 1, 500, {"0 FFBFBFBF 0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _OBJECT* object = unitAt(kUnit, 300, 200, c.party);
        ASSERT_NE(object, nullptr);
        object->sDme = c.column;
        object->sDmeRow = kDmeRow;
        object->dmeTicker.start(1000, false);
        // Set after start, which places the ticker at the wanted moment without any game time
        // passing.
        object->dmeTicker.elapsed = c.elapsed;
        EXPECT_EQ(normalLayers(*object), c.layers);
        world().deleteAllObjects();
    }
}

TEST_F(ObjectDrawTest, DmeLayersReplaceThePlainPassAndTheShadowFollowsTheFade)
{
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    unit->sDme = 340;
    unit->sDmeRow = kDmeRow;
    unit->dmeTicker.start(1000, false);
    // A quarter of the time leaves 0.75: alpha BF for the body and shadow level 0.75 x 128 = 96.
    // In the colour part the fade scales every channel of the party colour, so C0 becomes 90 and
    // 20 becomes 18.
    unit->dmeTicker.elapsed = 250;
    const std::vector<std::string> lines = drawn(unit);
    const std::vector<std::string> expected = {
        "blend 6",         "colour BFFFFFFF", "sprite 1/0.0 at 292,192", "shadow level 96",
        "shadow 1/1.0 at 291,191", "blend 1", "colour BF901818",         "sprite 1/2.0 at 296,196",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ObjectDrawTest, Kind9ShadesByTheBuildRatioAndEndsInTheTickNotTheDrawing)
{
    // Gives the type a build time; the ratio below needs a duration above 0.
    table.set(kSelector, 4, {10});
    _OBJECT* building = unitAt(kSelector, 300, 200);
    ASSERT_NE(building, nullptr);
    building->sDme = 342;
    building->sDmeRow = kDmeRow;
    // Marks the building as under construction, the state in which kind 9 shades by the build
    // ratio.
    building->lObjAttribs3 |= 1u << 22;
    const int32_t buildTime = do_obj_getScaledDurationMs(building);
    ASSERT_GT(buildTime, 0);
    // Half built: the normal pass blends from clear black towards white by the ratio.
    building->lBuildPointsReceived = buildTime / 2;
    ASSERT_FLOAT_EQ(do_obj_getBuildRatio(building), 0.5f);
    std::vector<std::string> layers = normalLayers(*building);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0], "6 7F7F7F7F 0,0");
    EXPECT_FALSE(do_dme_hasEnded(building));
    // Built: white, and the end is met; drawing leaves the entry, the tick resets it.
    building->lBuildPointsReceived = buildTime;
    layers = normalLayers(*building);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0], "6 FFFFFFFF 0,0");
    EXPECT_TRUE(do_dme_hasEnded(building));
    drawn(building);
    EXPECT_EQ(building->sDme, 342) << "drawing never ends a dme";
    // The end condition was already met before this call, so a single tick of 40 ms is enough to
    // reset the entry.
    do_dme_step(building, 40);
    EXPECT_EQ(building->sDme, 0);
}

TEST_F(ObjectDrawTest, AFlaggedDmeEndsInTheTickOnceItsTimeIsUp)
{
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    // The row's last value is 1, which lets this dme end by itself. After 600 of 1000 ms the grey
    // is 1 - 0.5 x 0.6 = 0.7, and 0.7 x 255 truncates to B2. The second step brings the time to
    // 1200, past the end, and the entry is reset.
    do_dme_set(unit, 343, kDmeRow, false, false);
    ASSERT_EQ(unit->sDme, 343);
    do_dme_step(unit, 600);
    EXPECT_EQ(unit->sDme, 343);
    EXPECT_EQ(normalLayers(*unit), (std::vector<std::string>{"0 FFB2B2B2 0,0"}));
    do_dme_step(unit, 600);
    EXPECT_EQ(unit->sDme, 0);
}

TEST_F(ObjectDrawTest, TheRingPulsesBetween110And140AndStyle3DrawsNothing)
{
    draw.addRingSprites(false);
    _OBJECT* hidden = unitAt(kRing, 300, 400);
    ASSERT_NE(hidden, nullptr);
    // Changed and loaded after the object was created, so the test relies on the style being read
    // from the table at each drawing.
    table.set(kRing, 355, {3});
    table.load();
    EXPECT_TRUE(drawn(hidden, &do_obj_drawStatusRing).empty());
    // Style 3 has a fixed height of 24 in place of the pulsing one.
    EXPECT_EQ(statusRingHeight(*hidden), 24);

    table.set(kRing, 355, {1});
    table.load();
    // Both start outside the range being looked for, so the first step of the loop replaces them.
    int16_t lowest = 1000;
    int16_t highest = 0;
    // 360 steps of 40 ms. The pulse is driven by the game time set in each step, and the range
    // must be sampled finely enough to hit both 110 and 140 exactly, while the number of rings,
    // their place and radius stay the same throughout.
    for (int32_t ms = 0; ms < 14400; ms += 40) {
        setGameTime(ms);
        const std::vector<std::string> lines = drawn(hidden, &do_obj_drawStatusRing);
        ASSERT_EQ(matching(lines, "ring at 300,225 radius 125").size(), 3u) << ms;
        lowest = std::min(lowest, statusRingHeight(*hidden));
        highest = std::max(highest, statusRingHeight(*hidden));
    }
    EXPECT_EQ(lowest, 110);
    EXPECT_EQ(highest, 140);
}

TEST_F(ObjectDrawTest, RingStylesDrawTheirRingsAndAnEmptyOrMissingListDrawsNone)
{
    struct Case {
        const char* what;
        int32_t style;
        int32_t sprites;  // -1 no list, 0 an empty one
        size_t rings;
    };
    const Case cases[] = {
        {"style 1: base and two", 1, 1, 3},
        {"style 2: base and five", 2, 1, 6},
        {"another style: the base ring", 4, 1, 1},
        {"an empty list", 1, 0, 0},
        {"no list", 2, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sprites and what the ring drawing remembers of them are dropped together, so each
        // case looks for its list anew and does not hold on to one from the case before.
        g_resGfx.freeAll();
        forgetStatusRingSprites();
        // The argument asks for an empty list, so 0 adds a list without sprites, 1 a filled one,
        // and -1 skips the call and leaves no list at all.
        if (c.sprites >= 0)
            draw.addRingSprites(c.sprites == 0);
        table.set(kRing, 355, {c.style});
        _OBJECT* object = unitAt(kRing, 300, 400);
        ASSERT_NE(object, nullptr);
        const std::vector<std::string> lines = drawn(object, &do_obj_drawStatusRing);
        EXPECT_EQ(matching(lines, "ring ").size(), c.rings);
        // The guard is needed because back() on an empty vector is undefined. When rings were
        // drawn, the last record sets the line width back to 1 for whatever is drawn next.
        if (c.rings > 0) {
            EXPECT_EQ(lines.back(), "line width 1");
        }
        // The height is answered even where no ring could be drawn.
        EXPECT_GE(statusRingHeight(*object), 110);
        world().deleteAllObjects();
    }
}

TEST_F(ObjectDrawTest, DrawingOutsideAFrameRecordsNothing)
{
    _OBJECT* unit = unitAt(kUnit, 300, 200);
    ASSERT_NE(unit, nullptr);
    const int32_t before = unit->lScreenRect[0];
    // Called directly and not through drawn(), which would open a frame with beginPipe. The next
    // line takes the same object through the table of drawing steps, so both ways in are covered.
    drawObjectParts(unit);
    objectDrawSteps().draw(unit);
    // Without a frame the rectangle from before must survive as well as the pipe stay empty.
    EXPECT_EQ(unit->lScreenRect[0], before);
    EXPECT_TRUE(engine->pipe().empty());
}

}  // namespace
