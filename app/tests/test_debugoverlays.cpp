// The debug overlays drawn after the objects: the trigger lines, the route-step and thread dump,
// the sector grids' marks, the push circles and object lists of the sector dump, the grey image of a
// cell grid, and nothing drawn while every switch is off.
#include "app/devtools/debugoverlays.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/party/partycolors.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/tests/enginetest.h"
#include "map/missions/triggers.h"
#include "movement/pushcircles.h"
#include "movement/routeserver.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq {
namespace {

TEST(FiredEventLines, OneLinePerTriggerFiredOnesMarked)
{
    CTriggers triggers;
    setGameTriggers(&triggers);
    const int32_t first = triggers.create();
    const int32_t second = triggers.create();
    triggers.addValue(second, 3);
    triggers.fire(first);
    EXPECT_EQ(FiredEventLines(), (std::vector<std::string>{"id:0 ow:0 - fired", "id:1 ow:3"}));
    setGameTriggers(nullptr);
}

class DebugOverlaysWorld : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(5, 98, {3}).load();
        world().createSectorGrids(1024, 1024);
        world().initialState = 2;
        g_devVars = DevVariables{};
    }
    void TearDown() override
    {
        routeServer().clear();
        world().deleteAllObjects();
        g_devVars = DevVariables{};
        ObjectWorldTest::TearDown();
    }
};

TEST_F(DebugOverlaysWorld, TheDumpNamesEachStepWithItsObjectOrStars)
{
    _OBJECT* live = createMainObject(world(), 1, 5, 100, 100);
    _OBJECT* gone = createMainObject(world(), 1, 5, 200, 100);
    live->sOpsId = 77;
    routeServer().queueStep2(*live, 500, RA_CMD_SETFORMATIONWIDTH, 9, 0);
    routeServer().queueStep2(*gone, 600, RA_CMD_IP_SETDESTINATION, 300, 40);
    const int16_t goneNr = gone->sObjNr;
    gone->lUniqueId += 1;  // the slot now holds another object
    char expected[256];
    std::snprintf(expected, sizeof expected, "%30s %5d oid:%d\n%30s %5d ***%5d\n", "RA_CMD_SETFORMATIONWIDTH", 9, 77,
                  "RA_CMD_IP_SETDESTINATION", 300, goneNr);
    EXPECT_EQ(ObjectAndThreadDump(), expected);
}

TEST_F(DebugOverlaysWorld, SectorMarksOfTheOccupiedCellsInTheGridsColour)
{
    _OBJECT* object = createMainObject(world(), 2, 5, 300, 600);
    EXPECT_TRUE(SectorDumpMarks(world(), 0, 0, 0).empty());
    EXPECT_TRUE(SectorDumpMarks(world(), 7, 0, 0).empty());
    const std::vector<SectorMark> marks = SectorDumpMarks(world(), 1, 100, 50);
    ASSERT_EQ(marks.size(), 1u) << "the party grid of its party";
    EXPECT_EQ(marks[0], (SectorMark{256 - 100 + 2, 512 - 50 + 2, 511 - 100 - 2, 767 - 50 - 2, 1,
                                    0xFF000000u | g_partyColors[2]}));
    (void)object;
}

TEST_F(DebugOverlaysWorld, ObjectListsCountedBySector)
{
    // The object lists of dumps 8 and 9: the live objects of each counted by the 256-unit cells.
    _OBJECT* a = createMainObject(world(), 1, 5, 300, 600);
    _OBJECT* b = createMainObject(world(), 2, 5, 400, 700);
    _OBJECT* c = createMainObject(world(), 2, 5, 900, 100);
    _OBJECT* gone = createMainObject(world(), 2, 5, 910, 110);
    // New objects are processed every tick; the far one goes over to the list processed in turns.
    for (_OBJECT* object : {a, b, gone})
        ASSERT_TRUE(isInObjectPtrs(&world().cvpList, object));
    removeFromObjectPtrs(&world().cvpList, c);
    addToObjectPtrs(c, &world().ncvpList);
    gone->bDeleted = 1;
    const std::vector<SectorMark> seen = SectorDumpMarks(world(), 8, 100, 50);
    ASSERT_EQ(seen.size(), 1u) << "the deleted one counts nowhere";
    EXPECT_EQ(seen[0], (SectorMark{256 - 100, 512 - 50, 511 - 100, 767 - 50, 2, 0xFF00FFFFu}));
    const std::vector<SectorMark> turns = SectorDumpMarks(world(), 9, 0, 0);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0], (SectorMark{768, 0, 1023, 255, 1, 0xFF00FFFFu}));
    EXPECT_TRUE(SectorDumpMarks(world(), 10, 0, 0).empty());
}

int32_t g_raised = 0;
void countRaise(const _string&, bool)
{
    ++g_raised;
}

TEST_F(DebugOverlaysWorld, PushCirclesAroundTheViewAreBoundedAndQuiet)
{
    constexpr int16_t kPusher = 6;
    test::TypeTable().set(5, 98, {3}).set(kPusher, 98, {3}).set(kPusher, 441, {20, 20}).load();
    world().createSectorGrids(8192, 8192);
    g_raised = 0;
    _exception::setHandler(countRaise);
    createMainObject(world(), 1, kPusher, 400, 300);
    createMainObject(world(), 1, kPusher, 2000, 2000);  // far outside the view and its margin
    const std::vector<PushCircleMark> marks = PushCircleDumpMarks(100, 50, 800, 600);
    std::vector<PushCircleMark> sorted = marks;
    std::sort(sorted.begin(), sorted.end(), [](const auto& l, const auto& r) { return l.x < r.x; });
    EXPECT_EQ(sorted, (std::vector<PushCircleMark>{{268, 250, 20}, {300, 250, 20}, {332, 250, 20}}));
    EXPECT_TRUE(PushCircleDumpMarks(100, 50, 0, 600).empty());

    // A crowd in view: the circles stop at the store's capacity (no more than the movement orders
    // take), and no error box interrupts the game every frame; the game's push state is untouched.
    const std::string gameError = pushCircleFuncs().lastError();
    for (int32_t i = 0; i < 400; ++i)
        createMainObject(world(), 1, kPusher, int16_t(120 + (i % 20) * 30), int16_t(60 + (i / 20) * 25));
    const std::vector<PushCircleMark> crowd = PushCircleDumpMarks(100, 50, 800, 600);
    EXPECT_GT(crowd.size(), 900u);
    EXPECT_LE(crowd.size(), size_t(CPushCircleFuncs::kStaticCapacity));
    // More objects than keys the look may take: nothing, still quietly.
    for (int32_t i = 0; i < 700; ++i)
        createMainObject(world(), 2, kPusher, int16_t(130 + (i % 25) * 25), int16_t(70 + (i / 25) * 18));
    EXPECT_TRUE(PushCircleDumpMarks(100, 50, 800, 600).empty());
    EXPECT_EQ(g_raised, 0);
    EXPECT_EQ(pushCircleFuncs().lastError(), gameError);
    _exception::setHandler(nullptr);
}

TEST(CellGridImage, FreeCellsBlackOthersGrey)
{
    CMemRectBuffer grid;
    grid.create(1, 3, 2);
    grid.set(1, 0, 16);
    grid.set(2, 1, 255);
    PUREGFX* image = CellGridImage(grid);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sWidth, 3);
    EXPECT_EQ(image->sHeight, 2);
    const auto* pixels = reinterpret_cast<const uint16_t*>(image->pData);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], uint16_t(10 << 10 | 10 << 5 | 10));
    EXPECT_EQ(pixels[5], uint16_t(31 << 10 | 31 << 5 | 31));
    pureGfx_free(image);
    EXPECT_EQ(CellGridImage(CMemRectBuffer()), nullptr);
}

class DebugOverlaysOnTheNullDevice : public test::NullEngineTest {
protected:
    void TearDown() override
    {
        g_devVars = DevVariables{};
        NullEngineTest::TearDown();
    }
};

TEST_F(DebugOverlaysOnTheNullDevice, NothingWhileEverySwitchIsOff)
{
    CObjectWorld world;
    setObjectWorld(&world);
    DrawDebugOverlays(*engine);
    EXPECT_TRUE(null->calls().empty());
    setObjectWorld(nullptr);
}

}  // namespace
}  // namespace zq
