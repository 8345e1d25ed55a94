// The five script-debugger windows over a script with two threads: thread list, code window keys,
// code parts, stack and watch list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/debugger/dbgcodewindow.h"
#include "gui/debugger/dbgexpressionwindow.h"
#include "gui/debugger/dbgfileswindow.h"
#include "gui/debugger/dbgstackwindow.h"
#include "gui/debugger/dbgthreadswindow.h"
#include "gui/tests/fakepresentation.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/tests/scriptprogram.h"

namespace zq {
namespace {

// Source lines are numbered as in the comments.
constexpr const char* kProgram =
    "prototype bump(int &v);\n"                  // 1
    "prototype other();\n"                       // 2
    "int a, b;\n"                                // 3
    "float f;\n"                                 // 4
    "thread t;\n"                                // 5
    "t = thread::create(@other(), \"other\");\n"  // 6
    "a = 1;\n"                                   // 7
    "bump(a);\n"                                 // 8
    "a = a + 10;\n"                              // 9
    "thread::sleep(100);\n"                      // 10
    "function bump(int &v)\n"                    // 11
    "{\n"                                        // 12
    "    v = v + 1;\n"                           // 13
    "    v = v * 2;\n"                           // 14
    "}\n"                                        // 15
    "function other()\n"                         // 16
    "{\n"                                        // 17
    "    int k;\n"                               // 18
    "    for (k = 0, k < 5, k++) {\n"            // 19
    "        thread::sleep(1000);\n"             // 20
    "    }\n"                                    // 21
    "}\n";                                       // 22

// The virtual key codes of the function keys follow one another, so F1 plus 8 is F9.
constexpr uint64_t kF9 = platform::VK_F1 + 8;

// Builds a compiled, started script with a debugger attached and the five windows over both. A
// test drives it in one order: stopAt or startOther runs frames until the wanted state exists,
// refresh or followExecution brings a window up to date, and key or onInput then sends input whose
// effect is read from the script, the debugger or the window text. Time and modifier keys come
// from the fake environment, so nothing depends on the real clock or keyboard.
class DebuggerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unlocked is the starting state, so internal code parts and frames are shown; the tests
        // about hiding set it to false themselves.
        windowing.environment.unlocked = true;
        // The command raises only for SCRIPT_OP_RUN and otherwise just answers true, so a script
        // or expression that names it can get through the other operations and fails when it is
        // executed.
        script.addCommand("raise", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
            if (op == SCRIPT_OP_RUN)
                _exception::raise("raised...");
            return true;
        }, false);
        script.addCodePart("scripts\\main.script", kProgram);
        ASSERT_TRUE(script.compile()) << script.getError();
        // The debugger is attached after compiling and before the start, so it is in place for the
        // first frame that runs.
        script.debugger = &debugger;
        ASSERT_TRUE(script.start(nullptr));
        script.runState = CScript::RS_RUNNING;
        // The id can be read only now, because thread 0 is the one the start has made.
        mainId = static_cast<int32_t>(script.threads.at(0)->threadId);
        for (CWindow* w : std::initializer_list<CWindow*>{&code, &threads, &files, &stack, &expressions}) {
            w->setWidth(400);
            w->setHeight(300);
        }
    }

    CScriptLine* line(int32_t sourceLine) { return CScriptDebugger::lineBySourceLine(*script.codeParts[0], sourceLine); }
    // Runs frames until the debugger reports a stop.
    bool runUntilStop(int32_t frames = 50)
    {
        for (int32_t i = 0; i < frames; ++i) {
            test::FakeClock::advanceMs(16);
            script.process(16);
            if (debugger.takeStopFlag())
                return true;
        }
        // Running out of frames is answered with false rather than looping on, so a breakpoint
        // that is never reached fails the test instead of hanging it.
        return false;
    }
    // Runs frames until the second thread exists.
    void startOther()
    {
        for (int32_t i = 0; i < 20 && script.threads.count() < 2; ++i) {
            test::FakeClock::advanceMs(16);
            script.process(16);
        }
        ASSERT_EQ(script.threads.count(), 2);
    }
    // Leaves the main thread stopped at the given source line with no breakpoint behind. The line
    // must still lie ahead of the main thread, since the script is run forward and not restarted.
    void stopAt(int32_t sourceLine)
    {
        // BREAK_SELECTED depends on the selected thread, so the main thread is selected before the
        // breakpoint is set.
        debugger.selectedThreadId = mainId;
        CScriptDebugger::toggleBreakpoint(*line(sourceLine), CScriptDebugger::BREAK_SELECTED);
        ASSERT_TRUE(runUntilStop());
        // The second toggle removes the mark again, so later runs and breakpoint checks do not
        // meet it.
        CScriptDebugger::toggleBreakpoint(*line(sourceLine), CScriptDebugger::BREAK_SELECTED);
    }
    // Sends one key message to the window's control and answers what onInput returns. Modifiers
    // are not part of the message; a test sets environment.modifiers before the call and the value
    // stays until it is changed.
    bool key(CWindow& w, uint64_t vk, uint32_t message = WND_KEYDOWN)
    {
        return w.ctrl()->onInput(0, message, vk, 0);
    }
    std::vector<std::string> lines(CTextContainerWindow& w)
    {
        std::vector<std::string> out;
        // The line with index lastLine() is left out, unlike in the dialog tests, where the same
        // kind of helper includes it.
        for (int32_t i = 0; i < w.lastLine(); ++i)
            out.push_back(w.lineText(i));
        return out;
    }

    // The order of these members matters: the fakes are built before the script, the script before
    // the debugger that points to it, and the code window before the two windows that receive its
    // address. Destruction runs the other way round, so no window outlives what it points to.
    platform::ScopedQueuedMessageBox msgbox;
    test::ScopedFakeWindowing windowing;
    test::FakeClock clock;
    CScript script;
    CScriptDebugger debugger{&script};
    int32_t mainId = 0;
    CDbgCodeWindow code{nullptr, &debugger};
    CDbgThreadsWindow threads{nullptr, &debugger, &code};
    CDbgFilesWindow files{nullptr, &debugger, &code};
    CDbgStackWindow stack{nullptr, &debugger};
    CDbgExpressionWindow expressions{nullptr, &debugger};
};

TEST_F(DebuggerWindows, TheThreadListTitleShowsRunningDotsOrPaused)
{
    // One dot is added per 250 ms and the row starts again after 2000 ms: 750 / 250 gives 3 dots,
    // 1750 / 250 gives 7, and 2000 is back at none.
    const std::pair<uint32_t, std::string> times[] = {{0, "threads"}, {750, "threads..."}, {1750, "threads......."}, {2000, "threads"}};
    for (const auto& [ms, title] : times) {
        windowing.environment.time = ms;
        threads.refresh();
        EXPECT_STREQ(threads.titleBar().lineText(0), title.c_str()) << ms;
    }
    stopAt(9);
    threads.refresh();
    EXPECT_STREQ(threads.titleBar().lineText(0), "threads - PAUSED");
    // RS_STEP is neither running nor paused, so this refresh must leave the title of the previous
    // one standing.
    script.runState = CScript::RS_STEP;
    threads.refresh();
    EXPECT_STREQ(threads.titleBar().lineText(0), "threads - PAUSED") << "other states keep the title";
}

TEST_F(DebuggerWindows, ThreadLinesShowSpeedSuspensionAndLocks)
{
    startOther();
    CScriptThread* other = script.threads.at(1);
    ASSERT_NE(other, nullptr);
    const std::string main = std::to_string(mainId) + ":" + script.threads.at(0)->name + " (";
    const std::string second = std::to_string(other->threadId) + ":other (";
    // A factor other than 1 is appended with two decimals; " [x1.50]" is 8 characters, which is
    // the length cut from the end below.
    other->priorityFactor = 1.5f;
    threads.refresh();
    std::vector<std::string> shown = lines(threads.body());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind(main, 0), 0u) << shown[0];
    EXPECT_EQ(shown[0].find("[x"), std::string::npos) << "speed factor 1 shows no factor";
    EXPECT_EQ(shown[1].rfind(second, 0), 0u) << shown[1];
    EXPECT_EQ(shown[1].substr(shown[1].size() - 8), " [x1.50]");

    // Clearing TF_RUNNING gives the "suspended" part and TF_LOCKWAIT the "lock:[WFL]" part, so one
    // line shows both.
    other->flags &= ~CScriptThread::TF_RUNNING;
    other->flags |= CScriptThread::TF_LOCKWAIT;
    threads.refresh();
    shown = lines(threads.body());
    EXPECT_EQ(shown[1].substr(shown[1].find(") ")), ") - suspended - lock:[WFL] ");

    // Running, awake threads are bold; the others grey.
    script.threads.at(0)->sleepMs = 0;
    threads.refresh();
    // Drops what was recorded so far, so that the counts below belong to this single draw.
    windowing.presentation.calls.clear();
    threads.view()->draw();
    EXPECT_EQ(windowing.presentation.matching("text 256").size(), 3u) << "the title, the main thread twice";
    EXPECT_EQ(windowing.presentation.matching("text 258").size(), 1u);
}

// Enter works in two stages: on a thread that is not yet selected it selects, highlights and shows
// its code, and on the selected one it hands the activation to the code window.
TEST_F(DebuggerWindows, EnterSelectsAThreadAndAgainMovesToTheCodeWindow)
{
    startOther();
    threads.refresh();
    threads.setFlags(WF_ACTIVE);
    threads.body().setCursorLine(1);
    EXPECT_TRUE(key(threads, platform::VK_RETURN));
    EXPECT_EQ(threads.body().highlightLine(), 1);
    EXPECT_EQ(debugger.selectedThreadId, static_cast<int32_t>(script.threads.at(1)->threadId));
    EXPECT_EQ(code.shownCodePart(), script.codeParts[0].get()) << "the code window follows the thread";
    EXPECT_FALSE(code.isActive());
    EXPECT_TRUE(key(threads, platform::VK_RETURN));
    EXPECT_FALSE(threads.isActive());
    EXPECT_TRUE(code.isActive());
    ASSERT_NE(threads.selectedThread(), nullptr);
    EXPECT_EQ(threads.selectedThread()->name, "other");

    // The second Enter took the activation away, so it is given back before the next keys. S then
    // toggles: the first press suspends the thread, the second resumes it.
    threads.setFlags(WF_ACTIVE);
    EXPECT_TRUE(key(threads, 'S'));
    EXPECT_FALSE(script.threads.at(1)->isRunning());
    key(threads, 'S');
    EXPECT_TRUE(script.threads.at(1)->isRunning());
}

TEST_F(DebuggerWindows, F9TogglesOneBreakpointMarkOfTheCursorLine)
{
    code.showCodePartInCodeWindow(script.codeParts[0].get());
    code.setFlags(WF_ACTIVE);
    code.body().setCursorLine(8);
    key(code, kF9);
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line(9)), CScriptDebugger::BREAK_SELECTED);
    key(code, kF9);
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line(9)), 0);
    key(code, kF9);
    // The third F9 has set the mark for the selected thread again. With Ctrl the key must replace
    // that mark by the one for all threads, hence the comparison of the whole LF_BREAKPOINT mask
    // and not of a single bit.
    windowing.environment.modifiers = kWindowModCtrl;
    key(code, kF9);
    EXPECT_EQ(line(9)->flags & CScriptLine::LF_BREAKPOINT, CScriptLine::LF_BREAK_ALL);

    windowing.presentation.calls.clear();
    code.view()->draw();
    // A line with one breakpoint kind gets one mark: the break-all colour is drawn once and the
    // other not at all.
    EXPECT_EQ(windowing.presentation.matching("fill 4").size(), 1u);
    EXPECT_EQ(windowing.presentation.matching("fill 3").size(), 0u);
}

TEST_F(DebuggerWindows, RunAndStepKeysSetTheRunState)
{
    stopAt(8);
    code.followExecution();
    code.setFlags(WF_ACTIVE);
    EXPECT_EQ(code.body().highlightLine(), 7);
    EXPECT_TRUE(key(code, platform::VK_F5));
    EXPECT_EQ(script.runState, CScript::RS_CONTINUE);

    // The state is put back to paused by hand before each key, because the key before it has
    // changed it and no frame runs in between.
    script.runState = CScript::RS_PAUSED;
    EXPECT_TRUE(key(code, platform::VK_F11));
    EXPECT_EQ(script.runState, CScript::RS_STEP);
    EXPECT_TRUE(debugger.takeStopFlag());

    // Step out needs an enclosing function. At the top level the key is still handled, but the
    // script stays paused and no target line is set, while the stop flag is raised.
    script.runState = CScript::RS_PAUSED;
    windowing.environment.modifiers = kWindowModShift;
    EXPECT_TRUE(key(code, platform::VK_F11));
    EXPECT_EQ(script.runState, CScript::RS_PAUSED) << "no enclosing function";
    EXPECT_EQ(debugger.runToLine, SCRIPT_NONE);
    EXPECT_TRUE(debugger.takeStopFlag());

    windowing.environment.modifiers = 0;
    // Windows delivers F10 as a system key message, so it is sent as WND_SYSKEYDOWN. Stepping over
    // a call continues the script up to the next line index instead of entering the function.
    EXPECT_TRUE(key(code, platform::VK_F10, WND_SYSKEYDOWN));
    EXPECT_EQ(script.runState, CScript::RS_CONTINUE) << "a call line is stepped over";
    EXPECT_EQ(debugger.runToLine, line(8)->lineIndex + 1);
    script.runState = CScript::RS_PAUSED;
    key(code, platform::VK_F10);
    EXPECT_EQ(script.runState, CScript::RS_PAUSED) << "F10 comes as a system key";
}

TEST_F(DebuggerWindows, StepOutAndStepOnPlainLines)
{
    stopAt(15);
    code.setFlags(WF_ACTIVE);
    EXPECT_TRUE(key(code, platform::VK_F10, WND_SYSKEYDOWN));
    EXPECT_EQ(script.runState, CScript::RS_STEP) << "a block line calls nothing";
    EXPECT_EQ(debugger.runToLine, SCRIPT_NONE);

    script.runState = CScript::RS_PAUSED;
    windowing.environment.modifiers = kWindowModShift;
    EXPECT_TRUE(key(code, platform::VK_F11));
    EXPECT_EQ(script.runState, CScript::RS_CONTINUE);
    EXPECT_EQ(debugger.runToLine, line(9)->lineIndex) << "the line after the call";
    ASSERT_TRUE(runUntilStop());
    EXPECT_EQ(debugger.currentSourceLine(), 9);
}

TEST_F(DebuggerWindows, TheExecutionLineIsEmphasisedWithABlinkingMarker)
{
    stopAt(9);
    code.followExecution();
    EXPECT_STREQ(code.titleBar().lineText(0), " scripts\\main.script");
    // This is a reference to the live recording, so clearing the calls further down is seen
    // through it as well.
    const test::FakePresentation& p = windowing.presentation;
    windowing.environment.time = 2000;
    code.view()->draw();
    EXPECT_EQ(p.matching("text 257").size(), 1u);
    EXPECT_EQ(p.matching("marker").size(), 1u);
    windowing.presentation.calls.clear();
    // The marker shows at 2000 ms and is gone at 3000 ms; the recording was cleared first, so the
    // earlier marker is not counted again.
    windowing.environment.time = 3000;
    code.view()->draw();
    EXPECT_EQ(p.matching("marker").size(), 0u) << "paused: every other second";
}

TEST_F(DebuggerWindows, InternalCodePartsStayHiddenBelowTheUnlockLevel)
{
    // The parent script supplies the internal part. Once its thread is set as parent, the file
    // list shows the parent's part first and the script's own after it.
    CScript parent;
    parent.addCodePart("internal\\base", "int z;\n");
    ASSERT_TRUE(parent.compile());
    ASSERT_TRUE(parent.start(nullptr));
    script.setParentThread(parent.threads.at(0));
    files.refresh();
    EXPECT_EQ(lines(files.body()), (std::vector<std::string>{"base - internal\\base", "main.script - scripts\\main.script"}));

    // The file list was filled while unlocked and is not refreshed, so the internal entry can
    // still be chosen and the refusal has to come from the code window: a notice as title and an
    // empty body.
    windowing.environment.unlocked = false;
    files.setFlags(WF_ACTIVE);
    key(files, platform::VK_RETURN);
    EXPECT_STREQ(code.titleBar().lineText(0), "<internal codepart - access denied>");
    EXPECT_EQ(code.body().lineLength(0), 0);
    files.body().setCursorLine(1);
    key(files, platform::VK_RETURN);
    EXPECT_STREQ(code.titleBar().lineText(0), " scripts\\main.script");
    EXPECT_STREQ(code.body().lineText(0), "prototype bump(int &v);");
    // Enter on the file already shown moves the activation to the code window, as in the thread
    // list.
    key(files, platform::VK_RETURN);
    EXPECT_TRUE(code.isActive());
    // The parent is local to this test while the script belongs to the fixture and lives longer,
    // so the link is cut before the parent is destroyed.
    script.setParentThread(nullptr);

    // A code window without a debugger must cope with followExecution and fall back to the
    // placeholder title.
    CDbgCodeWindow empty(nullptr, nullptr);
    empty.followExecution();
    EXPECT_STREQ(empty.titleBar().lineText(0), "<no codepart>");
}

TEST_F(DebuggerWindows, TheStackShowsLocalsReferencesAndValues)
{
    stopAt(14);
    stack.refresh();
    const std::vector<std::string> names = lines(stack.columns().column(0));
    const std::vector<std::string> values = lines(stack.columns().column(1));
    ASSERT_EQ(names.size(), values.size());
    ASSERT_EQ(names.size(), stack.records().size());
    bool sawReference = false;
    // Names, values and records run in parallel by index. The expected name is rebuilt from the
    // record: "(L)" if bit 0x40 is set, "&" for a reference, then the name and the type in
    // brackets.
    for (size_t i = 0; i < names.size(); ++i) {
        const CScriptDebugVarRecord& r = stack.records()[i];
        std::string expected = (r.varFlags & 0x40) ? "(L)" : "";
        expected += r.isReference ? "&" : "";
        EXPECT_EQ(names[i], expected + r.name + "(" + r.typeName + ")");
        EXPECT_EQ(values[i], r.value);
        sawReference = sawReference || (r.isReference && names[i].find("&v(") != std::string::npos);
    }
    EXPECT_TRUE(sawReference);

    // Locked, the same stop must list fewer lines, because internal frames are left out.
    windowing.environment.unlocked = false;
    stack.refresh();
    std::vector<std::string> user = lines(stack.columns().column(0));
    ASSERT_LT(user.size(), names.size());
    for (const std::string& name : user) {
        EXPECT_NE(name.find("____"), std::string::npos) << "the first shown is a user frame";
        break;
    }
}

TEST_F(DebuggerWindows, ExpressionsAreEvaluatedInTheSelectedThread)
{
    stopAt(10);
    CWindowCtrl& ctrl = *expressions.ctrl();
    expressions.setFlags(WF_ACTIVE);
    // The empty entry and the one of two blanks add no line when Enter is pressed. "a +" does not
    // compile and "raise()" fails while running, which gives the two different error texts.
    const char* typed[] = {"a * 2", "f + 0.5", "", "a +", "raise()", "  "};
    for (const char* text : typed) {
        for (const char* c = text; *c; ++c)
            ctrl.onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
        ctrl.onInput(0, WND_KEYDOWN, platform::VK_RETURN, 0);
    }
    // A blank line added directly does stay in the list. It gets an empty value, so the value of b
    // remains level with its expression.
    expressions.expressions().addText("\n");
    expressions.expressions().addText("b\n");
    expressions.refresh();
    EXPECT_EQ(lines(expressions.expressions()), (std::vector<std::string>{"a * 2", "f + 0.5", "a +", "raise()", "", "b"}));
    EXPECT_EQ(lines(expressions.values()), (std::vector<std::string>{"28", "0.500", "<not valid>", "<exception>", "", "0", ""}));
    // The raised exception must be swallowed by the evaluation: no message box appears and no try
    // block is left open.
    EXPECT_TRUE(msgbox.box.shown().empty());
    EXPECT_FALSE(_exception::isTryOpen());

    expressions.expressions().setCursorLine(2);
    windowing.environment.modifiers = kWindowModCtrl;
    EXPECT_TRUE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_DELETE, 0));
    EXPECT_EQ(lines(expressions.values()), (std::vector<std::string>{"28", "0.500", "<exception>", "", "0", ""}));
}

}  // namespace
}  // namespace zq
