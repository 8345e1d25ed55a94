// The developer console's commands called from scripts: the listings of commands and class
// members from the console engine and from a level script below it, formatted printing, running
// a script file, the shell command only for lines the local user typed, breakpoints by file name,
// the item database reload that keeps two columns, and the console window's line limit.
#include <gtest/gtest.h>

#include "behaviour/developer/devvariables.h"
#include "commands/developershell.h"
#include "gui/debugger/consolewindow.h"
#include "objects/tests/objecttestworld.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/tests/scriptsettle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq {
namespace {

// A developer shell around one debugger and a reload of the item database the test gives.
class FakeDeveloperShell final : public IDeveloperShell {
public:
    CScriptDebugger* scriptDebugger() override { return debugger; }
    // The count rises and true comes back even when no reload function is set.
    bool reloadItemDb() override
    {
        ++itemDbReloads;
        if (reload)
            reload();
        return true;
    }
    void reloadTypeMeshes() override { ++meshReloads; }
    CDbgConsole* dbgConsole() override { return console; }

    CScriptDebugger* debugger = nullptr;
    CDbgConsole* console = nullptr;
    std::function<void()> reload;
    int32_t itemDbReloads = 0;
    int32_t meshReloads = 0;
};

class ConsoleCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The records and the captured log are shared by the whole test program, so leftovers of
        // an earlier test must go before this one compares them.
        scriptRecord().clear();
        ResetDevVariables();
        test::CapturedLog::clear();
        setLogOutputHook(&test::CapturedLog::hook);
        installDeveloperShell(&m_shell);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        installDeveloperShell(nullptr);
        setLogOutputHook(nullptr);
        ResetDevVariables();
    }

    // Runs the text in a console engine; false (with the engine's error) on a compile or run error.
    bool run(const char* text, bool typed = false)
    {
        // A new engine for each call: script variables do not carry over from one run to the next,
        // while recorded values do.
        CScriptDbgConsole script;
        // Marked before runScriptText, which resets the engine first; the typed tests depend on
        // the mark lasting through that reset.
        if (typed)
            markTypedLocally(script);
        const bool done = runScriptText(script, text);
        // The text is copied because the engine that holds it ends with this function.
        m_error = done ? "" : script.getError();
        return done;
    }

    static std::string log() { return test::CapturedLog::joined(); }
    static std::vector<int32_t> ints() { return scriptRecord().ints; }

    FakeDeveloperShell m_shell;
    std::string m_error;
};

constexpr const char* kDashes = "----------------------------------------------------------------------\n";

// The listing with a prefix: every row of that prefix in registration order with its help text;
// commands that answer help with false stand alone.
TEST_F(ConsoleCommands, ShowCmdsListsThePrefixedRowsInOrderWithTheirHelp)
{
    ASSERT_TRUE(run("con_showcmds(\"dbgs\"); con_showcmds(\"sy\");")) << m_error;
    EXPECT_EQ(log(), std::string("Console commands: dbgs\n") + kDashes +
                         "dbgsetvar\n"
                         "dbgsetbreakMs\n"
                         "dbgsetbreak\n"
                         "Console commands: sy\n" +
                         kDashes + "system\n");

    test::CapturedLog::clear();
    ASSERT_TRUE(run("con_showcmds(\"con_s\");")) << m_error;
    EXPECT_EQ(log(), std::string("Console commands: con_s\n") + kDashes +
                         "con_setlines (lines)\n"
                         "con_setmaxlines (lines)\n"
                         "con_showcmds ([string])\n"
                         "con_showmembers ([string])\n");

    test::CapturedLog::clear();
    ASSERT_TRUE(run("con_showcmds();")) << m_error;
    const std::string all = log();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // listing begins.
    EXPECT_EQ(all.rfind(std::string("Console commands:\n") + kDashes, 0), 0u);
    EXPECT_EQ(all.find("\n_"), std::string::npos) << "no row beginning with '_' is listed";
    EXPECT_NE(all.find("\ncprint (strFormat[,value ...])\n"), std::string::npos);
    EXPECT_NE(all.find("\ncon_execscript (string|var(int))\n"), std::string::npos);
    EXPECT_NE(all.find("\ndbgReloadG3D\n"), std::string::npos);
    // A missing min row fails here as well, since npos is larger than any position found.
    EXPECT_LT(all.find("\nmin (...)\t\t\t// returns float\n"), all.find("\ncon_info ()\n"))
        << "the game functions come before the console's rows";
}

// A level script below the console lists the console's command set, the topmost of its chain.
TEST_F(ConsoleCommands, ALevelScriptListsTheTopmostScriptsCommands)
{
    CScriptDbgConsole console;
    // The endless sleep keeps the console's thread alive, so that it can serve as the parent of
    // the level script.
    console.addCodePart("<direct>", "while (1) { thread::sleep(1000); }");
    ASSERT_TRUE(console.compile()) << console.getError();
    ASSERT_TRUE(console.start(nullptr));
    ASSERT_TRUE(test::processUntilSettled(console));

    CScript level;
    // The parent must be set before the text is compiled and run, because the listing follows this
    // link up to the console.
    level.setParentThread(console.runningThread);
    // Neither script is marked as typed, so system refuses and its result is recorded as -1.
    ASSERT_TRUE(runScriptText(level, "con_showcmds(\"con_i\"); record(system(\"exit 3\"));")) << level.getError();
    EXPECT_EQ(log(), std::string("Console commands: con_i\n") + kDashes + "con_info ()\n" +
                         "system() refused: not typed at the local console...\n");
    EXPECT_EQ(ints(), (std::vector<int32_t>{-1}));
}

TEST_F(ConsoleCommands, ShowMembersListsTheClassesOfThePrefixWithoutCase)
{
    ASSERT_TRUE(run("con_showmembers(\"PR\");")) << m_error;
    const std::string listing = log();
    EXPECT_EQ(listing.rfind(std::string("Class members: PR\n") + kDashes, 0), 0u);
    EXPECT_NE(listing.find("\nprice."), std::string::npos) << listing;
    // The rows for object and need are the counter-check: without them a listing that ignored the
    // prefix would pass too.
    EXPECT_EQ(listing.find("\nobject."), std::string::npos) << listing;
    EXPECT_EQ(listing.find("\nneed."), std::string::npos) << listing;
}

TEST_F(ConsoleCommands, CPrintFormatsCutsAndTurnsBackslashNIntoANewline)
{
    // The doubled escapes leave a backslash and an n in the string cprint receives, so the newline
    // in the log is made by cprint and not by the C++ compiler.
    ASSERT_TRUE(run("cprint(\"%d apples\\\\n\", 3); cprint(\"%s and %.1f\\\\n\", \"pears\", 2.5);")) << m_error;
    EXPECT_EQ(log(), "3 apples\npears and 2.5\n");

    EXPECT_FALSE(run("cprint();"));
    EXPECT_NE(m_error.find("first parameter (string) expected..."), std::string::npos) << m_error;
    EXPECT_FALSE(run("cprint(3);"));
    EXPECT_NE(m_error.find("first parameter (string) expected..."), std::string::npos) << m_error;
    // Two conversions but one value: the call has to fail instead of printing something for the
    // missing one.
    EXPECT_FALSE(run("cprint(\"%d %d\", 1);")) << "a format the formatter refuses fails the call";
}

TEST_F(ConsoleCommands, DebugVariablesAndAMissingScriptFile)
{
    ASSERT_TRUE(run("dbgsetvar(3, 7); record(dbggetvar(3)); dbgsetvar(999, 4); record(dbggetvar(999));"
                    "record(con_execscript(\"no_such_script_here\"));"))
        << m_error;
    // Variable 3 was set to 7 yet reads back as 1, and number 999 reads as 0 although 4 was set.
    // The last 0 is con_execscript's answer for the missing file.
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_NE(log().find("Cannot find script-file 'scripts\\no_such_script_here.script'"), std::string::npos) << log();
}

// Only a line the local user typed reaches the shell; a function another script defines stays
// refused when a typed line calls it.
TEST_F(ConsoleCommands, SystemRunsOnlyTypedLines)
{
    ASSERT_TRUE(run("record(system(\"exit 3\")); record(system(\"true\"));", true)) << m_error;
    // The exit status comes back as the result: 3 from the first command, 0 from the second.
    EXPECT_EQ(ints(), (std::vector<int32_t>{3, 0}));
    // An empty log shows that no refusal was written.
    EXPECT_EQ(log(), "");

    scriptRecord().clear();
    ASSERT_TRUE(run("record(system(\"exit 3\"));")) << m_error;
    EXPECT_EQ(ints(), (std::vector<int32_t>{-1}));
    EXPECT_EQ(log(), "system() refused: not typed at the local console...\n");

    scriptRecord().clear();
    CScriptDbgConsole level;
    // Only the level gets the record command; the typed script below reaches it through its
    // parent.
    addRecordCommand(level);
    // The starting value 5 differs from both the refusal's -1 and the command's 3, so the recorded
    // number tells whether runIt ran and what system answered.
    level.addCodePart("<direct>", "prototype runIt(); int shellResult; shellResult = 5;"
                                  "while (1) { thread::sleep(1000); }"
                                  "function runIt() { shellResult = system(\"exit 3\"); }");
    ASSERT_TRUE(level.compile()) << level.getError();
    ASSERT_TRUE(level.start(nullptr));
    // The level has to reach its sleep first; otherwise its own assignment of 5 could come after
    // the typed line's result.
    ASSERT_TRUE(test::processUntilSettled(level));
    CScript typed;
    // The mark sits on the calling script alone, while the system call stands in the level's code;
    // the expected -1 shows that the code's owner counts, not the caller.
    markTypedLocally(typed);
    typed.setParentThread(level.runningThread);
    typed.addCodePart("<direct>", "runIt(); record(shellResult);");
    ASSERT_TRUE(typed.compile()) << typed.getError();
    ASSERT_NE(typed.run(nullptr), SCRIPT_LINE_ERROR) << typed.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{-1}));
}

TEST_F(ConsoleCommands, TheTypedMarkNeverTravelsInASavedState)
{
    CScriptDbgConsole typed;
    markTypedLocally(typed);
    typed.addCodePart("<direct>", "int x; x = 1;");
    ASSERT_TRUE(typed.compile());
    _datastream stream(1024);
    ASSERT_TRUE(typed.saveState(stream));
    stream.rewind();
    // Set again right before loading, so that the false below proves that loading leaves the
    // engine unmarked whatever it was before.
    typed.flags |= kScriptTypedLocally;
    ASSERT_TRUE(typed.loadState(stream)) << typed.getError();
    EXPECT_FALSE(isTypedLocally(&typed));
}

// The breakpoint of a file named with a folder part toggles by the name alone.
TEST_F(ConsoleCommands, SetBreakTogglesTheLineOfTheFileNamedWithoutItsFolder)
{
    CScript debugged;
    std::string text;
    for (int32_t line = 1; line <= 12; ++line)
        text += "int x" + std::to_string(line) + "; x" + std::to_string(line) + " = " + std::to_string(line) + ";\n";
    debugged.addCodePart("levels\\test.script", text.c_str());
    ASSERT_TRUE(debugged.compile()) << debugged.getError();
    CScriptDebugger debugger(&debugged);
    m_shell.debugger = &debugger;
    const CScriptLine* line10 = CScriptDebugger::lineBySourceLine(*debugged.codeParts[0], 10);
    ASSERT_TRUE(line10);

    // The folder and the letter case both differ from the compiled part's name, and the line must
    // still be found.
    ASSERT_TRUE(run("dbgsetbreak(\"somewhere\\\\TEST.script\", 10);")) << m_error;
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line10), CScriptDebugger::BREAK_ALL);
    // The first call hits the same line again, now with forward slashes, and so takes the
    // breakpoint off. The unknown file and the line past the end must change nothing, which the
    // loop over all lines below confirms.
    ASSERT_TRUE(run("dbgsetbreak(\"a/b/test.script\", 10); dbgsetbreak(\"other.script\", 10);"
                    "dbgsetbreak(\"test.script\", 99); dbgsetbreakMs(250);"))
        << m_error;
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line10), 0);
    EXPECT_EQ(debugger.breakMs, 250);
    for (int32_t i = 0; i < debugged.lines.count(); ++i)
        EXPECT_EQ(CScriptDebugger::breakpointKind(*debugged.lines.getLine(i)), 0);
}

class ConsoleItemDbReload : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        ResetDevVariables();
        installDeveloperShell(&m_shell);
        // Plays the part of the database file: each call puts the same four values back, so
        // anything else read after a reload was carried over by the command.
        m_shell.reload = [] {
            test::TypeTable().set(1, 170, {5}).set(1, 184, {7}).set(1, 200, {11}).set(2, 170, {6}).load();
        };
        // Called directly and not through reloadItemDb, so itemDbReloads is still 0 when the test
        // starts.
        m_shell.reload();
        // What the running game wrote into the two columns.
        dynamic_cast<CIDbCellLong*>(g_itemDb.getCell(1, 170))->value = 99;
        dynamic_cast<CIDbCellLong*>(g_itemDb.getCell(1, 184))->value = 98;
        dynamic_cast<CIDbCellLong*>(g_itemDb.getCell(2, 170))->value = 97;
        // Column 200 is the control: its 96 has to be lost in the reload.
        dynamic_cast<CIDbCellLong*>(g_itemDb.getCell(1, 200))->value = 96;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, with the object world last.
        installDeveloperShell(nullptr);
        ResetDevVariables();
        ObjectWorldTest::TearDown();
    }
    FakeDeveloperShell m_shell;
};

TEST_F(ConsoleItemDbReload, ColumnsOneSeventyAndOneEightyFourStayUnlessTheMeshesReload)
{
    CScriptDbgConsole script;
    ASSERT_TRUE(runScriptText(script, "record(dbgreloadidb());")) << script.getError();
    EXPECT_EQ(m_shell.itemDbReloads, 1);
    EXPECT_EQ(m_shell.meshReloads, 0);
    EXPECT_EQ(g_itemDb.getLong(1, 170, 0), 99);
    EXPECT_EQ(g_itemDb.getLong(1, 184, 0), 98);
    // A second row shows that the columns are kept for more than the first item.
    EXPECT_EQ(g_itemDb.getLong(2, 170, 0), 97);
    EXPECT_EQ(g_itemDb.getLong(1, 200, 0), 11) << "other columns come from the file";

    // With this variable set the same command also reloads the meshes, and the two columns take
    // the file's 5 and 7 in place of 99 and 98.
    SetDevVariable(kDbgReloadMeshes, 1);
    ASSERT_TRUE(runScriptText(script, "record(dbgreloadidb());")) << script.getError();
    EXPECT_EQ(m_shell.meshReloads, 1);
    EXPECT_EQ(g_itemDb.getLong(1, 170, 0), 5);
    EXPECT_EQ(g_itemDb.getLong(1, 184, 0), 7);
}

TEST_F(ConsoleCommands, SetMaxLinesIsClampedToTheConsolesCapacityAndClearEmptiesIt)
{
    CDbgConsole console(nullptr);
    m_shell.console = &console;
    struct Case {
        int32_t asked;
        // Zero and negative requests end at 1, 300 is kept as asked, and 5000 is cut to the
        // console's own limit.
        int32_t kept;
    } cases[] = {{0, 1}, {-5, 1}, {300, 300}, {5000, CDbgConsole::kBodyLines}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run(("con_setmaxlines(" + std::to_string(c.asked) + ");").c_str())) << m_error;
        EXPECT_EQ(console.body().capacity(), c.kept) << c.asked;
    }
    // The last case left the capacity at its maximum, so both lines fit and the clearing below has
    // something to remove.
    console.addText("one\ntwo\n");
    ASSERT_TRUE(run("con_clear();")) << m_error;
    EXPECT_EQ(console.body().lastLine(), 0);
    EXPECT_STREQ(console.body().lineText(0), "");
}

}  // namespace
}  // namespace zq
