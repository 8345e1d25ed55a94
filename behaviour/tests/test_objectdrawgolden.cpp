// A scene of object drawing compared with its goldens: a unit with a shadow, a body turned by its
// aim, a party-coloured top and a fading dme beside a building with its parts and status ring,
// recorded and replayed on the null device (the device's calls against a golden text) and on the
// OpenGL device under the software renderer (the picture against its golden fingerprint).
#include "behaviour/tests/objectdrawworld.h"
#include "gfx/tests/golden.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/geometry/direction32.h"
#include "objects/world/objectworld.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Both fixtures size their engine by these two values, and record() takes its viewport and
// background from them, so a change here makes both the call text and the image golden stale.
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr int16_t kUnit = 1;
constexpr int16_t kBuilding = 2;
constexpr int16_t kDmeRow = 3;
const char* const kCallsGolden = "behaviour/tests/golden/objectscene_calls.txt";

// Wraps each number in a long cell of its own and returns them as one list cell, the form in which
// threePasses() nests a pair of values.
CIdbWriterCell longs(std::vector<int32_t> values)
{
    std::vector<CIdbWriterCell> cells;
    for (int32_t v : values)
        cells.push_back(CIdbWriterCell::makeLong(v));
    return CIdbWriterCell::makeList(cells);
}

// Descriptors of three sprite indexes: normal, shadow and colour, one frame a direction block.
CIdbWriterCell threePasses(int32_t divisor)
{
    // The list stays flat: each pass adds five cells (0, the pass number, the pair {0, 0}, the
    // divisor, 0), so three passes make 15 cells and the pass number sits at cells 1, 6 and 11.
    std::vector<CIdbWriterCell> cells;
    for (int32_t pass = 0; pass < 3; ++pass)
        for (CIdbWriterCell cell : {CIdbWriterCell::makeLong(0), CIdbWriterCell::makeLong(pass), longs({0, 0}),
                                    CIdbWriterCell::makeLong(divisor), CIdbWriterCell::makeLong(0)})
            cells.push_back(cell);
    return CIdbWriterCell::makeList(cells);
}

// The scene's types, sprites and objects.
class Scene {
public:
    void build(test::ObjectDrawWorld& draw)
    {
        fillDirectionTables();
        // The rows are loaded before the objects of these types are created further down. kDmeRow
        // gets no object: the unit refers to it through sDme = 341, the column set here, and
        // sDmeRow.
        test::DrawTypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 242, {1, 0, 0, 0, 1, 1, 2, 0, 0})
            .setCell(kUnit, 162, threePasses(4))
            .set(kBuilding, 98, {5})
            .set(kBuilding, 107, {1})
            .set(kBuilding, 355, {1})
            .set(kBuilding, 242, {1, 0, 2, 0, 0, 2, 2, 0, 2})
            .setCell(kBuilding, 162, threePasses(1))
            .set(kDmeRow, 341, {2, 1000, 0, 0})
            .load();
        draw.addList(kUnit, 0, 8, 24, 16, 0x2A5F);
        draw.addList(kUnit, 1, 8, 8, 6, 0x0C63);
        draw.addList(kUnit, 2, 8, 10, 8, 0x6318);
        draw.addList(kBuilding, 0, 1, 96, 64, 0x2D50);
        draw.addList(kBuilding, 1, 1, 32, 21, 0x0C63);
        draw.addList(kBuilding, 2, 1, 48, 32, 0x6318);
        draw.addRingSprites(false);
        // The clock is pinned to a fixed value, so whatever is drawn by game time comes out the
        // same in every run and can be compared with a golden.
        setGameTime(1200);

        m_world.createSectorGrids(1024, 1024);
        setObjectWorld(&m_world);
        unit = createMainObject(m_world, 2, kUnit, 90, 200);
        building = createMainObject(m_world, 1, kBuilding, 260, 250);
        // A failed ASSERT leaves only build(), not the SetUp() that called it. The fatal failure
        // is still recorded, so gtest skips the test body but runs TearDown().
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(building, nullptr);
        unit->fFade = 1.0f;
        // Driving and aiming directions differ on purpose: with equal values a body turned by the
        // wrong one would look the same in both goldens.
        unit->sDriveDirection = 12;
        unit->sAimDirection = 4;
        unit->fHeight = 24.0f;
        unit->sHeight = 24;
        unit->fChannelOffsets[1][0] = 6.0f;
        unit->sDme = 341;
        unit->sDmeRow = kDmeRow;
        unit->dmeTicker.start(1000, false);
        // Stops the effect part way, at 700 of its 1000, so that the goldens hold a fading state
        // rather than its start or end.
        unit->dmeTicker.elapsed = 700;
        building->fFade = 1.0f;
    }
    void tearDown()
    {
        // The objects go while m_world is still the installed world. Then the global pointer is
        // cleared, as m_world dies with this Scene, and the item table is emptied so that these
        // types don't reach the next test.
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        g_itemDb.clear();
    }
    // Records the scene into the engine's pipe.
    void record(CGfxEngineBrimel& engine)
    {
        // Only records: nothing is replayed until the test calls executePipe(). The order of the
        // calls is part of both goldens, with the background first, then the building and its
        // ring, and the unit last.
        engine.resetBlendFx();
        engine.beginPipe();
        engine.sceneBegin();
        engine.setViewport(0, 0, kWidth, kHeight, 0);
        engine.setBlendFx(110);
        engine.setColor(0xFF305030);
        engine.drawRect(0, 0, kWidth - 1, kHeight - 1);
        drawObjectParts(building);
        do_obj_drawStatusRing(building);
        drawObjectParts(unit);
        engine.sceneEnd();
        engine.endPipe();
        engine.gfxCachesUnlock();
    }

    _OBJECT* unit = nullptr;
    _OBJECT* building = nullptr;

private:
    CObjectWorld m_world;
};

class ObjectSceneCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        gapiSetReportSink([](const std::string&) {});
        auto device = std::make_unique<zqgapi_bm_null>();
        // The raw pointer has to be taken before the move. The engine owns the device from then
        // on, so this pointer is good only until engine.reset().
        null = device.get();
        engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        ASSERT_EQ(engine->init(nullptr, false, kWidth, kHeight, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        draw.install(*engine);
        scene.build(draw);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(): the scene, then the drawing set-up that was
        // installed on the engine, and the engine itself after both.
        scene.tearDown();
        draw.uninstall();
        engine.reset();
        gapiSetReportSink(nullptr);
    }

    test::ObjectDrawWorld draw;
    Scene scene;
    zqgapi_bm_null* null = nullptr;
    std::unique_ptr<CGfxEngineBrimel> engine;
};

TEST_F(ObjectSceneCalls, TheDeviceCallsOfTheSceneMatchTheirGoldenText)
{
    ASSERT_NE(scene.unit, nullptr);
    scene.record(*engine);
    // Drops the calls made during set-up and recording, so the golden text holds only what the
    // replay of the pipe sends to the device.
    null->clearCalls();
    engine->executePipe();
    engine->clearPipe();
    std::string actual;
    for (const std::string& call : null->calls())
        actual += call + "\n";
    const std::string path = std::string(ZQ_SOURCE_DIR) + "/" + kCallsGolden;
    // Only the exact value 1 rewrites the golden, and that run returns before any comparison. Both
    // file streams are binary, so line ends are not translated and the text is compared byte for
    // byte.
    const char* update = std::getenv("ZQ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden text " << path << " (ZQ_UPDATE_GOLDEN=1 writes it)";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(actual, golden.str());
    // The shadows, the bodies, the party colours and the ring reach the device.
    EXPECT_NE(actual.find("pipe_setColor(0xFFC02020)"), std::string::npos) << "the building's party colour";
    EXPECT_NE(actual.find("pipe_setColor(0xFF676767)"), std::string::npos) << "the unit's shadow, faded in for its owner";
}

class ObjectSceneImage : public test::GLEngineTest {
protected:
    ObjectSceneImage() : GLEngineTest(kWidth, kHeight) {}
    void SetUp() override
    {
        GLEngineTest::SetUp();
        // An ASSERT that fails in the base SetUp() returns only from there, so the failure has to
        // be asked for before going on.
        if (HasFatalFailure())
            return;
        // The base fixture's engine is destroyed before its replacement is created, so the two
        // don't exist side by side. Ownership of the new one passes to the base's member, while
        // game keeps a borrowed pointer of the derived type.
        engine.reset();
        auto brimel = std::make_unique<CGfxEngineBrimel>();
        ASSERT_EQ(brimel->init(nullptr, false, kWidth, kHeight, 0, 0, false, 32, 1), 0);
        game = brimel.get();
        engine = std::move(brimel);
        draw.install(*game);
        scene.build(draw);
    }
    void TearDown() override
    {
        scene.tearDown();
        draw.uninstall();
        GLEngineTest::TearDown();
    }

    test::ObjectDrawWorld draw;
    Scene scene;
    CGfxEngineBrimel* game = nullptr;
};

TEST_F(ObjectSceneImage, TheSceneMatchesItsGoldenImage)
{
    ASSERT_NE(scene.unit, nullptr);
    scene.record(*game);
    game->executePipe();
    game->clearPipe();
    // The picture is read back after the replay, since recording alone draws nothing that could be
    // captured.
    const std::vector<uint8_t> rgb = capture();
    test::expectGolden("objectscene", rgb, kWidth, kHeight, "behaviour/tests/golden");
}

}  // namespace
