// The debug overlays drawn after the objects: the trigger lines, the route-step and thread dump,
// the sector grids' marks, the grey image of a cell grid, and nothing drawn while every switch is off.
#include "app/devtools/debugoverlays.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/party/partycolors.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/tests/enginetest.h"
#include "map/missions/triggers.h"
#include "movement/routeserver.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <gtest/gtest.h>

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
