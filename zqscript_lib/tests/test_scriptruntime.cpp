// Line execution, threads and time slices, starting and running: hand-assembled programs.

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scriptvararray.h"

namespace zq {
namespace {

using namespace zq::test;
using Log = std::vector<int32_t>;

int32_t intClass(CScript& script)
{
    // The class index is the second operand of an SSC_VARDEF line, next to the type name and the
    // variable name.
    return script.classes.find("int");
}

// Passes 0 and 1 log. At i = 2 the continue skips the log but still runs the step, or the loop
// would hang on 2. At i = 4 the break leaves before the step, so i stays 4 and the log is 0, 1, 3,
// then 100.
TEST(ScriptLines, ForLoopContinueRunsTheStepAndBreakLeavesTheLoop)
{
    Program p;
    p.addLogCommand();
    int i = 0;
    // The three operands are start, condition and step. They share the test's i, which lets the
    // test check afterwards that break did not run the step.
    p.add(SSC_FOR, {fn([&] { return i = 0; }), fn([&] { return i < 10 ? 1 : 0; }), fn([&] { return ++i; })});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_IF, {fn([&] { return i == 2 ? 1 : 0; })});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_CONTINUE);
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_IF, {fn([&] { return i == 4 ? 1 : 0; })});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_BREAK);
    p.add(SSC_BLOCKCLOSE);
    p.cmd("log", {fn([&] { return i; })});
    p.add(SSC_BLOCKCLOSE);
    p.cmd("log", {val(100)});
    p.add(SSC_END);

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{0, 1, 3, 100}));
    EXPECT_EQ(i, 4);
    CScriptThread* main = p.script.threads.at(0);
    // Both continue and break jump out of an open if block inside the loop body, so a marker left
    // behind by either would show up here as depth or as a leftover variable.
    EXPECT_EQ(main->blockDepth, 0);
    EXPECT_EQ(main->vars.count(), 0) << "every block marker was popped";
}

// A condition is cut to a whole number before it is tested, so 0.5 counts as 0 and the else branch
// logs 2. The while loop then runs three times, for n = 0, 1 and 2.
TEST(ScriptLines, IfElseAndTruncatedConditionAndFreshLoopLocals)
{
    Program p;
    p.addLogCommand();
    int n = 0;
    // if (0.5) log(1) else log(2)
    p.add(SSC_IF, {new CScriptParamValue(0.5f)});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {val(1)});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_ELSE);
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {val(2)});
    p.add(SSC_BLOCKCLOSE);
    // while (n < 3) { int x; log(x); x = 7; }
    p.add(SSC_WHILE, {fn([&] { return n++ < 3 ? 1 : 0; })});
    p.add(SSC_BLOCKOPEN);
    // The definition is inside the loop body, so it runs again on each pass. Although x is set to
    // 7 at the end of a pass, the next one logs 0, because the variable went away with its block.
    p.add(SSC_VARDEF, {str("int"), val(intClass(p.script)), str("x")});
    p.cmd("log", {named("x")});
    p.add(SSC_EXPRESSION, {fn([] { return currentVarPtr("x")->setValue(7) ? 1 : 0; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_END);

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{2, 0, 0, 0}));
}

// Cases are tested one after another, and a match does not end the switch. With n = 2 both case(1,
// 2) and case(2) run and log 12 and 22, while n = 1 matches just the first and logs 11.
TEST(ScriptLines, SwitchRunsEveryMatchingCaseAndBreakLeavesTheEnclosingLoop)
{
    Program p;
    p.addLogCommand();
    int n = 0;
    p.add(SSC_WHILE, {fn([&] { return ++n <= 3 ? 1 : 0; })});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_SWITCH, {fn([&] { return n; })});
    p.add(SSC_BLOCKOPEN);
    // One case line can hold several values, and a match with one of them is enough.
    p.add(SSC_CASE, {val(1), val(2)});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {fn([&] { return 10 + n; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_CASE, {val(2)});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {fn([&] { return 20 + n; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_CASE, {val(3)});
    p.add(SSC_BLOCKOPEN);
    // This break passes through the case and the switch and ends the while loop. That is why the
    // log after the switch never shows 3 and the next entry is 99.
    p.add(SSC_BREAK);
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKCLOSE);
    p.cmd("log", {fn([&] { return n; })});
    p.add(SSC_BLOCKCLOSE);
    p.cmd("log", {val(99)});
    p.add(SSC_END);

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{11, 1, 12, 22, 2, 99}));
}

// Traces one call with a = 5 and arr = {1, 2}. The function logs v as 5, sets a to 42 through r,
// and its array grows to 3 elements. Back in the caller a is 42 but arr still has 2 elements, so
// the array was passed as a copy.
TEST(ScriptLines, FunctionParametersByValueByReferenceAndArrays)
{
    Program p;
    p.addLogCommand();
    CScript& s = p.script;
    const int32_t arrayInt = s.classes.find("array.int");
    // int a; array.int arr; a = 5; arr.fill(1, 2); f(a, a, arr); log(a); log(arr.size); g(); log(50)
    p.add(SSC_VARDEF, {str("int"), val(intClass(s)), str("a")});
    p.add(SSC_VARDEF, {str("array.int"), val(arrayInt), str("arr[]")});
    p.add(SSC_EXPRESSION, {fn([] {
              currentVarPtr("a")->setValue(5);
              auto* arr = static_cast<CScriptVarArray*>(currentVarPtr("arr"));
              arr->addArrayElement()->setValue(1);
              arr->addArrayElement()->setValue(2);
              return 0;
          })});
    const int32_t callF = p.next();
    // Operand 0 is the line index of the function definition. It is not known yet, so 0 holds its
    // place until replaceParam below. The variable a is passed twice, once for the value parameter
    // and once for the reference.
    CScriptLine* call = p.add(SSC_CALLFUNCTION, {val(0), named("a"), named("a"), named("arr")});
    p.cmd("log", {named("a")});
    p.cmd("log", {fn([] { return currentVarPtr("arr")->getMemberValue(0); })});
    CScriptLine* callG = p.add(SSC_CALLFUNCTION, {val(0)});
    p.cmd("log", {val(50)});
    p.add(SSC_END);
    // Two definitions and one expression come first, so the call sits at index 3. This pins that
    // add() appends one line per call, on which the jump targets depend.
    ASSERT_EQ(callF, 3);

    // function f(int v, int &r, int w[]) { log(v); r = 42; v = 1; w.add(9); log(w.size); return; log(777) }
    const int32_t defF = p.next();
    p.function("f", {{"int", "v"}, {"int", "&r"}, {"array.int", "w[]"}});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {named("v")});
    p.add(SSC_EXPRESSION, {fn([] {
              // Writing 42 to r and then 1 to v tells the two kinds of parameter apart: if v were
              // also tied to a, the caller would log 1 instead of 42.
              currentVarPtr("r")->setValue(42);
              currentVarPtr("v")->setValue(1);
              currentVarPtr("w")->addArrayElement()->setValue(9);
              return 0;
          })});
    p.cmd("log", {fn([] { return currentVarPtr("w")->getMemberValue(0); })});
    p.add(SSC_RETURN);
    // Must not run: a 777 in the log would mean that return went on with the rest of the body.
    p.cmd("log", {val(777)});
    p.add(SSC_BLOCKCLOSE);
    // function g() { log(60) }  (ends without return)
    const int32_t defG = p.next();
    // Has no return line, so closing the function's block has to bring control back to the line
    // after the call, which logs 50.
    p.function("g", {});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {val(60)});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_END);
    // Has to happen before the script runs, since the call lines still point at index 0.
    call->replaceParam(0, val(defF));
    callG->replaceParam(0, val(defG));

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0) << p.script.getError();
    EXPECT_EQ(p.log, (Log{5, 3, 42, 2, 60, 50}));
}

// The argument and the parameter are both called v. If the parameter were created first, the name
// would find the new, still unset v and the 8 would be lost.
TEST(ScriptLines, ArgumentsAreReadBeforeTheParametersExist)
{
    Program p;
    p.addLogCommand();
    CScript& s = p.script;
    p.add(SSC_VARDEF, {str("int"), val(intClass(s)), str("v")});
    p.add(SSC_EXPRESSION, {fn([] { return currentVarPtr("v")->setValue(8) ? 0 : 1; })});
    CScriptLine* call = p.add(SSC_CALLFUNCTION, {val(0), named("v")});
    p.add(SSC_END);
    // The definition stands behind SSC_END, so the only way to reach it is the call.
    const int32_t def = p.next();
    p.function("f", {{"int", "v"}});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {named("v")});
    p.add(SSC_BLOCKCLOSE);
    call->replaceParam(0, val(def));

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{8}));
}

// The return has to unwind the inner loop, the lock block, the outer loop and the function block
// in one go. The lock queue holds one entry inside the lock and none after the call, giving the
// log 1, 0.
TEST(ScriptLines, ReturnFromNestedLoopsReleasesTheLock)
{
    Program p;
    p.addLogCommand();
    CScriptLine* call = p.add(SSC_CALLFUNCTION, {val(0)});
    p.cmd("log", {fn([&] { return static_cast<int32_t>(p.script.lockQueue.size()); })});
    p.add(SSC_END);
    const int32_t def = p.next();
    p.function("f", {});
    p.add(SSC_BLOCKOPEN);
    // Both loops are endless, so only the return can get out of them. If it left just the inner
    // one, the script would lock and log again.
    p.add(SSC_WHILE, {val(1)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_LOCK, {val(3)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_WHILE, {val(1)});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {fn([&] { return static_cast<int32_t>(p.script.lockQueue.size()); })});
    p.add(SSC_RETURN);
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKCLOSE);
    call->replaceParam(0, val(def));

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{1, 0}));
}

// Every kind of block leaves its marker on the thread's stack: name, kind bit and value.
TEST(ScriptLines, BlockMarkersCarryTheirNamesKindsAndValues)
{
    struct Marker {
        std::string name;
        uint16_t kinds;
        int32_t value;
        bool operator==(const Marker&) const = default;
    };
    std::vector<Marker> seen;
    Program p;
    p.add(SSC_WHILE, {val(1)});  // 0
    p.add(SSC_BLOCKOPEN);
    // The body goes straight to the next block without a case line, which is enough to leave the
    // switch marker on the stack.
    p.add(SSC_SWITCH, {val(7)});  // 2
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_ATONCE);
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_LOCK, {val(3)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_BLOCKOPEN);
    CScriptLine* call = p.add(SSC_CALLFUNCTION, {val(0)});  // 9
    p.add(SSC_END);
    const int32_t def = p.next();
    p.function("f", {});
    p.add(SSC_BLOCKOPEN);
    // Runs at the deepest point, while the outer blocks are still open, and walks the stack from
    // the outermost marker to the innermost. The mask 0x3e keeps the five kind bits and drops the
    // other flags.
    p.add(SSC_EXPRESSION, {fn([&] {
        const CScriptVars& vars = CScriptThread::current()->vars;
        for (int32_t i = 0; i < vars.count(); ++i)
            seen.push_back({vars.nameAt(i), static_cast<uint16_t>(vars.varAt(i)->varFlags & 0x3e), vars.varAt(i)->getValue()});
        return 0;
    })});
    p.add(SSC_BLOCKCLOSE);
    call->replaceParam(0, val(def));

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    const std::vector<Marker> expected{{"___blockbegin", 0x02, 0},  {"___blockbegin", 0x04, 7},
                                       {"___blockbegin", 0x08, -1}, {"___blockbegin", 0x20, -1},
                                       {"___blockbegin", 0x00, -1}, {"__funcblockbegin", 0x10, 10}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].name) << i;
        EXPECT_EQ(seen[i].kinds, expected[i].kinds) << i;
        EXPECT_EQ(seen[i].value, expected[i].value) << i;
    }
}

TEST(ScriptLines, BreakContinueAndReturnStayInsideTheirFrame)
{
    // break and continue inside a function called from a loop do not leave the function; a
    // return with no function frame ends the thread.
    Program p;
    p.addLogCommand();
    int n = 0;
    // Runs the body for n = 1 and n = 2. Each pass logs 10 from the function and then n, so a
    // break or continue that got through to this loop would lose entries.
    p.add(SSC_WHILE, {fn([&] { return ++n <= 2 ? 1 : 0; })});
    p.add(SSC_BLOCKOPEN);
    CScriptLine* call = p.add(SSC_CALLFUNCTION, {val(0)});
    p.cmd("log", {fn([&] { return n; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_RETURN);
    p.add(SSC_BLOCKCLOSE);
    p.cmd("log", {val(99)});
    p.add(SSC_END);
    const int32_t def = p.next();
    p.function("f", {});
    p.add(SSC_BLOCKOPEN);
    // There is no loop in this function, so break and then continue have nothing to act on and
    // execution falls through to the log of 10.
    p.add(SSC_BREAK);
    p.add(SSC_CONTINUE);
    p.cmd("log", {val(10)});
    p.add(SSC_BLOCKCLOSE);
    call->replaceParam(0, val(def));

    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{10, 1, 10, 2}));
    // The 99 is missing from the log and the thread carries the ended flag, so the return in the
    // plain block stopped the thread instead of just closing the block.
    EXPECT_TRUE(p.script.threads.at(0)->flags & CScriptThread::TF_ENDED);
}

// These lines reach the executor in a state that normal programs do not have. Both must give the
// error result 256 and leave their text on the line itself.
TEST(ScriptLines, HandMadeLinesFailCleanly)
{
    Program p;
    CScriptLine* line = p.add(SSC_BLOCKOPEN_FUNCTION);
    p.add(SSC_END);
    FakeClock clock;
    platform::ScopedQueuedMessageBox box;
    // Answering no makes the run stop with 256. With a yes the thread would step over the line.
    box.box.queueAnswer(platform::kIdNo);
    // Takes the crash text in place of the default writer. It is set back to nullptr right after
    // the run, because the setting is static and would carry over to later tests.
    CScriptThread::setCrashLogWriter([](const char*) { return true; });
    EXPECT_EQ(p.script.run(nullptr), 256);
    CScriptThread::setCrashLogWriter(nullptr);
    EXPECT_EQ(box.box.shown().size(), 1u);
    EXPECT_NE(box.box.shown()[0].text.find("calling SSC_BLOCKOPEN_FUNCTION, yikes..."), std::string::npos);
    EXPECT_STREQ(line->getError(), "calling SSC_BLOCKOPEN_FUNCTION, yikes...");

    CScriptLine uncompiled;
    // Called directly, with no script and no thread around the line, so the check for an
    // uncompiled line has to come before either is needed.
    EXPECT_EQ(scriptExecuteLine(&uncompiled), 256);
    EXPECT_STREQ(uncompiled.getError(), "Line not compiled...");
}

// The top level runs first and steps over both function bodies, then the start label's function
// runs. That gives 1 and then 2, and never the 3 of the function that nobody calls.
TEST(ScriptStart, StartLabelRunsOnceAndTheMainThreadEnds)
{
    Program p;
    p.addLogCommand();
    p.cmd("log", {val(1)});
    const int32_t mainDef = p.next();
    p.function("main", {});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {val(2)});
    p.add(SSC_BLOCKCLOSE);
    p.function("other", {});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {val(3)});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_END);
    // Hand-built programs have no label table of their own, so the name has to be tied to the
    // definition's line index here.
    p.script.labels.add("main", mainDef, CScriptLabelRow::KIND_FUNCTION);

    FakeClock clock;
    // An unknown label makes start() fail with a message, and the same script can still be run
    // afterwards.
    EXPECT_FALSE(p.script.start("NoSuchLabel"));
    EXPECT_STREQ(p.script.getError(), "startlabel 'NoSuchLabel' not found");
    // The label was added as "main", so the lookup ignores upper and lower case.
    EXPECT_EQ(p.script.run("MAIN"), 0);
    EXPECT_EQ(p.log, (Log{1, 2}));
    // 4096 is the answer once the script has ended, as opposed to 0 for a script that still has
    // work and 256 for an error.
    EXPECT_EQ(p.script.process(16), 4096);
    EXPECT_EQ(p.script.process(16), 4096) << "every further call";

    p.log.clear();
    // The script has already ended once, so this also shows that run() starts it afresh from the
    // first line.
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{1})) << "without a start label the functions are stepped over";

    CScript uncompiled;
    EXPECT_EQ(uncompiled.run(nullptr), 256);
    EXPECT_STREQ(uncompiled.getError(), "script was not compiled...");
}

// A function that locks value 7, logs id*10+1, sleeps, logs id*10+2.
int32_t addLockWorker(Program& p)
{
    // The index of the definition line is what callers need to build the call operand for
    // thread::create.
    const int32_t def = p.next();
    p.function("worker", {{"int", "id"}});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_LOCK, {val(7)});
    p.add(SSC_BLOCKOPEN);
    p.cmd("log", {fn([] { return currentVar("id") * 10 + 1; })});
    // Sleeps with the lock still held, which gives the other worker a chance to run and find the
    // lock taken.
    p.cmd("thread::sleep", {val(10)});
    p.cmd("log", {fn([] { return currentVar("id") * 10 + 2; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_BLOCKCLOSE);
    return def;
}

// Both workers lock the same value, so their logs must not mix: 11, 12, 21, 22 and not 11, 21, 12,
// 22.
TEST(ScriptThreads, CreatedThreadsShareALockInTurn)
{
    Program p;
    p.addLogCommand();
    const int32_t def = addLockWorker(p);
    // The first operand is a call that is not carried out on the spot but becomes the start of the
    // new thread. The line's result is the new thread's id.
    CScriptLine* first = p.cmd("thread::create", {p.callOperand(def, {val(1)}, true), str("w1"), val(1)});
    CScriptLine* second = p.cmd("thread::create", {p.callOperand(def, {val(2)}, true), str("w2")});
    p.add(SSC_END);

    FakeClock clock;
    // With passes of 4 ms a sleep of 10 ms counts down to 6, 2 and 0, and the thread goes on in
    // the pass after that. Each worker therefore takes four passes up to the end of its sleep, 2 x
    // 4 = 8, and the ninth pass finds the script finished.
    ASSERT_TRUE(p.script.start(nullptr));
    int passes = 0;
    while (passes < 20 && p.script.process(4) == 0)
        ++passes;
    EXPECT_EQ(passes, 8) << "w2 waits on its lock line until w1 has slept and closed its lock body";
    // Read from the line and not from a thread object, because the worker threads have been
    // removed by now.
    const int32_t firstId = first->getResult();
    const int32_t secondId = second->getResult();
    EXPECT_EQ(p.log, (Log{11, 12, 21, 22}));
    EXPECT_GE(firstId, 10);
    EXPECT_EQ(secondId, firstId + 1);
    EXPECT_EQ(p.script.threads.count(), 1) << "ended threads are removed";
    EXPECT_TRUE(p.script.lockQueue.empty());
}

TEST(ScriptThreads, ThreadCreateWantsAFunctionCall)
{
    Program p;
    p.cmd("thread::create", {val(3), str("w")});
    p.add(SSC_END);
    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 256);
    EXPECT_STREQ(p.script.getError(),
                 "Script-Runtime-Error in line 1: thread::create expects a valid function-call as first parameter...");
}

// Two endless loops run side by side in separate threads and count their passes in a and b. With
// factor 3 the second thread should get three times the line time, so b / a must come out near 3.
TEST(ScriptThreads, PriorityFactorsShareTheBudget)
{
    Program p;
    int a = 0;
    int b = 0;
    p.add(SSC_WHILE, {val(1)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_EXPRESSION, {fn([&] { return ++a; })});
    p.add(SSC_BLOCKCLOSE);
    p.add(SSC_WHILE, {val(1)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_EXPRESSION, {fn([&] { return ++b; })});
    p.add(SSC_BLOCKCLOSE);

    FakeClock clock(10000);  // every counter read costs 0.01 ms
    ASSERT_TRUE(p.script.start(nullptr));
    CScriptThread* other = p.script.threads.create("other");
    other->lineIndex = 4;
    other->priorityFactor = 3.0f;
    for (int pass = 0; pass < 20; ++pass)
        ASSERT_EQ(p.script.process(16), 0);
    // Enough passes are needed for the ratio to mean something, and it also rules out a division
    // by zero below.
    ASSERT_GT(a, 100);
    EXPECT_NEAR(static_cast<double>(b) / a, 3.0, 0.15);
}

// One pass of a busy script takes the time factor times the budget, plus the line that crosses it.
TEST(ScriptThreads, APassStaysWithinTheTimeBudget)
{
    Program p;
    p.add(SSC_WHILE, {val(1)});
    p.add(SSC_BLOCKOPEN);
    p.add(SSC_EXPRESSION, {val(1)});
    p.add(SSC_BLOCKCLOSE);
    FakeClock clock(10000);  // every counter read costs 0.01 ms
    ASSERT_TRUE(p.script.start(nullptr));
    struct Budget {
        float ms;
        float factor;
    };
    // The allowed times are 2 x 1 = 2 ms, 5 x 1 = 5 ms and 2 x 3 = 6 ms, so both the budget and
    // the factor are seen to count.
    for (const Budget budget : {Budget{2.0f, 1.0f}, Budget{5.0f, 1.0f}, Budget{2.0f, 3.0f}}) {
        p.script.timeBudgetMs = budget.ms;
        p.script.timeFactor = budget.factor;
        const int64_t before = FakeClock::now;
        ASSERT_EQ(p.script.process(16), 0);
        const double usedMs = static_cast<double>(FakeClock::now - before) / 1e6;
        const double allowed = budget.ms * budget.factor;
        EXPECT_GE(usedMs, allowed) << budget.ms << " x " << budget.factor;
        // The 0.1 ms of slack equals ten counter reads at 0.01 ms each, which covers the line that
        // crosses the limit.
        EXPECT_LE(usedMs, allowed + 0.1) << budget.ms << " x " << budget.factor;
    }
}

// The 30 ms sleep shrinks by 16 per pass: 30, 14, then 0 rather than -2. Suspending does not stop
// that countdown, it only keeps the thread from running once the sleep is over.
TEST(ScriptThreads, SleepSuspendResumeAndKill)
{
    Program p;
    p.addLogCommand();
    int n = 0;
    p.cmd("log", {fn([&] { return ++n; })});
    p.cmd("thread::sleep", {val(30)});
    p.cmd("log", {fn([&] { return ++n; })});
    p.cmd("thread::getid");
    p.cmd("thread::kill");
    // Stands behind the kill, so a 99 in the log would mean that the thread went on after killing
    // itself.
    p.cmd("log", {val(99)});
    p.add(SSC_END);

    FakeClock clock;
    ASSERT_TRUE(p.script.start(nullptr));
    CScriptThread* main = p.script.threads.at(0);
    EXPECT_EQ(p.script.process(16), 0);
    EXPECT_EQ(p.log, (Log{1}));
    EXPECT_EQ(main->sleepMs, 30);
    main->flags &= ~CScriptThread::TF_RUNNING;  // suspended while asleep
    EXPECT_EQ(p.script.process(16), 0);
    EXPECT_EQ(main->sleepMs, 14);
    EXPECT_EQ(p.script.process(16), 0);
    EXPECT_EQ(main->sleepMs, 0) << "the sleep of a suspended thread still ends";
    EXPECT_EQ(p.script.process(16), 0);
    EXPECT_EQ(p.log, (Log{1})) << "it runs only after resume";
    main->flags |= CScriptThread::TF_RUNNING;
    EXPECT_EQ(p.script.process(16), 4096);
    EXPECT_EQ(p.log, (Log{1, 2}));
    EXPECT_EQ(p.script.lines.getLine(3)->getResult(), static_cast<int32_t>(main->threadId));
    EXPECT_EQ(p.script.threads.count(), 1) << "a killed main thread stays";
    EXPECT_FALSE(main->isRunning());
}

// Thread ids come from one counter per process, so the first id is only seen in a new process:
// the "threadsafe" death-test style runs the statement in a freshly started test binary.
TEST(ScriptThreadsDeathTest, IdsStartAtTenInAFreshProcess)
{
    // Has to be set before the death test below, since it decides how the child process is
    // started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Program p;
            CScriptLine* mainId = p.cmd("thread::getid");
            p.add(SSC_END);
            FakeClock clock;
            const int32_t result = p.script.run(nullptr);
            const CScriptThread* second = p.script.threads.create("second");
            const bool ok = result == 0 && mainId->getResult() == 10 && second->threadId == 11;
            fprintf(stderr, "ids %d %u\n", mainId->getResult(), second->threadId);
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "ids 10 11");
}

TEST(ScriptThreads, MethodOnAnUnknownThreadFails)
{
    Program p;
    CScript& s = p.script;
    // A new thread variable holds 0, and thread ids start at 10, so it names a thread that does
    // not exist.
    p.add(SSC_VARDEF, {str("thread"), val(s.classes.find("thread")), str("t")});
    CScriptLine* line = p.cmd("thread.suspend");
    p.add(SSC_END);
    FakeClock clock;
    ASSERT_TRUE(s.start(nullptr));
    EXPECT_EQ(s.process(16), 0) << "one line per pass is enough to get past the definition";
    CScriptVar* t = s.threads.at(0)->vars.varAt(0);
    // The callback is fetched by name and called directly with the variable as its object, so the
    // error text can be checked on the line without going through the line loop.
    EXPECT_FALSE(s.commands.getCallbackByName("thread.suspend")(t, &s, line, SCRIPT_OP_RUN));
    EXPECT_STREQ(line->getError(), "thread 0 doesn't exist...");
}

// At a running time of 2600 the delays are 650 for 13 and 1900 for 10. The two would wake at 3250
// and 4500, so different numbers are spread over different moments.
TEST(ScriptThreads, BalancedSleepDelay)
{
    CScript script;
    script.runTimeMs = 2600;
    EXPECT_EQ(100 + scriptBalancedSleepDelay(&script, 13), 750);
    EXPECT_EQ(100 + scriptBalancedSleepDelay(&script, 10), 2000);

    // The running time wraps like a millisecond clock; the delay stays within one period.
    script.runTimeMs = INT32_MAX - 100;
    // From INT32_MAX - 100, 101 ms lead to INT32_MIN and the remaining 899 give INT32_MIN + 899.
    // Even an empty script moves its running time on.
    script.process(1000);
    EXPECT_EQ(script.runTimeMs, INT32_MIN + 899);
    const int32_t delay = scriptBalancedSleepDelay(&script, 13);
    // A negative running time must not give a zero or negative delay, which is what a plain
    // remainder of a negative number could lead to.
    EXPECT_GT(delay, 0);
    EXPECT_LE(delay, script.slotPeriodMs);
}

TEST(ScriptThreads, AtonceIgnoresTheDeadlineAndSkipYieldsAfterEveryLine)
{
    Program p;
    p.addLogCommand();
    p.script.addCommand("slowclock", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
        if (op == SCRIPT_OP_RUN)
            FakeClock::step = 100000000;  // every later counter read is 100 ms on: past every deadline
        return true;
    }, false);
    // The slow clock starts inside the block, so the deadline has already passed when the first of
    // the five logs comes up. They still have to run in the same pass.
    p.add(SSC_ATONCE);
    p.add(SSC_BLOCKOPEN);
    p.cmd("slowclock");
    for (int k = 1; k <= 5; ++k)
        p.cmd("log", {val(k)});
    p.add(SSC_BLOCKCLOSE);
    // From here on the thread gives up its slice after each line, even with a clock that stands
    // still and so never reaches a deadline.
    p.add(SSC_SKIP);
    p.cmd("log", {val(6)});
    p.cmd("log", {val(7)});
    p.add(SSC_END);

    FakeClock clock;
    ASSERT_TRUE(p.script.start(nullptr));
    p.script.process(16);
    EXPECT_EQ(p.log, (Log{1, 2, 3, 4, 5})) << "the block runs as one although its slice is used up";
    p.script.process(16);
    EXPECT_EQ(p.log, (Log{1, 2, 3, 4, 5})) << "outside the block the deadline holds";
    // With the clock stopped, only the skip line can be the reason why the next passes end early.
    FakeClock::step = 0;
    p.script.process(16);
    EXPECT_EQ(p.log, (Log{1, 2, 3, 4, 5})) << "the skip line ends its slice";
    p.script.process(16);
    EXPECT_EQ(p.log, (Log{1, 2, 3, 4, 5, 6})) << "after skip, one line per slice";
    p.script.process(16);
    EXPECT_EQ(p.log, (Log{1, 2, 3, 4, 5, 6, 7}));
}

TEST(ScriptErrors, FailedCommandGivesTheRuntimeErrorText)
{
    Program p;
    // Sets the error and returns false when run, and returns true for any other operation, so that
    // only execution fails.
    p.script.addCommand("fail", [](CScriptVar*, CScript*, CScriptLine* call, int16_t op) {
        if (op == SCRIPT_OP_RUN)
            call->setError("boom");
        return op != SCRIPT_OP_RUN;
    }, false);
    p.add(SSC_NOP);
    p.add(SSC_NOP);
    p.cmd("fail");
    p.add(SSC_END);
    FakeClock clock;
    ASSERT_TRUE(p.script.start(nullptr));
    EXPECT_EQ(p.script.process(16), 256);
    EXPECT_STREQ(p.script.getError(), "Script-Runtime-Error in line 3: boom");
    EXPECT_EQ(p.script.threads.at(0)->lineIndex, 2) << "the failing line is not stepped over";
}

// The first raise is answered with yes and stepped over, so 1 is logged. The second is answered
// with no, which pauses the script and returns 256 before the 2 is logged.
TEST(ScriptErrors, UnhandledExceptionDialogStepsOverOrPauses)
{
    Program p;
    p.addLogCommand();
    p.script.addCommand("raise", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
        if (op == SCRIPT_OP_RUN)
            scriptRaise("something broke");
        return true;
    }, false);
    p.cmd("raise");
    p.cmd("log", {val(1)});
    p.cmd("raise");
    p.cmd("log", {val(2)});
    p.add(SSC_END);
    // Gives the first raise a source line that differs from its index 0, so the dialog's "line
    // :12" shows which of the two is reported.
    p.script.lines.getLine(0)->sourceLine = 12;

    std::string logged;
    // The writer is a plain function pointer, so its lambda cannot capture logged. It reaches the
    // string through this static pointer instead, which is why the writer is taken out again
    // before the test ends.
    static std::string* s_logged = nullptr;
    s_logged = &logged;
    CScriptThread::setCrashLogWriter([](const char* text) {
        *s_logged += text;
        return true;
    });
    CScriptThread::setMapName("testmap");
    platform::ScopedQueuedMessageBox box;
    box.box.queueAnswer(platform::kIdYes);
    box.box.queueAnswer(platform::kIdNo);
    FakeClock clock;
    ASSERT_TRUE(p.script.start(nullptr));
    EXPECT_EQ(p.script.process(16), 256);
    EXPECT_EQ(p.log, (Log{1}));
    EXPECT_EQ(p.script.runState, CScript::RS_PAUSED) << "answered with no";
    ASSERT_EQ(box.box.shown().size(), 2u);
    // Copied, because the resumed run below shows one more dialog.
    const platform::MessageBoxRequest first = box.box.shown()[0];
    EXPECT_EQ(first.caption, "zqScript - unhandled exception");
    EXPECT_EQ(first.type & platform::kMbButtonsMask, platform::kMbYesNo);
    EXPECT_EQ(first.text,
              ".) map: 'testmap'\n.) thread '_mainThread'\n.) codepart: ''\n.) line :12\n\nsomething broke\n\n"
              "Ignore this error, and step over line ?\n!!!CAUTION!!! stack & stuff can already be corrupted...");
    // The crash log gets the same text as the dialog, and starts with the first error.
    EXPECT_EQ(logged.find(first.text), 0u);

    // Resumed, the same line runs again (the queue is empty: the first button, yes).
    p.script.setPaused(false, false);
    // The paused thread still stands on the second raise, which now brings up a third dialog. The
    // default yes steps over it, 2 is logged and the script ends.
    EXPECT_EQ(p.script.process(16), 4096);
    EXPECT_EQ(p.log, (Log{1, 2}));
    CScriptThread::setCrashLogWriter(nullptr);
    CScriptThread::setMapName(nullptr);
}

// A library error without text and a foreign exception have their own dialog texts.
TEST(ScriptErrors, DialogTextsOfAnEmptyErrorAndAForeignException)
{
    Program p;
    p.script.addCommand("raiseEmpty", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
        if (op == SCRIPT_OP_RUN)
            scriptRaise("%s", "");
        return true;
    }, false);
    // Throws an int, which is not the library's own error type and carries no text to show.
    p.script.addCommand("throwForeign", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) -> bool {
        if (op == SCRIPT_OP_RUN)
            throw 42;
        return true;
    }, false);
    p.cmd("raiseEmpty")->sourceLine = 3;
    p.cmd("throwForeign")->sourceLine = 4;
    p.add(SSC_END);
    CScriptThread::setCrashLogWriter([](const char*) { return true; });
    CScriptThread::setMapName("m");
    platform::ScopedQueuedMessageBox box;  // unanswered: yes, step over
    FakeClock clock;
    // Both errors are stepped over, so the run ends normally with 0.
    EXPECT_EQ(p.script.run(nullptr), 0);
    ASSERT_EQ(box.box.shown().size(), 2u);
    // With an empty message both the text and its blank line are left out, and the question
    // follows the line number directly.
    EXPECT_EQ(box.box.shown()[0].text,
              ".) map: 'm'\n.) thread '_mainThread'\n.) codepart: ''\n.) line :3\n\n"
              "Ignore this error, and step over line ?\n!!!CAUTION!!! stack & stuff can already be corrupted...");
    // The dialog for a foreign exception has no map line, although a map name is set.
    EXPECT_EQ(box.box.shown()[1].text,
              ".) thread '_mainThread'\n.) codepart: ''\n.) line :4\n\n"
              "Ignore this error, and step over line ?\n!!!CAUTION!!! stack & stuff can already be corrupted...");
    EXPECT_EQ(box.box.shown()[1].caption, "zqScript - unhandled exception");
    CScriptThread::setCrashLogWriter(nullptr);
    CScriptThread::setMapName(nullptr);
}

// The sleep is counted in script time handed out by run() itself, so the test does not wait. The
// third countdown has only 2000 ms left of its 5000 and stops at 0; the unused 3000 ms do not
// start the thread early.
TEST(ScriptRun, RunHandsOutPassesOf5000Ms)
{
    Program p;
    p.addLogCommand();
    p.cmd("thread::sleep", {val(12000)});
    p.cmd("log", {val(1)});
    p.add(SSC_END);
    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{1}));
    EXPECT_EQ(p.script.runTimeMs, 25000)
        << "asleep in pass 1, counted down to 7000, 2000 and 0 in passes 2 to 4, the rest runs in pass 5";
}

// Also on the system clock, where the line loop counts the cap and the clock's quiet questions
// down together.
TEST(ScriptThreads, ASliceRunsAtMostFiveMillionLines)
{
    for (const bool fakeClock : {true, false}) {
        SCOPED_TRACE(fakeClock ? "fake clock" : "system clock");
        Program p;
        // Inside an atonce block a passed deadline does not end the slice, so an endless loop in
        // it is stopped by the line cap alone.
        p.add(SSC_ATONCE);
        p.add(SSC_BLOCKOPEN);
        p.add(SSC_WHILE, {val(1)});
        p.add(SSC_BLOCKOPEN);
        p.add(SSC_BLOCKCLOSE);
        p.add(SSC_BLOCKCLOSE);
        p.add(SSC_END);
        // A FakeClock takes effect by being constructed, so the optional leaves the system clock
        // in place for the second round.
        std::optional<FakeClock> clock;
        if (fakeClock)
            clock.emplace();
        ASSERT_TRUE(p.script.start(nullptr));
        // The count runs on across scripts, so only the difference belongs to this slice.
        const uint64_t before = CScriptThread::executedLines();
        EXPECT_EQ(p.script.process(16), 0) << "an endless atonce loop still gives the pass back";
        // The real clock may end the slice sooner on a busy machine (even before its first line).
        if (fakeClock)
            EXPECT_EQ(CScriptThread::executedLines() - before, 5000000u);
        else
            EXPECT_LE(CScriptThread::executedLines() - before, 5000000u);
    }
}

// Pausing with the second argument set also pauses the script that owns the parent thread, and
// resuming works the same way.
TEST(ScriptRun, PauseAndResumeWithParents)
{
    CScript parent;
    parent.runState = CScript::RS_RUNNING;
    CScriptThread* parentMain = parent.threads.create("_mainThread");
    CScript child;
    child.setParentThread(parentMain);
    child.runState = CScript::RS_CONTINUE;

    child.setPaused(true, true);
    // The second pause must not overwrite the remembered state with "paused", or the script could
    // not get back to RS_CONTINUE. Pauses are not counted either: a single resume undoes both.
    child.setPaused(true, true);
    EXPECT_EQ(parent.runState, CScript::RS_PAUSED);
    EXPECT_EQ(child.runState, CScript::RS_PAUSED);
    child.setPaused(false, true);
    EXPECT_EQ(parent.runState, CScript::RS_RUNNING);
    EXPECT_EQ(child.runState, CScript::RS_CONTINUE) << "the state before the first pause";
    child.setPaused(false, false);
    EXPECT_EQ(child.runState, CScript::RS_CONTINUE) << "resuming a running script changes nothing";
}

// run() normally goes on until the script ends, which a paused script never would. It has to
// return instead, with 0, and leave the thread in place so that process() can finish the job after
// the resume.
TEST(ScriptRun, RunOfAScriptThatPausesItselfReturnsAndKeepsItsThreads)
{
    Program p;
    p.addLogCommand();
    p.script.addCommand("pause", [](CScriptVar*, CScript* script, CScriptLine*, int16_t op) {
        if (op == SCRIPT_OP_RUN)
            script->setPaused(true, false);
        return true;
    }, false);
    p.cmd("log", {val(1)});
    p.cmd("pause");
    p.cmd("log", {val(2)});
    p.add(SSC_END);
    FakeClock clock;
    EXPECT_EQ(p.script.run(nullptr), 0);
    EXPECT_EQ(p.log, (Log{1}));
    EXPECT_EQ(p.script.runState, CScript::RS_PAUSED);
    // A paused script still counts as running, because its thread has not ended.
    EXPECT_TRUE(p.script.isRunning());
    p.script.setPaused(false, false);
    EXPECT_EQ(p.script.process(16), 4096);
    EXPECT_EQ(p.log, (Log{1, 2}));
}

// Each field gets a value that a fresh thread is unlikely to have, so a field missed by save or
// load shows up as a difference.
TEST(ScriptThreads, SaveAndLoadAThread)
{
    CScript script;
    CScriptThread* thread = script.threads.create("worker");
    thread->sleepMs = 40;
    thread->lineIndex = 7;
    thread->blockDepth = 2;
    thread->priorityFactor = 2.5f;
    thread->threadId = 5000;
    _datastream stream(64);
    ASSERT_TRUE(thread->save(stream));
    // Saving leaves the position at the end, so without this the load would read nothing.
    stream.rewind();
    CScriptThread* loaded = script.threads.create(nullptr);
    ASSERT_TRUE(loaded->load(stream));
    EXPECT_EQ(loaded->name, "worker");
    EXPECT_EQ(loaded->sleepMs, 40);
    EXPECT_EQ(loaded->lineIndex, 7);
    EXPECT_EQ(loaded->blockDepth, 2);
    EXPECT_EQ(loaded->priorityFactor, 2.5f);
    // The id 5000 was set by hand and not drawn from the counter. Loading has to move the counter
    // past it, or a later thread could be given the same id.
    EXPECT_GT(CScriptThread::nextId(), 5000u);
}

// Threads of a script marked kScriptLocalThreadIds take ids of the local range and leave the shared
// counter (the world's, which saves keep) where it was; a load never raises the counter to a
// local id. A plain script's threads draw from the counter.
TEST(ScriptThreadIds, LocalScriptsLeaveTheSharedCounter)
{
    // Taken before either script exists. The counter holds the next id to hand out, which the
    // plain script's thread shows at the end by getting exactly this value.
    const uint32_t counter = CScriptThread::idCounter();
    CScript local(kScriptLocalThreadIds);
    local.addCodePart("<direct>", "int a; a = 1;");
    ASSERT_TRUE(local.compile()) << local.getError();
    ASSERT_NE(local.run(nullptr), SCRIPT_LINE_ERROR) << local.getError();
    ASSERT_EQ(local.threads.count(), 1);
    EXPECT_GE(local.threads.at(0)->threadId, kLocalThreadIds);
    EXPECT_EQ(CScriptThread::idCounter(), counter);
    // This is the call that could lift the shared counter to an id in use. For an id of the local
    // range it has to do nothing.
    CScriptThread::reserveId(local.threads.at(0)->threadId);
    EXPECT_EQ(CScriptThread::idCounter(), counter);

    CScript plain;
    plain.addCodePart("<direct>", "int a; a = 1;");
    ASSERT_TRUE(plain.compile()) << plain.getError();
    ASSERT_NE(plain.run(nullptr), SCRIPT_LINE_ERROR) << plain.getError();
    EXPECT_EQ(plain.threads.at(0)->threadId, counter);
    // Running the plain script creates one thread, so the counter moves on by exactly one.
    EXPECT_EQ(CScriptThread::idCounter(), counter + 1);
}


}  // namespace
}  // namespace zq
