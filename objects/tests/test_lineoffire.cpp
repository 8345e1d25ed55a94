// Tests of the line of fire over generated attribute grids with plateaus and ramps.
#include "behaviour/developer/devvariables.h"
#include "map/level/currentlevel.h"
#include "objects/queries/lineoffire.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zq;

namespace {

// Builds small attribute grids in memory, traces shots along row 4 and checks whether the line is
// clear, how high its end lies relative to its start, and how a blocked result is classified. A
// grid goes either straight to a CLineOfFireTrace or, for traceLineOfFire, into the global current
// grid, which has to be set before the call. The outcome lands in a LineOfFireResult, which the
// classification then takes as input.
constexpr uint32_t kLow = kAttribPlateau;                   // level 0: 100
constexpr uint32_t kHigh = kAttribPlateau | (1u << 14);     // level 1: 500
// The bits from 14 on pick the entry of the plateau table. The table has three, 0 to 2, so index 3
// finds no height and such cells do not block even a line at 0.
constexpr uint32_t kLevel3 = kAttribPlateau | (3u << 14);   // no height

// A grid of width x 8 cells, row 4 carrying the given cells from column 0 on.
class Grid {
public:
    explicit Grid(int32_t width = 64) : m_grid(std::make_shared<CMemRectBuffer>())
    {
        m_cells = m_grid->create32(width, 8);
    }
    // Writes without a bounds check, so from plus the number of cells must not exceed the width.
    // The returned reference lets a temporary Grid be filled and then copied into a case table;
    // the copy shares the buffer, so the cells outlive the temporary.
    Grid& row(std::vector<uint32_t> cells, int32_t from = 0)
    {
        for (size_t i = 0; i < cells.size(); ++i)
            m_cells[4 * m_grid->getWidth() + from + int32_t(i)] = cells[i];
        return *this;
    }
    // Both ends are included: span(20, 24, kLow) marks five cells. Values are assigned, not ORed,
    // so a later call replaces what a cell held.
    Grid& span(int32_t from, int32_t to, uint32_t value)
    {
        for (int32_t c = from; c <= to; ++c)
            m_cells[4 * m_grid->getWidth() + c] = value;
        return *this;
    }
    const CMemRectBuffer* get() const { return m_grid.get(); }

private:
    std::shared_ptr<CMemRectBuffer> m_grid;
    uint32_t* m_cells = nullptr;
};

struct Case {
    const char* name;
    Grid grid;
    int32_t from, to, startHeight, endHeight;
    bool allowEnd, allowStart;
    bool clear;
    // Base height at the end relative to the start. In these cases only ramps move it; a plateau
    // in between leaves it at 0.
    int32_t endBase;
};

// A low plateau is 100 high, so a line at 0 hits it and one at 101 passes. A ramp read A, B, C
// climbs by the level stored in its C cell; read C, B, A it descends. With the target raised 100
// at the foot of a 100 descent, the line runs level at 0 - 100 + 100 = 0 along the upper ground,
// and touching does not block.
TEST(LineOfFire, PlateausAndRampsShapeTheProfile)
{
    const Case cases[] = {
        {"flat at 0", Grid{}, 2, 40, 0, 0, false, false, true, 0},
        {"flat at 300 and 7", Grid{}, 40, 2, 300, 7, false, false, true, 0},
        {"low plateau at 0", Grid{}.span(20, 24, kLow), 2, 40, 0, 0, false, false, false, 0},
        {"low plateau at 101", Grid{}.span(20, 24, kLow), 2, 40, 101, 101, false, false, true, 0},
        {"high plateau at 101", Grid{}.span(20, 24, kHigh), 2, 40, 101, 101, false, false, false, 0},
        {"level 3 has no height", Grid{}.span(20, 24, kLevel3), 2, 40, 0, 0, false, false, true, 0},
        {"own plateau blocks", Grid{}.span(0, 5, kLow), 2, 40, 0, 0, false, false, false, 0},
        {"own plateau allowed", Grid{}.span(0, 5, kLow), 2, 40, 0, 0, false, true, true, 0},
        {"ramp A B C up 100", Grid{}.row({kRampPhaseA, kRampPhaseB, kRampPhaseC}, 10), 2, 40, 0, 0, false, false,
         false, 100},
        {"ramp up 100, shot from 200", Grid{}.row({kRampPhaseA, kRampPhaseB, kRampPhaseC}, 10), 2, 40, 200, 0, false,
         false, true, 100},
        {"ramp A B C up 500", Grid{}.row({kRampPhaseA, kRampPhaseB, kRampPhaseC | (1u << 14)}, 10), 2, 40, 0, 0,
         false, false, false, 500},
        // Down the ramp the straight line dips under the upper ground's edge.
        {"ramp C B A down 100", Grid{}.row({kRampPhaseC, kRampPhaseB, kRampPhaseA}, 10), 2, 40, 0, 0, false, false,
         false, -100},
        {"ramp C B A down 500", Grid{}.row({kRampPhaseC | (1u << 14), kRampPhaseB, kRampPhaseA}, 10), 2, 40, 0, 0,
         false, false, false, -500},
        {"ramp down 100, target raised 100", Grid{}.row({kRampPhaseC, kRampPhaseB, kRampPhaseA}, 10), 2, 40, 0, 100,
         false, false, true, -100},
        {"within one cell", Grid{}.span(2, 2, kLow), 2, 2, 0, 0, false, false, true, 0},
    };
    for (const Case& c : cases) {
        CLineOfFireTrace trace;
        LineOfFireResult out;
        EXPECT_EQ(trace.trace(c.grid.get(), c.from, 4, c.startHeight, c.to, 4, c.endHeight, out, c.allowEnd,
                              c.allowStart),
                  c.clear)
            << c.name;
        EXPECT_EQ(out.endBaseHeight, c.endBase) << c.name;
    }
}

TEST(LineOfFire, BlockedLinesAreClassifiedAroundTheThreshold)
{
    struct Row {
        LineOfFireResult result;
        int32_t kind;
    };
    // A first value of 0 gives kind 1, up to 100 either way kind 2 and beyond that kind 3. The
    // last row shares its 100 with the second, yet is kind 1 because its last two values are 50
    // and 300.
    const Row rows[] = {
        {{0, 0, 100, 100}, 1},     {{100, 0, 200, 200}, 2}, {{-100, 0, 0, 0}, 2},
        {{101, 0, 200, 200}, 3},   {{-500, 0, 0, 0}, 3},    {{100, 0, 50, 300}, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(classifyBlockedLine(row.result), row.kind) << row.result.endBaseHeight;

    // A trace up a 100 ramp is a difference in height; one up 500 a high one.
    CLineOfFireTrace trace;
    LineOfFireResult out;
    Grid up100;
    up100.row({kRampPhaseA, kRampPhaseB, kRampPhaseC}, 10);
    ASSERT_FALSE(trace.trace(up100.get(), 2, 4, 0, 40, 4, 0, out, false, false));
    EXPECT_EQ(classifyBlockedLine(out), 2);
    Grid up500;
    up500.row({kRampPhaseA, kRampPhaseB, kRampPhaseC | (1u << 14)}, 10);
    ASSERT_FALSE(trace.trace(up500.get(), 2, 4, 0, 40, 4, 0, out, false, false));
    EXPECT_EQ(classifyBlockedLine(out), 3);
    // A plateau in between ends at base 0: an obstacle.
    Grid wall;
    wall.span(20, 24, kLow);
    ASSERT_FALSE(trace.trace(wall.get(), 2, 4, 0, 40, 4, 0, out, false, false));
    EXPECT_EQ(classifyBlockedLine(out), 1);
}

TEST(LineOfFire, OffTheMapOrBlockedEndsAreNotClearAndLeaveTheOutputsAlone)
{
    Grid grid;
    grid.span(30, 30, kAttribFireBlocking);
    const LineOfFireResult untouched{7, 7, 7, 7};
    struct Ends {
        int32_t c0, r0, c1, r1;
        bool allowEnd;
    };
    // The grid has columns 0 to 63 and rows 0 to 7, so the first three cases each lie one cell
    // outside; the fourth ends on the fire-blocking cell.
    const Ends cases[] = {{-1, 4, 10, 4, false}, {2, 4, 64, 4, false}, {2, 8, 10, 4, false}, {2, 4, 30, 4, false}};
    for (const Ends& e : cases) {
        CLineOfFireTrace trace;
        LineOfFireResult out = untouched;
        EXPECT_FALSE(trace.trace(grid.get(), e.c0, e.r0, 0, e.c1, e.r1, 0, out, e.allowEnd, false));
        EXPECT_EQ(out.endBaseHeight, 7);
        EXPECT_EQ(out.heightSum, 7);
    }
    // The blocking end is allowed when asked.
    CLineOfFireTrace trace;
    LineOfFireResult out;
    EXPECT_TRUE(trace.trace(grid.get(), 2, 4, 0, 30, 4, 0, out, true, false));
    // Before a level is loaded nothing is clear.
    setCurrentAttributeGrid(nullptr);
    EXPECT_FALSE(traceLineOfFire(2, 4, 0, 10, 4, 0, out, false, false));
}

TEST(LineOfFire, AStripedLineNeedingOver256PointsIsNotClear)
{
    Grid grid(400);
    // This makes 190 stripes, each a rise and a fall, which is more than 256 points can describe.
    for (int32_t c = 10; c < 390; c += 2)
        grid.span(c, c, kLow);
    CLineOfFireTrace trace;
    LineOfFireResult out;
    // Shot from high above: only the profile's size stops it.
    EXPECT_FALSE(trace.trace(grid.get(), 0, 4, 5000, 399, 4, 5000, out, false, false));
    EXPECT_TRUE(trace.overflowed());
    EXPECT_EQ(trace.count(), kProfilePoints);
    // A shorter stretch fits and is clear from that height.
    EXPECT_TRUE(trace.trace(grid.get(), 0, 4, 5000, 100, 4, 5000, out, false, false));
}

TEST(LineOfFire, ThePlateauTableAndTheOverlayCopy)
{
    const CIdString& table = plateauHeightTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_STREQ(table.at(0).name.get(), "(1)100 - low plateau");
    EXPECT_EQ(plateauHeight(0), 100);
    EXPECT_STREQ(table.at(1).name.get(), "(2)500 - high plateau");
    EXPECT_EQ(plateauHeight(1), 500);
    EXPECT_STREQ(table.at(2).name.get(), "--- don't change ---");
    EXPECT_EQ(plateauHeight(2), 0);
    EXPECT_EQ(plateauHeight(5), 0);

    Grid grid;
    grid.span(20, 24, kLow);
    CMemRectBuffer* before = currentAttributeGrid();
    setCurrentAttributeGrid(const_cast<CMemRectBuffer*>(grid.get()));
    g_devVars.lineOfFireOverlay = 1;
    LineOfFireResult out;
    EXPECT_FALSE(traceLineOfFire(2, 4, 0, 40, 4, 0, out, false, false));
    EXPECT_TRUE(traceLineOfFire(2, 4, 0, 10, 4, 0, out, false, false));
    // Every second trace is copied: this one, with its two points.
    EXPECT_TRUE(lineOfFireDebugCopy().valid);
    // Being clear tells the second trace from the first, which was blocked.
    EXPECT_TRUE(lineOfFireDebugCopy().clear);
    EXPECT_EQ(lineOfFireDebugCopy().count, 2);
    EXPECT_EQ(lastLineOfFire().count, 2);
    g_devVars.lineOfFireOverlay = 0;
    // Must happen before grid goes out of scope, or the global would be left pointing at a freed
    // buffer.
    setCurrentAttributeGrid(before);
}

}  // namespace
