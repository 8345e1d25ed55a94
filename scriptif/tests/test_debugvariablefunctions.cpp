// dbgsetvar and dbggetvar called from a script: values at their widths, flags as 0 or 1, numbers
// outside the table ignored, wrong argument counts rejected, and help answered with false.
#include <gtest/gtest.h>

#include "behaviour/developer/devvariables.h"
#include "scriptif/engines/scriptig.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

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
                    "dbgsetvar(258, 511);"       // 0x102, a byte
                    "dbgsetvar(999, 5);"         // outside the table
                    "record(dbggetvar(545));"
                    "record(dbggetvar(519));"
                    "record(dbggetvar(258));"
                    "record(dbggetvar(999));"
                    "record(dbggetvar(550));"));  // 0x226 starts at 4
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{2, 1, 255, 0, 4}));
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

}  // namespace
}  // namespace zq
