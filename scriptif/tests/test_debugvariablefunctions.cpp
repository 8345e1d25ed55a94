// dbgsetvar and dbggetvar called from a script: values at their widths, flags as 0 or 1, numbers
// outside the table ignored, wrong argument counts rejected, and help answered with false; the
// line-of-fire test points set from a game script.
#include <gtest/gtest.h>

#include "behaviour/developer/devvariables.h"
#include "map/level/currentlevel.h"
#include "objects/queries/lineoffire.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "scriptif/engines/scriptig.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zq {
namespace {

std::vector<int32_t> g_recorded;

bool cmdRecord(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(value)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_recorded.push_back(call->getParam(0)->getValue());
    return true;
}

class DebugVariableFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_recorded.clear();
        ResetDevVariables();
    }
    void TearDown() override { ResetDevVariables(); }

    // Compiles and runs the text; false on a compile or run error.
    bool run(const char* text)
    {
        CScriptDbgConsole script;
        script.commands.add("record", cmdRecord, false);
        script.addCodePart("<direct>", text);
        return script.compile() && script.run(nullptr) != SCRIPT_LINE_ERROR;
    }
};

TEST_F(DebugVariableFunctions, SetAndGetReachTheStore)
{
    ASSERT_TRUE(run("dbgsetvar(545, 2);"         // 0x221, 16 bits
                    "dbgsetvar(519, 7);"         // a flag
                    "dbgsetvar(258, 511);"       // 0x102, a flag
                    "dbgsetvar(999, 5);"         // outside the table
                    "record(dbggetvar(545));"
                    "record(dbggetvar(519));"
                    "record(dbggetvar(258));"
                    "record(dbggetvar(999));"
                    "record(dbggetvar(550));"));  // 0x226 starts at 4
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{2, 1, 1, 0, 4}));
    EXPECT_EQ(g_devVars.statisticsOverlay, 2);
    EXPECT_EQ(g_devVars.noDamage, 1);
}

TEST_F(DebugVariableFunctions, AWrongArgumentCountFailsTheScript)
{
    EXPECT_FALSE(run("dbgsetvar(545);"));
    EXPECT_FALSE(run("dbggetvar();"));
    EXPECT_EQ(g_devVars.statisticsOverlay, 0);
}

TEST_F(DebugVariableFunctions, HelpIsStoredButAnsweredWithFalse)
{
    CScriptDbgConsole script;
    for (const char* name : {"dbgsetvar", "dbggetvar"}) {
        const int32_t index = script.commands.find(name);
        ASSERT_NE(index, SCRIPT_NONE) << name;
        CScriptLine line;
        EXPECT_FALSE(script.commands.getCallback(index)(nullptr, &script, &line, SCRIPT_OP_HELP)) << name;
    }
}

// Two calls set both ends and trace between them at height 20: with the overlay switched on the
// second trace is the copy the overlay draws (a low plateau between the points blocks it, its
// walked cells marked); an unknown point number changes neither point.
TEST_F(DebugVariableFunctions, TestPointsTraceTheLineOfFireForTheOverlay)
{
    auto grid = std::make_shared<CMemRectBuffer>();
    uint32_t* cells = grid->create32(64, 16);
    for (int32_t column = 20; column <= 24; ++column)
        cells[4 * 64 + column] = kAttribPlateau;  // a low plateau in row 4
    CMemRectBuffer* before = currentAttributeGrid();
    setCurrentAttributeGrid(grid.get());
    g_devVars.lineOfFireOverlay = 1;

    CScriptIG script;
    script.commands.add("record", cmdRecord, false);
    script.addCodePart("<direct>", "record(dbgCslSetTestPoint(0, 40, 72));"
                                   "record(dbgCslSetTestPoint(1, 640, 72));");
    ASSERT_TRUE(script.compile()) << script.getError();
    EXPECT_NE(script.run(nullptr), SCRIPT_LINE_ERROR) << script.getError();
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 1}));
    const LineOfFireDebugCopy& copy = lineOfFireDebugCopy();
    ASSERT_TRUE(copy.valid);
    EXPECT_FALSE(copy.clear) << "20 over a plateau of 100";
    EXPECT_EQ(copy.startHeight, 20);
    EXPECT_EQ(copy.endHeight, 20);
    EXPECT_EQ(copy.count, 4);  // start, onto the plateau, off it, end
    ASSERT_FALSE(copy.marks.empty());
    EXPECT_EQ(copy.marks.front(), (LineOfFireCellMark{40, 72, false}));
    EXPECT_EQ(copy.marks.back().x, 648);
    EXPECT_EQ(std::count_if(copy.marks.begin(), copy.marks.end(), [](const auto& m) { return m.profilePoint; }), 2);

    // Point 5 changes neither end: two more traces still run from 40 to 640, now without the plateau.
    for (int32_t column = 20; column <= 24; ++column)
        cells[4 * 64 + column] = 0;
    CScriptIG again;
    again.addCodePart("<direct>", "dbgCslSetTestPoint(5, 0, 0); dbgCslSetTestPoint(1, 640, 72);");
    ASSERT_TRUE(again.compile()) << again.getError();
    again.run(nullptr);
    EXPECT_TRUE(lineOfFireDebugCopy().clear);
    EXPECT_EQ(lineOfFireDebugCopy().count, 2);
    EXPECT_EQ(lineOfFireDebugCopy().marks.front(), (LineOfFireCellMark{40, 72, false}));

    setCurrentAttributeGrid(before);
}

}  // namespace
}  // namespace zq
