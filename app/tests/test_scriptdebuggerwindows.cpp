// The game script's debugger and its five windows: made by the game script's start, linked to the
// script and the console, gone with the script's reset.
#include "app/console/debugconsole.h"
#include "app/console/debugwindows.h"
#include "app/console/scriptdebuggerwindows.h"
#include "app/devtools/developermode.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "apptestfolder.h"
#include "gui/debugger/consolewindow.h"
#include "gui/debugger/dbgcodewindow.h"
#include "gui/debugger/dbgexpressionwindow.h"
#include "gui/debugger/dbgfileswindow.h"
#include "gui/debugger/dbgstackwindow.h"
#include "gui/debugger/dbgthreadswindow.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

// Checks how long the script debugger lives and which of its windows show, working through the
// process-wide window slots, the shell's game script engine and the debugger view flag. The
// fixture puts the shared console back in its slot and resets the script slots before each test,
// then destroys the debugger, resets the slots again and turns the view off afterwards. The tests
// create the debugger through a level's script start or directly, then follow the links between
// script, debugger and console through replacement, reset and destruction.
class ScriptDebuggerWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindowLibrary();
        // Other tests empty the slots; the console is made only once.
        SetDebugWindow(kDebugConsoleWindow, DbgConsole());
        shellScripts().resetAll();
    }
    void TearDown() override
    {
        DestroyScriptDebugger();
        shellScripts().resetAll();
        // The flag is global: left on, it would carry into later tests, and the first test counts
        // on no window showing.
        g_debuggerView = false;
    }

    // Counts the active windows in the slots below the console's, so the console is left out. An
    // empty slot counts as not shown, which lets this run before the windows exist or after they
    // are gone.
    int32_t shownWindows() const
    {
        int32_t shown = 0;
        for (int32_t i = 0; i < kDebugConsoleWindow; ++i)
            shown += DebugWindow(i) && DebugWindow(i)->isActive() ? 1 : 0;
        return shown;
    }

    test::GameFolder m_folder{true};
    platform::ScopedQueuedMessageBox m_box;
};

TEST_F(ScriptDebuggerWindowsTest, TheGameScriptsStartMakesTheDebuggerAndItsWindows)
{
    // The level name given to the start leaves out the Levels folder and the extension; the ini
    // found under it names the script to compile.
    m_folder.write("Levels/campaign/m1.ini", "[General]\nscript=Levels\\campaign\\m1.script\n");
    m_folder.write("Levels/campaign/m1.script", "function main() { }\n");
    ASSERT_TRUE(InitGameScript("campaign\\m1"));

    CScriptDebugger* debugger = CurrentScriptDebugger();
    ASSERT_NE(debugger, nullptr);
    CScript& script = shellScripts().game.engine();
    EXPECT_EQ(debugger->script, &script);
    EXPECT_EQ(script.debugger, debugger);
    EXPECT_EQ(debugger->runToLine, SCRIPT_NONE);
    EXPECT_EQ(debugger->selectedThreadId, -1);
    EXPECT_EQ(DbgConsole()->debugger(), debugger);
    EXPECT_NE(dynamic_cast<CDbgCodeWindow*>(DebugWindow(kDebugCodeWindow)), nullptr);
    EXPECT_NE(dynamic_cast<CDbgThreadsWindow*>(DebugWindow(kDebugThreadsWindow)), nullptr);
    EXPECT_NE(dynamic_cast<CDbgFilesWindow*>(DebugWindow(kDebugFilesWindow)), nullptr);
    EXPECT_NE(dynamic_cast<CDbgStackWindow*>(DebugWindow(kDebugStackWindow)), nullptr);
    EXPECT_NE(dynamic_cast<CDbgExpressionWindow*>(DebugWindow(kDebugExpressionWindow)), nullptr);
    EXPECT_EQ(DebugWindow(kDebugConsoleWindow), DbgConsole());
    EXPECT_EQ(shownWindows(), 0) << "hidden outside the debugger view";

    // Starting again replaces the debugger.
    ASSERT_TRUE(InitGameScript("campaign\\m1"));
    EXPECT_NE(CurrentScriptDebugger(), nullptr);
    EXPECT_EQ(script.debugger, CurrentScriptDebugger());

    ResetGameScript();
    EXPECT_EQ(CurrentScriptDebugger(), nullptr);
    EXPECT_EQ(script.debugger, nullptr);
    EXPECT_EQ(DbgConsole()->debugger(), nullptr);
    for (int32_t i = 0; i < kDebugConsoleWindow; ++i)
        EXPECT_EQ(DebugWindow(i), nullptr) << i;
    EXPECT_EQ(DebugWindow(kDebugConsoleWindow), DbgConsole()) << "the console stays";
}

TEST_F(ScriptDebuggerWindowsTest, TheDebuggerViewShowsTheActiveWindowOfNewWindows)
{
    g_debuggerView = true;
    CreateScriptDebugger();
    // The console is added here because any one of the six windows may be the active one, but
    // exactly one must show.
    EXPECT_EQ(shownWindows() + (DbgConsole()->isActive() ? 1 : 0), 1);
    SelectDebugWindow(kDebugStackWindow);
    // The second creation makes the windows anew, and the stack window chosen before it must still
    // be the one that shows.
    CreateScriptDebugger();
    EXPECT_EQ(ActiveDebugWindow(), kDebugStackWindow);
    EXPECT_TRUE(DebugWindow(kDebugStackWindow)->isActive());
    EXPECT_EQ(shownWindows(), 1);
}

TEST_F(ScriptDebuggerWindowsTest, ADetachedScriptHeldAtAStopRunsOn)
{
    CreateScriptDebugger();
    CScript& script = shellScripts().game.engine();
    // The stop is set by hand, with no script running; only leaving the paused state is checked,
    // not which state follows.
    script.runState = CScript::RS_PAUSED;
    DestroyScriptDebugger();
    EXPECT_NE(script.runState, CScript::RS_PAUSED);
    DestroyScriptDebugger();  // nothing left to destroy
}

}  // namespace
}  // namespace zq
