// The pick script functions over the program's pick list, the colour helpers, the callback result
// text, and the query pickObject::display shows (drawn on the null device).
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/tests/enginetest.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/gamefunctions/pickfunctions.h"
#include "scriptif/support/pickobjects.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq {
namespace {

// Drives the pick script commands and checks the global pick list they change, with mouse moves
// and clicks handed straight to the queries in it. A query is added by kind, takes its points from
// onMove and onClick, and is then read through pickobject's getters, which answer for the query
// added last. The list, its grid settings, the pick colour and the callback text are global, so
// the fixture puts them back after each test. A second fixture on the null engine records what a
// query built for display draws.
class PickFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pickObjects().clear();
        scriptRecord().clear();
    }
    void TearDown() override
    {
        pickObjects().clear();
        pickObjects().gridSize = 1;
        pickObjects().gridShown = 0;
        // The accessor returns a reference, so this assignment sets the shared colour that new
        // queries start with.
        pickColor() = kDefaultPickColor;
        scriptCallbackResult() = "0";
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() { return scriptRecord().ints; }

    CScriptIG script;
};

TEST_F(PickFunctionsTest, AnEmptyListAnswersZeroAndKindsOutsideOneToFiveAddNothing)
{
    ASSERT_TRUE(run("pickobject::remove(); record(pickobject::getX()); record(pickobject::finished());"
                    "string s; s = \"kept\"; pickobject::getstring(s); record(s.length());"
                    "pickobject::add(1); pickobject::add(2); pickobject::add(6); pickobject::add(0);"))
        << script.getError();
    // The third value is the length of "kept": with no query to read from, getstring leaves the
    // caller's string as it was.
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 4}));
    ASSERT_EQ(pickObjects().count(), 2);
    // The current query is the range; removing it leaves the position query.
    pickObjects().at(1)->onMove(40, 50);
    pickObjects().at(1)->onClick(40, 50);
    pickObjects().at(1)->onMove(70, 90);
    // The second click fixes the radius at the distance from the first point: 30 across and 40
    // down give 50.
    pickObjects().at(1)->onClick(70, 90);
    scriptRecord().clear();
    ASSERT_TRUE(run("record(pickobject::finished()); record(pickobject::getX()); record(pickobject::getY());"
                    "record(pickobject::getRadius()); pickobject::remove(); record(pickobject::finished());"))
        << script.getError();
    // The last 0 comes from the position query, which is current once the range is gone and has
    // received no click.
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 40, 50, 50, 0}));
    ASSERT_EQ(pickObjects().count(), 1);
    EXPECT_NE(dynamic_cast<CPickObjectPos*>(pickObjects().at(0)), nullptr);
}

TEST_F(PickFunctionsTest, SettingsColoursAndTheCallbackResult)
{
    ASSERT_TRUE(run("pickobject::setGrid(16); pickobject::showGrid(5); pickobject::setColor(0xFF00FF00);"
                    "pickobject::add(4); record(rgba(255, 0, 0, 255)); record(rgba_fade(0x80102030, 0xFF000000, 1.0));"
                    "record(rgba_fade(0x80102030, 0xFF000000, 0.0)); record(cb_setResult(\"busy\"));"
                    "pick_listbox(\"a\", \"b\", 3); editor::setStatus(\"x\"); editor::setPB(1, \"y\");"))
        << script.getError();
    // The fade weight belongs to the first colour: 1.0 returns 0x80102030 unchanged, 0.0 returns
    // the second colour.
    EXPECT_EQ(ints(), (std::vector<int32_t>{int32_t(0xFFFF0000), int32_t(0x80102030), int32_t(0xFF000000), 1}));
    EXPECT_EQ(pickObjects().gridSize, 16);
    // showGrid keeps a plain on or off, so 5 is stored as 1.
    EXPECT_EQ(pickObjects().gridShown, 1);
    ASSERT_EQ(pickObjects().count(), 1);
    EXPECT_EQ(pickObjects().at(0)->color, 0xFF00FF00u) << "new queries take the colour";
    EXPECT_EQ(scriptCallbackResult(), "busy");
}

TEST_F(PickFunctionsTest, DisplayingAQueryLeavesTheListAlone)
{
    ASSERT_TRUE(run("pickobject::add(1); pickObject::display(2, 100, 100, 50); pickObject::display(9, 1);"))
        << script.getError();
    EXPECT_EQ(pickObjects().count(), 1);
}

class PickDisplayDrawing : public test::NullEngineTest {};

TEST_F(PickDisplayDrawing, ARangeIsShownFinishedWithItsRadius)
{
    // The first number is the kind; the rest are that kind's values, here the centre and the
    // radius.
    const std::vector<int32_t> range = {2, 100, 100, 50};
    std::unique_ptr<CPickObject> query = pickQueryToShow(range);
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isFinished());
    engine->beginPipe();
    query->display(*engine, {0, 0, 800, 600});
    engine->endPipe();
    std::vector<std::vector<int32_t>> circles;
    for (const CGfxPipeCmd* cmd : engine->pipe()) {
        if (cmd->sOpcode == GFXOP_DRAWCIRCLE) {
            const int32_t* c = CGfxPipeCmd::asPtr<int32_t>(cmd->pParamB);
            circles.push_back({c[0], c[1], c[2]});
        }
    }
    // The circles are copied out before this, since the commands and their parameters belong to
    // the pipe.
    engine->clearPipe();
    EXPECT_NE(std::find(circles.begin(), circles.end(), std::vector<int32_t>{100, 100, 50}), circles.end());

    const std::vector<int32_t> opsId = {5, 4};
    std::unique_ptr<CPickObject> picked = pickQueryToShow(opsId);
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(picked->isFinished());
    EXPECT_EQ(static_cast<CPickObjectOpsId*>(picked.get())->opsId, 4);
    // Kind 6 is outside the range and gives no query, so a caller has to test for null.
    EXPECT_EQ(pickQueryToShow(std::vector<int32_t>{6, 1, 2, 3}), nullptr);
}

}  // namespace
}  // namespace zq
