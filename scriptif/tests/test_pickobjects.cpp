// The map pick queries: grid snapping, how each kind takes moves and clicks, the opsid query's
// text, and what the list draws (read from the engine's recorded commands on the null device).
#include <gtest/gtest.h>

#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "objects/placed/opstable.h"
#include "scriptif/support/pickobjects.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zq {
namespace {

// A query that remembers the points it was handed.
class PointRecorder : public CPickObject {
public:
    void display(CGfxEngine&, const PickView&) override {}
    void onClick(int32_t px, int32_t py) override { clicks.push_back({px, py}); }
    void onMove(int32_t px, int32_t py) override { moves.push_back({px, py}); }
    bool isFinished() const override { return false; }
    // Points are kept in the order of the calls and as the list passed them on, that is after
    // snapping.
    std::vector<std::pair<int32_t, int32_t>> clicks;
    std::vector<std::pair<int32_t, int32_t>> moves;
};

TEST(PickObjects, PointsSnapToTheGridAndASizeBelowOneLeavesThemAsTheyAre)
{
    CPickObjects list;
    auto owned = std::make_unique<PointRecorder>();
    // The list takes ownership on add, so this plain pointer is the test's way to the query and is
    // good for as long as the list holds it.
    PointRecorder* query = owned.get();
    list.add(std::move(owned));
    list.gridSize = 10;
    // Half the grid size is added and the remainder dropped: 14 + 5 = 19 gives 10 and 26 + 5 = 31
    // gives 30. In the next call 15 lies halfway and goes up to 20.
    list.onClick(14, 26);
    list.onClick(15, 25);
    list.onMove(-14, -26);
    EXPECT_EQ(query->clicks, (std::vector<std::pair<int32_t, int32_t>>{{10, 30}, {20, 30}}));
    // Remainders take the dividend's sign: -14 + 5 = -9 leaves -9 - (-9) = 0.
    EXPECT_EQ(query->moves, (std::vector<std::pair<int32_t, int32_t>>{{0, -20}}));
    // Sizes of 0 and below would make the remainder divide by zero or step the wrong way, so the
    // point has to pass through untouched.
    for (const int16_t size : {1, 0, -5}) {
        list.gridSize = size;
        query->clicks.clear();
        list.onClick(14, 26);
        EXPECT_EQ(query->clicks, (std::vector<std::pair<int32_t, int32_t>>{{14, 26}})) << size;
    }
}

TEST(PickObjects, EachKindTakesItsPointsAndIgnoresFurtherClicks)
{
    CPickObjectLine line;
    line.onMove(1, 2);
    line.onClick(1, 2);
    line.onMove(30, 40);
    // After one click the second end still follows the mouse, so the line is not finished yet.
    EXPECT_FALSE(line.isFinished());
    line.onClick(30, 40);
    line.onClick(99, 99);
    line.onMove(99, 99);
    EXPECT_TRUE(line.isFinished());
    // The state counts the clicks taken and stops at 2; the third click and the move after it
    // change neither the state nor the ends.
    EXPECT_EQ(line.state, 2);
    EXPECT_EQ((std::vector<int32_t>{line.x, line.y, line.x2, line.y2}), (std::vector<int32_t>{1, 2, 30, 40}));

    CPickObjectRange range;
    range.onMove(100, 100);
    range.onClick(100, 100);
    // The offset of 3 and 4 from the centre gives a radius of 5.
    range.onMove(103, 104);
    EXPECT_EQ(range.radius, 5) << "follows the mouse while the state is 1";
    range.onClick(103, 104);
    range.onMove(200, 200);
    EXPECT_EQ(range.radius, 5) << "fixed after the second click";

    CPickObjectPos pos;
    pos.onMove(7, 8);
    pos.onClick(7, 8);
    pos.onMove(9, 9);
    // A position needs a single click, and the later move to (9, 9) no longer shifts it.
    EXPECT_TRUE(pos.isFinished());
    EXPECT_EQ(pos.x, 7);
}

TEST(PickObjects, TheOpsIdTextNamesThePlacedObjectOrGivesTheOpsIdAlone)
{
    COpsTable& table = opsTable();
    table.clear();
    // The rows have to exist before at() can fill them.
    table.setCount(2);
    table.at(0).opsId = 4;
    table.at(0).name = "gate";
    table.at(1).opsId = 5;
    table.at(1).name = "";
    CPickObjectOpsId query;
    EXPECT_EQ(query.getString(), "") << "nothing picked";
    query.opsId = 4;
    // The name is put into a script comment in front of the number, so a script that takes the
    // text over still reads a plain 4.
    EXPECT_EQ(query.getString(), "/*gate*/4");
    query.opsId = 5;
    // Row 5 is in the table but has an empty name, so the comment is left out altogether.
    EXPECT_EQ(query.getString(), "5");
    table.clear();
}

class PickDrawing : public test::NullEngineTest {
protected:
    // Runs the list's drawing between beginPipe and endPipe and turns the recorded commands into
    // text. The descriptions are made before clearPipe, because they read the commands in the
    // pipe.
    std::vector<std::string> draw(CPickObjects& list, const PickView& view)
    {
        engine->beginPipe();
        list.display(*engine, view);
        engine->endPipe();
        std::vector<std::string> lines;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            lines.push_back(describe(*cmd));
        engine->clearPipe();
        return lines;
    }

    static std::string describe(const CGfxPipeCmd& c)
    {
        char text[96];
        // The pointer is formed for each command but read just for the two circle opcodes, whose
        // parameters hold centre and radius as integers.
        const int32_t* circle = CGfxPipeCmd::asPtr<int32_t>(c.pParamB);
        switch (c.sOpcode) {
        case GFXOP_SETBLENDFX: std::snprintf(text, sizeof text, "blend %d", CGfxPipeCmd::asInt(c.lParamA)); break;
        case GFXOP_SETCOLOR: std::snprintf(text, sizeof text, "color %08X", uint32_t(c.lParamA)); break;
        case GFXOP_SETLINEWIDTH: std::snprintf(text, sizeof text, "width %d", CGfxPipeCmd::asInt(c.lParamA)); break;
        // A line is recorded as a start and an offset, not as two end points.
        case GFXOP_DRAWLINE: std::snprintf(text, sizeof text, "line %d,%d +%d,%d", c.sX, c.sY, c.sW, c.sH); break;
        case GFXOP_DRAWRECT: std::snprintf(text, sizeof text, "rect %d,%d", c.sX, c.sY); break;
        case GFXOP_DRAWFRAME: std::snprintf(text, sizeof text, "frame %d,%d", c.sX, c.sY); break;
        case GFXOP_DRAWCIRCLE:
            std::snprintf(text, sizeof text, "circle %d,%d r%d", circle[0], circle[1], circle[2]);
            break;
        case GFXOP_DRAWCIRCLEFILLED:
            std::snprintf(text, sizeof text, "disc %d,%d r%d", circle[0], circle[1], circle[2]);
            break;
        default: std::snprintf(text, sizeof text, "op %d", c.sOpcode); break;
        }
        return text;
    }
};

TEST_F(PickDrawing, ALineDrawsItsPointAndFourShadedStrokesInScreenCoordinates)
{
    CPickObjects list;
    auto line = std::make_unique<CPickObjectLine>();
    EXPECT_EQ(line->color, kDefaultPickColor);
    line->onMove(110, 220);
    line->onClick(110, 220);
    line->onMove(130, 250);
    list.add(std::move(line));
    // The view's first two numbers are the scroll: the start (110, 220) less (100, 200) is (10,
    // 20), and the end lies (20, 30) further on. The strokes have widths 1, 1, 3 and 5 over each
    // other, and the width is set back to 1 so that later drawing is not affected.
    const std::vector<std::string> expected = {"blend 110",       "color FF002000",  "width 1",
                                               "circle 10,20 r5", "blend 111",       "color FF000A00",
                                               "width 1",         "line 10,20 +20,30", "width 1",
                                               "line 10,20 +20,30", "width 3",       "line 10,20 +20,30",
                                               "width 5",         "line 10,20 +20,30", "width 1"};
    EXPECT_EQ(draw(list, {100, 200, 640, 480}), expected);
}

TEST_F(PickDrawing, TheGridIsDrawnOnlyWhenShownAndAboveFour)
{
    CPickObjects list;
    list.gridSize = 100;
    EXPECT_TRUE(draw(list, {0, 0, 300, 200}).empty()) << "not shown";
    list.gridShown = 1;
    // Lines at i x 100 - (scroll mod 100); the first of each direction lies off the screen and the
    // engine drops it.
    const std::vector<std::string> lines = draw(list, {30, 50, 300, 200});
    // Scrolled by 30 and 50, the vertical lines start at -30, which is dropped, followed by 70 and
    // 170; the horizontal ones start at -50, also dropped, followed by 50. Their lengths are the
    // view's size less one: 199 and 299.
    const std::vector<std::string> expected = {"width 1", "line 70,0 +0,199", "line 170,0 +0,199", "line 0,50 +299,0"};
    EXPECT_EQ(lines, expected);
    list.gridSize = 4;
    EXPECT_TRUE(draw(list, {0, 0, 300, 200}).empty()) << "a grid of 4 is not drawn";
}

TEST_F(PickDrawing, AnOpsIdQueryOnEmptyGroundFinishesWithNoneAndDrawsNothing)
{
    CPickObjects list;
    auto owned = std::make_unique<CPickObjectOpsId>();
    CPickObjectOpsId* query = owned.get();
    list.add(std::move(owned));
    // The picked state is written directly, so the test needs no world in which a click could look
    // for an object.
    query->opsId = -1;
    query->state = 1;  // clicked where no object stands
    // Finished depends on the state and not on the opsid, so a click that hit nothing ends the
    // query too.
    EXPECT_TRUE(query->isFinished());
    EXPECT_TRUE(draw(list, {0, 0, 640, 480}).empty());
}

}  // namespace
}  // namespace zq
