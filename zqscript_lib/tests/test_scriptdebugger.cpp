// The debugger interface through the scheduler: breakpoint kinds, stepping over and out, the
// selected thread, and the records the debugger windows show.

#include <gtest/gtest.h>

#include "zqscript_lib/runtime/scriptdebugger.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scriptvarref.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// Source lines are numbered as in the comments.
constexpr const char* kProgram =
    "prototype bump(int &v);\n"                  // 1
    "prototype other();\n"                       // 2
    "int a, b;\n"                                // 3
    "thread t;\n"                                // 4
    "t = thread::create(@other(), \"other\");\n"  // 5
    "a = 1;\n"                                   // 6
    "bump(a);\n"                                 // 7
    "a = a + 10;\n"                              // 8
    "a = a + 100;\n"                             // 9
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
    "        b = b + 1;\n"                       // 20
    "    }\n"                                    // 21
    "}\n";                                       // 22

// Runs kProgram with the debugger attached and stops it at chosen source lines. A test selects a
// thread, toggles a breakpoint, runs frames until the debugger raises its stop flag, then compares
// line indexes and globals. Without stops, a goes 1, then (1 + 1) * 2 = 4 in bump, then 14, then
// 114, while the thread other counts b from 0 to 5.
class ScriptDebugger : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(script.setDirectCode(kProgram) && script.compile()) << script.getError();
        // The debugger has to be attached before the first frame runs, or the threads could pass a
        // breakpoint unseen.
        script.debugger = &debugger;
        ASSERT_TRUE(script.start(nullptr));
        // The id can be read only after start, which puts the main thread at index 0.
        mainId = static_cast<int32_t>(script.threads.at(0)->threadId);
    }

    // Breakpoints sit on compiled lines while the tests name source lines. Only the first code
    // part is searched, which is the one that holds kProgram.
    CScriptLine* line(int32_t sourceLine) { return CScriptDebugger::lineBySourceLine(*script.codeParts[0], sourceLine); }
    // The result uses the same numbering as a thread's lineIndex and the debugger's runToLine, so
    // it can be compared with both.
    int32_t indexOf(int32_t sourceLine) { return line(sourceLine)->lineIndex; }
    // Runs frames until the debugger reports a stop (true) or the frames are used up.
    bool runUntilStop(int32_t frames = 50)
    {
        // Each round moves the fake clock by the same 16 ms that process is given. The default of
        // 50 frames covers 800 ms, well past the script's 100 ms sleep.
        for (int32_t i = 0; i < frames; ++i) {
            test::FakeClock::advanceMs(16);
            script.process(16);
            // Taking the flag also clears it, so a stop is reported once and the next call waits
            // for a new one.
            if (debugger.takeStopFlag())
                return true;
        }
        return false;
    }
    int32_t global(const char* name)
    {
        // Globals live on the main thread's variable stack, so they are read there whichever
        // thread is selected.
        CScriptVars& stack = script.threads.at(0)->vars;
        return stack.varAt(stack.find(name, false))->getValue();
    }
    CScriptThread* selected() { return debugger.selectedThread(); }

    // Declared first, so the fake time is in place before the script is built and stays until
    // after it is destroyed.
    test::FakeClock clock;
    CScript script;
    // Has to follow script in the declaration order, because it is built from the script's
    // address.
    CScriptDebugger debugger{&script};
    int32_t mainId = 0;
};

TEST_F(ScriptDebugger, KindOneStopsOnlyTheSelectedThread)
{
    debugger.selectedThreadId = mainId;
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_SELECTED);
    CScriptDebugger::toggleBreakpoint(*line(9), CScriptDebugger::BREAK_SELECTED);
    ASSERT_TRUE(runUntilStop());
    EXPECT_EQ(script.runState, CScript::RS_PAUSED);
    EXPECT_EQ(selected(), script.threads.at(0));
    EXPECT_EQ(selected()->lineIndex, indexOf(9));
    EXPECT_EQ(global("a"), 14) << "the line with the breakpoint has not run";
    EXPECT_EQ(debugger.currentSourceLine(), 9);
    EXPECT_EQ(debugger.currentCodePart(), script.codeParts[0].get());

    // Going on runs the held line, 14 + 100 = 114, and by then the loop in other has made its five
    // rounds, k from 0 to 4.
    debugger.continueRun();
    EXPECT_FALSE(runUntilStop(20)) << "the other thread passes its kind-1 breakpoint";
    EXPECT_EQ(global("a"), 114);
    EXPECT_EQ(global("b"), 5);
}

// The test selects no thread itself; the stop selects the one that reached the line.
TEST_F(ScriptDebugger, KindTwoStopsEveryThreadAndSelectsIt)
{
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_ALL);
    ASSERT_TRUE(runUntilStop());
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->name, "other");
    EXPECT_EQ(global("b"), 0);
    debugger.continueRun();
    ASSERT_TRUE(runUntilStop());
    EXPECT_EQ(global("b"), 1) << "the line stopped at runs once, the next round stops again";

    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_ALL);
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line(20)), 0) << "toggling the same kind removes it";
    // Toggling with a different kind replaces the kind already set instead of removing it, so kind
    // 1 followed by kind 2 leaves kind 2.
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_SELECTED);
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_ALL);
    EXPECT_EQ(CScriptDebugger::breakpointKind(*line(20)), CScriptDebugger::BREAK_ALL);
}

TEST_F(ScriptDebugger, StepOverACallStopsAtTheCallersNextLine)
{
    debugger.selectedThreadId = mainId;
    CScriptDebugger::toggleBreakpoint(*line(7), CScriptDebugger::BREAK_SELECTED);
    ASSERT_TRUE(runUntilStop());
    ASSERT_EQ(selected()->lineIndex, indexOf(7));
    ASSERT_EQ(selected()->currentLine()->commandCode, SSC_EXPRESSION);
    debugger.stepOver();
    ASSERT_TRUE(runUntilStop());
    EXPECT_EQ(selected(), script.threads.at(0));
    EXPECT_EQ(selected()->lineIndex, indexOf(8));
    EXPECT_EQ(global("a"), 4) << "the whole function ran";
    // The target line is dropped once it is reached, so it cannot cause another stop later.
    EXPECT_EQ(debugger.runToLine, SCRIPT_NONE);

    CScriptDebugger::toggleBreakpoint(*line(18), CScriptDebugger::BREAK_ALL);
    debugger.continueRun();
    ASSERT_TRUE(runUntilStop());
    ASSERT_EQ(selected()->lineIndex, indexOf(18));
    ASSERT_EQ(selected()->currentLine()->commandCode, SSC_VARDEF);
    debugger.stepOver();  // a line that calls nothing: a single step
    // The step changes the run state and raises the stop flag at once, before another frame is
    // processed.
    EXPECT_EQ(script.runState, CScript::RS_STEP);
    EXPECT_TRUE(debugger.takeStopFlag());
}

TEST_F(ScriptDebugger, StepOutReturnsToTheCaller)
{
    debugger.selectedThreadId = mainId;
    CScriptDebugger::toggleBreakpoint(*line(13), CScriptDebugger::BREAK_SELECTED);
    ASSERT_TRUE(runUntilStop());
    ASSERT_EQ(selected()->lineIndex, indexOf(13));
    EXPECT_EQ(global("a"), 1);
    debugger.stepOut();
    // The target is the line after the call, not the call itself. The rest of bump runs first,
    // taking a from 1 through 2 to 4.
    EXPECT_EQ(debugger.runToLine, indexOf(8));
    ASSERT_TRUE(runUntilStop());
    EXPECT_EQ(selected()->lineIndex, indexOf(8));
    EXPECT_EQ(global("a"), 4);
}

TEST_F(ScriptDebugger, StepOutAtTopLevelStaysPaused)
{
    debugger.selectedThreadId = mainId;
    CScriptDebugger::toggleBreakpoint(*line(6), CScriptDebugger::BREAK_SELECTED);
    ASSERT_TRUE(runUntilStop());
    // Top-level code has no caller, so no target line is set. The script stays paused and the stop
    // flag is raised again.
    debugger.stepOut();
    EXPECT_EQ(script.runState, CScript::RS_PAUSED);
    EXPECT_EQ(debugger.runToLine, SCRIPT_NONE);
    EXPECT_TRUE(debugger.takeStopFlag());
    // The flag was taken just above, so a stop seen here would be a new one. The paused script
    // runs no line in these five frames, which leaves a at 0.
    EXPECT_FALSE(runUntilStop(5));
    EXPECT_EQ(selected()->lineIndex, indexOf(6));
    EXPECT_EQ(global("a"), 0);
}

TEST_F(ScriptDebugger, SingleStepRunsOneLineOfEachThread)
{
    debugger.selectedThreadId = mainId;
    CScriptDebugger::toggleBreakpoint(*line(6), CScriptDebugger::BREAK_SELECTED);
    ASSERT_TRUE(runUntilStop());
    CScriptThread* other = script.threads.at(1);
    const int32_t otherLine = other->lineIndex;
    debugger.singleStep();
    // This flag comes from the request to step, not from a line that ran. The lines run in the
    // process call below, which then pauses the script again.
    EXPECT_TRUE(debugger.takeStopFlag());
    test::FakeClock::advanceMs(16);
    script.process(16);
    EXPECT_EQ(script.runState, CScript::RS_PAUSED);
    EXPECT_EQ(selected()->lineIndex, indexOf(7));
    // A step also moves the thread that is not selected. Its index grows by exactly one because it
    // does not jump here.
    EXPECT_EQ(other->lineIndex, otherLine + 1);
}

TEST_F(ScriptDebugger, RemovingTheSelectedThreadClearsTheSelection)
{
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_ALL);
    ASSERT_TRUE(runUntilStop());
    ASSERT_EQ(selected()->name, "other");
    CScriptDebugger::toggleBreakpoint(*line(20), CScriptDebugger::BREAK_ALL);
    debugger.continueRun();
    // With the breakpoint gone, five frames (80 ms) are enough for other to end its loop and leave
    // the thread list.
    EXPECT_FALSE(runUntilStop(5));
    EXPECT_EQ(script.threads.count(), 1);
    // Removing the thread resets the id to -1. Everything that depends on a selection then reports
    // that there is none: a null thread, source line -1 and false from both step helpers.
    EXPECT_EQ(debugger.selectedThreadId, -1);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_EQ(debugger.currentSourceLine(), -1);
    EXPECT_FALSE(debugger.setStepOverLine());
    EXPECT_FALSE(debugger.setStepOutLine());
}

TEST_F(ScriptDebugger, RecordTexts)
{
    CScriptThread* thread = script.threads.create("worker");
    debugger.selectedThreadId = static_cast<int32_t>(thread->threadId);
    CScriptClasses& classes = script.classes;
    CScriptVar* number = classes.createVar(classes.find("int"), "");
    number->setValue(-7);
    CScriptVar* ratio = classes.createVar(classes.find("float"), "");
    ratio->setFloatValue(2.5f);
    CScriptVar* text = classes.createVar(classes.find("string"), "");
    static_cast<CScriptVarString*>(text)->setText("hi");
    CScriptVar* list = classes.createVar(classes.find("array.int"), "");
    thread->vars.add("number", number, false);
    thread->vars.add("ratio", ratio, false);
    thread->vars.add("text", text, false);
    thread->vars.add("list", list, false);
    // A reference reports the type and value of its target, so alias shows 2.500 like ratio; only
    // isReference tells them apart.
    thread->vars.add("alias", new CScriptVarRef(ratio, -1), false);
    thread->vars.add("words", new CScriptVarRef(text, -1), false);

    struct Expected {
        const char* name;
        bool isReference;
        const char* type;
        std::string value;
    };
    // Rows follow the order in which the variables were added. Floats show three decimals and
    // strings gain quotes. The number for the array is read at run time because the test cannot
    // know it beforehand.
    const Expected expected[] = {
        {"number", false, "int", "-7"},
        {"ratio", false, "float", "2.500"},
        {"text", false, "string", "\"hi\""},
        {"list", false, "array.int", std::to_string(list->getValue()) + "<raw>"},
        {"alias", true, "float", "2.500"},
        {"words", true, "string", "\"hi\""},
    };
    for (int32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        CScriptDebugVarRecord record;
        ASSERT_TRUE(debugger.getVarRecord(k, record));
        EXPECT_EQ(record.name, expected[k].name);
        EXPECT_EQ(record.isReference, expected[k].isReference);
        EXPECT_EQ(record.typeName, expected[k].type);
        EXPECT_EQ(record.value, expected[k].value);
    }
    CScriptDebugVarRecord none;
    // Six variables give the indexes 0 to 5, so 6 and -1 are the nearest misses on either side.
    EXPECT_FALSE(debugger.getVarRecord(6, none));
    EXPECT_FALSE(debugger.getVarRecord(-1, none));

    // This flag gives the status its [WFL] prefix. The numbers after it are the thread's own lock
    // queue entries in queue order, so the main thread's 4, queued between 3 and 5, must not
    // appear.
    thread->flags |= CScriptThread::TF_LOCKWAIT;
    thread->sleepMs = 30;
    script.addLockQueueEntry(static_cast<int32_t>(thread->threadId), 3);
    script.addLockQueueEntry(mainId, 4);
    script.addLockQueueEntry(static_cast<int32_t>(thread->threadId), 5);
    CScriptDebugThreadRecord record;
    ASSERT_TRUE(debugger.getThreadRecord(1, record));
    EXPECT_EQ(record.name, "worker");
    EXPECT_EQ(record.thread, thread);
    EXPECT_EQ(record.sleepMs, 30);
    EXPECT_EQ(record.status, "[WFL] 3, 5, ");
    ASSERT_TRUE(debugger.getThreadRecord(0, record));
    // The main thread has a queue entry but not the wait flag, so its status has no prefix.
    EXPECT_EQ(record.status, "4, ");
    EXPECT_FALSE(debugger.getThreadRecord(2, record));
}

// Indexes run through the parent's two threads first, so the child's own first thread is at index
// 2 and index 3 is past the end.
TEST(ScriptDebuggerChain, ThreadsCountTheParentChainFirst)
{
    CScript parent;
    CScriptThread* parentMain = parent.threads.create("_mainThread");
    parent.threads.create("parentWorker");
    CScript child;
    child.setParentThread(parentMain);
    CScriptThread* childMain = child.threads.create("_mainThread");
    CScriptDebugger debugger(&child);
    EXPECT_EQ(debugger.threadAt(0), parentMain);
    EXPECT_EQ(debugger.threadAt(1)->name, "parentWorker");
    EXPECT_EQ(debugger.threadAt(2), childMain);
    EXPECT_EQ(debugger.threadAt(3), nullptr);
    debugger.selectedThreadId = static_cast<int32_t>(parentMain->threadId);
    EXPECT_EQ(debugger.selectedThread(), parentMain) << "found up the parent chain";
}

// The break time stops a thread that keeps the pass for that long: an endless loop in an atonce
// block stops in the debugger after the break time instead of running its five million lines.
TEST(ScriptDebuggerBreakTime, AThreadThatKeepsThePassTooLongStops)
{
    struct Case {
        int32_t breakMs;
        bool stops;
    };
    // A break time of 0 switches the check off. With 40 ms, and 0.1 ms per reading, 400 clock
    // readings use it up inside a single process call, during which the test itself does not move
    // the clock.
    for (const Case c : {Case{0, false}, Case{40, true}}) {
        SCOPED_TRACE(c.breakMs);
        // Every clock reading moves the clock on by a tenth of a millisecond.
        test::FakeClock clock(100000);
        CScript script;
        ASSERT_TRUE(script.setDirectCode("int n;\natonce {\n    while (1) {\n        n = n + 1;\n    }\n}\n") &&
                    script.compile())
            << script.getError();
        CScriptDebugger debugger{&script};
        debugger.breakMs = c.breakMs;
        script.debugger = &debugger;
        ASSERT_TRUE(script.start(nullptr));
        // The count is static and runs on from case to case, so only the difference belongs to
        // this call.
        const uint64_t before = CScriptThread::executedLines();
        script.process(16);
        const uint64_t lines = CScriptThread::executedLines() - before;
        EXPECT_EQ(debugger.takeStopFlag(), c.stops);
        if (c.stops) {
            EXPECT_EQ(script.runState, CScript::RS_PAUSED);
            EXPECT_EQ(debugger.selectedThread(), script.threads.at(0));
            EXPECT_LT(lines, 5000000u);
            // Going on runs the loop again until the next break time is up.
            debugger.continueRun();
            script.process(16);
            EXPECT_TRUE(debugger.takeStopFlag());
        } else {
            EXPECT_EQ(lines, 5000000u) << "without a break time the slice runs to its line cap";
        }
        // The debugger is declared after the script and so is destroyed first; clearing the
        // pointer keeps the script from holding a dangling one.
        script.debugger = nullptr;
    }
}

}  // namespace
}  // namespace zq
