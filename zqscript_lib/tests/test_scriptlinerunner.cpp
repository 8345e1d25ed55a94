// The slice's line loop runs the simple lines itself, and whole passes of simple loops, instead of
// handing each line to the thread's step: both ways must be indistinguishable. Every run case and
// the saved-game scripts run both ways, in slices of 1, 2, 3, 7 and unlimited lines (ended by the
// fake clock, which leaves loops to run line by line) and in slices of 1, 2, 3 and 7 lines without
// a clock (where loops run whole passes), and must print the same and save the same state, byte
// for byte, after every frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/tempfolder.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/program/scriptexpressionprogram.h"
#include "zqscript_lib/runtime/scriptbodyprogram.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/tests/scripttestharness.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptvarint.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
// Runs scripts twice through runBothWays and compares the two traces with expectSameTrace. The
// scripts come from case folders, from the table kLoopCases, from seeded generators and from
// programs written into the tests. Counters of whole passes, call trees, straight calls and
// staying frames show that the fast ways were really taken, which equal traces alone would not
// tell. The step switch, slice length, typed forms, thread ids and crash-log writer are set
// through static calls, so a run that changes one has to put it back for the next.
constexpr int32_t kFrameMs = 16;
// Frames looked at per run: enough for every case to reach its threads, locks and errors.
constexpr int32_t kMaxFrames = 100;

// The fake clock's step per read that ends a slice of the default budget (2 ms) after that many
// lines; 0 lines: the script's own step (the clock stands still unless the script asks).
int64_t clockStepFor(int32_t sliceLines)
{
    // The unit is the nanosecond: the 2 ms budget is 2000000, so 2 lines give a step of 1000000
    // and 7 lines give 285714, the fraction dropped by the integer division. The test for 0 lines
    // also keeps the division from dividing by zero; it yields -1, the value that leaves the step
    // to the script.
    return sliceLines > 0 ? 2000000 / sliceLines : -1;
}

// What a run shows: its report (with the count of executed lines) and the script's saved state
// after every frame.
struct Trace {
    // Printed text, outcome and errors joined into one string. runBothWays appends the number of
    // executed lines, so two runs that print the same but count their lines differently still
    // compare unequal.
    std::string report;
    // Bytes from scriptTestSavedState in the order of the frames. A run that stops a frame earlier
    // has fewer entries, which the comparison of sizes notices. The endless recursion test stores
    // a single state at its end, and the real clock tests leave the vector empty.
    std::vector<std::string> states;
};

// Runs the work twice from the same thread-id counter: first with every line handed to the step,
// then as a slice runs lines; both traces.
std::pair<Trace, Trace> runBothWays(const std::function<Trace()>& work)
{
    // Read before the first run and put back before the second, so both runs hand out the same
    // thread ids. Without it the second run's threads would get other ids, and a state or text
    // that holds an id would differ though the scripts behaved alike.
    const uint32_t ids = CScriptThread::idCounter();
    // Both runs go through this one wrapper, so the text it adds has the same form in both traces.
    // LoopsRunWholePassesAsStepByStep writes the same line by hand for its third run, and the
    // wording has to match there.
    auto counted = [&work]() {
        // The line counter runs on from test to test, so the share of this run is the difference
        // between two readings.
        const uint64_t linesBefore = CScriptThread::executedLines();
        Trace trace = work();
        trace.report += "lines executed: " + std::to_string(CScriptThread::executedLines() - linesBefore) + "\n";
        return trace;
    };
    // The switch belongs to the class and not to one script, so it holds for whatever scripts the
    // work starts. It has to be on for the first run and off for the second; turning it off in
    // between also leaves the normal way in force for the tests that follow.
    CScriptThread::setStepEveryLine(true);
    Trace stepped = counted();
    CScriptThread::setStepEveryLine(false);
    CScriptThread::restoreIdCounter(ids);
    Trace looped = counted();
    // The order in the pair is a rule for the callers: first comes the run step by step, second
    // the run under test. Their structured bindings take the members by place, so a swap here
    // would exchange the names without any error from the compiler.
    return {std::move(stepped), std::move(looped)};
}

// Compares the reports with an EXPECT, so a difference in the text does not keep the states from
// being looked at. The ASSERTs further down return from this helper and not from the test that
// called it; a caller that wants to stop has to ask HasFailure itself, as the generated tests do.
void expectSameTrace(const Trace& stepped, const Trace& looped)
{
    EXPECT_EQ(stepped.report, looped.report);
    // The loop below reads both vectors with the same index, so unequal lengths must end the
    // helper here, before it reads past the end of the shorter one.
    ASSERT_EQ(stepped.states.size(), looped.states.size());
    // The first frame that differs ends the loop, and it is the useful one: what differs in later
    // states may merely follow from it. The message counts frames from 1 while the index starts at
    // 0.
    for (size_t frame = 0; frame < stepped.states.size(); ++frame)
        ASSERT_EQ(stepped.states[frame], looped.states[frame]) << "saved state after frame " << frame + 1;
}

// Takes each case of the run folder through up to nine settings, five with the fake clock and four
// limited by lines, and compares the two traces after each. Whether passes ran whole is asked once
// at the end over all cases together, since a single case need not hold a loop that can run so.
TEST(ScriptLineLoop, RunCasesRunAsStepByStep)
{
    const fs::path cases = std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/run";
    // Read before the first case, so that the check at the end counts the passes made here and not
    // those of a test that ran earlier in the same program.
    const uint64_t passesBefore = CScriptThread::loopKernelPasses();
    for (const ScriptTestCase& testCase : scriptTestCases(cases, true)) {
        for (int32_t sliceLines : {1, 2, 3, 7, 0}) {
            // A runaway recursion ends 32767 calls deep in one slice; saving that stack takes
            // seconds with the sanitizers (the run case test checks its outcome).
            if (sliceLines == 0 && testCase.name.rfind("recursiondepth", 0) == 0)
                continue;
            // Slices ended by the fake clock, then slices of so many lines that read no clock,
            // where loops run whole passes.
            for (const bool byLines : {false, true}) {
                // A line limit of 0 means no limit, so there would be no slice ended by lines to
                // look at. The round with the clock has already covered the unlimited setting.
                if (byLines && sliceLines == 0)
                    continue;
                SCOPED_TRACE(testCase.name + " in slices of " + std::to_string(sliceLines) + " lines" +
                             (byLines ? " without clock" : ""));
                // runBothWays calls this twice, so the trace and the hooks are made afresh in each
                // call and nothing of the first run can leak into the second. The case is taken by
                // reference, which holds because both calls end within this round of the loop.
                auto run = [&testCase, sliceLines, byLines]() {
                    Trace trace;
                    ScriptTestRunHooks hooks;
                    // By lines the step is 0, so reading the clock does not move it and the limit
                    // set below is what ends a slice. Otherwise the step does it: for 2 lines a
                    // read moves the clock by 1000000 ns, and two such reads use up the 2 ms.
                    hooks.clockStep = byLines ? 0 : clockStepFor(sliceLines);
                    hooks.maxFrames = kMaxFrames;
                    // The hook keeps a reference to the local trace, so it may be called while
                    // this lambda runs and no later. The state is taken when the frame is over,
                    // with the stack as the end of the slice left it; that is where a pass cut
                    // short would show.
                    hooks.afterFrame = [&trace](CScript& script) { trace.states.push_back(scriptTestSavedState(script)); };
                    // Set just before the case runs and back to 0 right after it. The limit is a
                    // setting of the class, so a value left behind would also cut the slices of
                    // the next clocked run, and the clock would no longer be what ends them.
                    CScriptThread::setSliceLines(byLines ? sliceLines : 0);
                    trace.report = scriptTestRunCase(testCase, hooks);
                    CScriptThread::setSliceLines(0);
                    return trace;
                };
                const auto [stepped, looped] = runBothWays(run);
                expectSameTrace(stepped, looped);
            }
        }
    }
    // Equal traces would also come from a line loop that handed each line to the step. At least
    // one pass in the folder has to have run whole, or the comparisons above have compared the
    // step with itself.
    EXPECT_GT(CScriptThread::loopKernelPasses(), passesBefore);
}

// The game script of the save-game tests, under its console script.
Trace runGameUnderConsole(int64_t clockStep)
{
    Trace trace;
    // Made before both scripts and therefore destroyed after them. Between frames it is moved on
    // by hand through advanceMs, 16 ms at a time; the step given here adds what each read
    // contributes within a slice.
    test::FakeClock clock(clockStep);
    platform::ScopedQueuedMessageBox box;
    // Declared before the game, so the game is destroyed first. The game's parent is a thread that
    // belongs to the console, and that thread has to live as long as the game refers to it.
    CScript console;
    CScript game;
    testing::internal::CaptureStdout();
    // Each call needs the one before it, and && stops at the first that fails. A failure skips all
    // the rest and reaches the report as the script's error text. Both runs would fail alike and
    // still compare equal, which is why the test also looks for words that a working run prints.
    if (console.loadFile("state\\console.script") && console.compile() && console.start(nullptr)) {
        test::FakeClock::advanceMs(kFrameMs);
        // The console gets one frame of its own before the game joins it, so its lines have had a
        // slice to run when the game starts. With slices of 1 line that is a single line, and the
        // two ways have to agree on this too.
        console.process(kFrameMs);
        // Thread 0 can be taken now that the console has started. The parent is set before the
        // game is loaded and compiled, so the names of the console are within reach when the
        // game's lines are read.
        game.setParentThread(console.threads.at(0));
        if (game.loadFile("state\\game.script") && game.compile() && game.start(nullptr)) {
            // A cap and not an expected length: a game that gives no result other than 0 is looked
            // at for 100 frames. Short slices therefore cover less of the script than long ones,
            // but both ways are cut off at the same frame.
            for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
                test::FakeClock::advanceMs(kFrameMs);
                const int32_t result = game.process(kFrameMs);
                // Saved before the result is looked at, so the state of the frame that ends the
                // run is compared as well.
                trace.states.push_back(scriptTestSavedState(game));
                if (result != 0) {
                    trace.report += "result " + std::to_string(result) + "\n";
                    break;
                }
            }
        }
    }
    // The C library may still hold printed text in its buffer. Without the flush the capture
    // collected on the next line could miss it, and the text would turn up in the output of a
    // later run.
    fflush(stdout);
    // The printed text goes first, then the result line gathered in the loop, then the errors of
    // both scripts. This line is reached on each path, also when nothing could be loaded, and it
    // has to be: it ends the capture begun above, and a second capture cannot begin while one is
    // open.
    trace.report = testing::internal::GetCapturedStdout() + trace.report + console.getError() + game.getError();
    return trace;
}

// Compares the two ways for a script that has another script as its parent, first in slices ended
// by the clock and then in slices ended by lines. The states compared are the game's; of the
// console the report holds what it printed and its error text.
TEST(ScriptLineLoop, SaveGameScriptsRunAsStepByStep)
{
    platform::test::TempFolder folder(true);
    const fs::path from = fs::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/state";
    // This folder, the copies below and the names that runGameUnderConsole loads are all relative
    // paths. The copies and the loads therefore have to see the same current folder, and a script
    // added to the load calls has to be added to the list of copies too.
    fs::create_directories("state");
    for (const char* name : {"console.script", "game.script"})
        fs::copy_file(from / name, fs::path("state") / name);
    for (int32_t sliceLines : {1, 2, 3, 7, 0}) {
        SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines");
        // Without a line limit the step is 0 and not the -1 that clockStepFor(0) would give. The
        // clock then stands still within a frame and moves by the 16 ms that the run adds before
        // each one.
        const auto [stepped, looped] =
            runBothWays([sliceLines]() { return runGameUnderConsole(sliceLines > 0 ? clockStepFor(sliceLines) : 0); });
        if (sliceLines == 0) {
            // Shows that the game really ran, since two runs that both failed to load would give
            // equal traces. The words are asked of the run with unlimited slices; the whole report
            // is shown if they are not in it, including the errors of both scripts.
            EXPECT_NE(looped.report.find("history 6"), std::string::npos) << looped.report;
        }
        expectSameTrace(stepped, looped);
        // With 0 the run by lines would have no limit either. It would use the same clock step of
        // 0 as the run just made and repeat it.
        if (sliceLines == 0)
            continue;
        // Adds to the message set at the start of the round, so a failure below names both the
        // slice length and the missing clock. The comparison above is over by now and its messages
        // do not carry these words.
        SCOPED_TRACE("without clock");
        const auto [steppedByLines, loopedByLines] = runBothWays([sliceLines]() {
            // The clock step handed on is 0, so this limit is what ends the slices. It is taken
            // back before the lambda returns, since the next slice length begins with runs that
            // the clock has to end.
            CScriptThread::setSliceLines(sliceLines);
            Trace trace = runGameUnderConsole(0);
            CScriptThread::setSliceLines(0);
            return trace;
        });
        expectSameTrace(steppedByLines, loopedByLines);
    }
}

// Loops whose passes the line loop runs whole, made to hit the edges of running them so: every
// line of a pass where a slice ends, errors in the body on the first, a middle and the last pass,
// in the condition and the step and inside an if's blocks, loops at the top level and inside
// functions (over globals and over locals), ifs and elses, break and continue, nested loops, an
// empty body, blocks that would nest too deep, a body that declares variables.
struct LoopCase {
    const char* name;
    // A borrowed pointer. The rows of the table point at literals; a test that builds its script
    // in a string has to keep that string alive and unchanged while the case is in use.
    const char* code;
    // Checked for equality once all slice lengths are done, so false is a claim as well: a row
    // that says false fails as soon as one pass ran whole at one of the lengths. A change that
    // lets more loops run whole needs its rows changed with it. asProgram is checked in the same
    // way.
    bool runsWhole;  // the line loop runs whole passes of one of its loops (never with an error every pass)
    // Lets a few blocks reach the nesting limit. A loop's body, a called function and an if's
    // block take one level each: starting at SCRIPT_MAX_BLOCK_DEPTH - 3, a loop, its call and an
    // if in the function still fit, while starting at - 2 the if is one too many and the passes do
    // not run whole.
    int16_t blockDepth = 0;  // the main thread's block depth at its start
    bool asProgram = false;  // some of its passes run as one typed loop program
    // Checked in one direction: true demands that at least one call tree ran as a program, false
    // demands nothing, so a row without the flag may run such trees unnoticed. asStraight works in
    // the same way for straight calls.
    bool asBody = false;     // some of its calls run their call tree as a function body's program
    bool asStraight = false;  // some calls of its passes run their function's lines as one straight program
};

// An int that expressions reach through its value functions, as they reach a derived type
// ("otherint" in the loop cases).
CScriptVar* otherIntFactory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex)
{
    CScriptVar* var = CScriptVarInt::factory(varName, classes, row, classIndex);
    // Has to follow the factory, which makes an ordinary int. The variable keeps the storage and
    // the functions of an int, and the kind alone tells expressions not to read it directly. Loops
    // over such a variable can still run whole passes, but the rows that use it expect no loop
    // program.
    var->valueKind = CScriptVar::VK_OTHER;
    return var;
}

// The fields stand in the order name, code, runsWhole, blockDepth, asProgram, asBody, asStraight;
// those left out keep their defaults, and a depth of 0 is written where a flag follows it. The
// failing pass is chosen by arithmetic on the counter: 100 / (4 - i) divides by zero at i = 4, a
// middle pass of a loop to 8 and the last of a loop to 5, and i * 7 % 8 is zero at i = 0, the
// first pass. A row that prints its variables also shows a wrong value in plain text.
const LoopCase kLoopCases[] = {
    {"for", "int i, s;\ns = 0;\nfor (i = 0, i < 12, i++) { s = s + i * 3 % 7 - (i & 15); }\n"
     "print(\"s=\", s, \" i=\", i, \"\\n\");\n",
     true, 0, true},
    {"longer body",
     "int i, s;\nfloat x;\nx = 0.5;\nfor (i = 0, i < 9, i++) {\n    s = s + i;\n    x = x * 1.5 + 0.25;\n"
     "    s = s * 2 % 1000;\n}\nprint(s, \" \", x, \"\\n\");\n",
     true, 0, true},
    {"while",
     "int n, s;\nn = 15;\nwhile (n > 0) { s = s + n * n; n--; }\n"
     "print(\"s=\", s, \" n=\", n, \"\\n\");\n",
     true, 0, true},
    {"empty body", "int i;\nfor (i = 0, i < 7, i++) { }\nprint(\"i=\", i, \"\\n\");\n", true, 0, true},
    {"error on the first pass",
     "int i, s;\nfor (i = 0, i < 6, i++) { s = s + 1; s = s + 10 / (i * 7 % 8); s = s + 2; }\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"error on every pass",
     "int i, s, d;\nfor (i = 0, i < 4, i++) { s = s + 1; s = s + 10 / d; s = s + 2; }\n"
     "print(\"s=\", s, \"\\n\");\n",
     false},
    {"error on a middle pass",
     "int i, s;\nfor (i = 0, i < 8, i++) { s = s + 1; s = s + 100 / (4 - i); s = s + 2; }\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"error on the last pass",
     "int i, s;\nfor (i = 0, i < 5, i++) {\n    s = s + 1;\n    s = s + 100 / (4 - i);\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"float error in the body",
     "int i;\nfloat x, z;\nx = 1.0;\nfor (i = 0, i < 6, i++) { z = i % 3 - 1; x = x + 1.0 / z; }\nprint(x, \"\\n\");\n",
     true},
    {"error in the condition",
     "int n, s;\nn = 5;\nwhile (60 / n > 5) { n = n - 1; s = s + n; }\nprint(\"n=\", n, \" s=\", s, \"\\n\");\n",
     true},
    {"error in the step",
     "int i, s;\nfor (i = 0, s < 30, i = i + 12 / (5 - i)) { s = s + 1; i = i + 1; }\n"
     "print(\"i=\", i, \" s=\", s, \"\\n\");\n",
     true, 0, true},
    {"array elements",
     "int i, s;\nint list[];\nlist.fill(3, 5, 7);\nfor (i = 0, i < 5, i++) { s = s + list[i % 3] * i; }\n"
     "for (i = 0, i < 5, i++) { s = s + list[i]; }\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"function over locals",
     "prototype total(int n, int &r);\nint t;\ntotal(10, t);\nprint(\"t=\", t, \"\\n\");\ntotal(6, t);\n"
     "print(\"t=\", t, \"\\n\");\nfunction total(int n, int &r)\n{\n    int i;\n"
     "    for (i = 0, i < n, i++) { r = r + i * n; r = r + 60 / (n - 2 - i); }\n}\n",
     true, 0, true},
    {"function over globals",
     "prototype run();\nint i, s;\nrun();\nrun();\nprint(\"s=\", s, \"\\n\");\nfunction run()\n{\n"
     "    for (i = 0, i < 10, i++) { s = s + i; s = s + 7 / (9 - i); }\n}\n",
     true, 0, true},
    {"nested loops",
     "int i, j, s;\nfor (i = 0, i < 4, i++) {\n    for (j = 0, j < 5, j++) { s = s + i * j; }\n    s = s + 1;\n"
     "    j = 0;\n    while (j < 3) { j++; s = s * 3 % 1001; }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"if and else",
     "int i, s;\nfor (i = 0, i < 10, i++) {\n    if (i % 3 == 0) { s = s + i; }\n    else { s = s - 1; }\n"
     "    if (i > 6) { s = s * 2; }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"error inside an if's block",
     "int i, s;\nfor (i = 0, i < 7, i++) {\n    s = s + 1;\n    if (i == 3) {\n        s = s + 2;\n"
     "        s = s / (i - 3);\n    }\n    s = s + 3;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"error in an if's condition",
     "int i, s;\nfor (i = 0, i < 7, i++) {\n    if (10 / (i - 4) > 1) { s = s + 1; }\n    s = s + 2;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"error in an else's nested if",
     "int n, s;\nwhile (n < 8) {\n    n++;\n    if (n % 2) { s = s + n; }\n    else {\n"
     "        if (n == 6) { s = s + 100 / (n - 6); }\n        s = s + 1;\n    }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"function with ifs over locals",
     "prototype count(int n, int &r);\nint t;\ncount(9, t);\nprint(\"t=\", t, \"\\n\");\n"
     "function count(int n, int &r)\n{\n    int i, odd;\n    for (i = 0, i < n, i++) {\n"
     "        if (i % 2) { odd = odd + 1; }\n        else { if (i == 4) { r = r + 8 / (i - 4); } r = r + i; }\n"
     "    }\n    r = r * 100 + odd;\n}\n",
     true, 0, true},
    {"break and continue",
     "int i, s;\nfor (i = 0, i < 20, i++) {\n    if (i % 4 == 1) { continue; }\n    s = s + i;\n"
     "    if (s > 60) { s = s + 1000; break; }\n}\nprint(\"i=\", i, \" s=\", s, \"\\n\");\n",
     true, 0, true},
    {"break and continue over locals",
     "prototype scan(int n, int &r);\nint t;\nscan(30, t);\nprint(\"t=\", t, \"\\n\");\n"
     "function scan(int n, int &r)\n{\n    int k;\n    k = 0;\n    while (k < n) {\n        k++;\n"
     "        if (k % 3 == 0) { continue; }\n        if (k > 20) { if (r > 5) { break; } }\n        r = r + k % 5;\n"
     "    }\n    r = r * 100 + k;\n}\n",
     true, 0, true},
    {"blocks nested as deep as they can",
     "int i, s;\nfor (i = 0, i < 5, i++) { s = s + i; }\nfor (i = 0, i < 5, i++) {\n    s = s + i;\n"
     "    if (i > 2) { s = s + 1; }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, SCRIPT_MAX_BLOCK_DEPTH - 1, true},
    {"body declares a variable",
     "int i, s;\nfor (i = 0, i < 6, i++) { int k; k = i * 2; s = s + k; }\nprint(\"s=\", s, \"\\n\");\n", true, 0,
     true},
    {"program: locals of the body, a zero divisor after their declarations on a middle pass",
     "int i, s;\nfloat g;\nfor (i = 0, i < 7, i++) {\n    s = s + 1;\n    int t, u;\n    t = i * 3;\n    float w;\n"
     "    w = t * 0.5 + g;\n    u = t % 11;\n    s = s + u - 12 / (4 - i);\n    g = w;\n}\n"
     "print(\"s=\", s, \" g=\", g, \"\\n\");\n",
     true, 0, true},
    {"program: a local of the body in an if's block and a switch, stops inside them",
     "int i, s;\nfor (i = 0, i < 9, i++) {\n    int k;\n    k = i % 4;\n    if (k > 1) {\n        s = s + k;\n"
     "        s = s + 5 / (i - 6);\n    }\n    switch (k) {\n        case (0) { s = s + 10 / (i - 4); }\n"
     "        case (3) { s = s * 2; }\n    }\n    int m;\n    m = k * 7;\n    s = s + m;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: locals of a loop inside a function beside its parameters, long names, break and continue",
     "prototype walk(int n, float f, int &r);\nint t;\nwalk(12, 0.5, t);\nprint(\"t=\", t, \"\\n\");\n"
     "walk(5, 2.0, t);\nprint(\"t=\", t, \"\\n\");\nfunction walk(int n, float f, int &r)\n{\n    int i, base;\n"
     "    base = 3;\n    for (i = 0, i < n, i++) {\n        int a_rather_long_local_name, _hidden;\n"
     "        a_rather_long_local_name = i * base;\n        _hidden = a_rather_long_local_name % 5;\n"
     "        if (_hidden == 1) { continue; }\n        float q;\n        q = f * i;\n"
     "        r = r + _hidden + q + 7 / (9 - i);\n        if (r > 200) { break; }\n    }\n    r = r + i;\n}\n",
     true, 0, true},
    {"program: a local read before its declaration names the outer variable",
     "int i, s, k;\nk = 100;\nfor (i = 0, i < 5, i++) {\n    s = s + k;\n    int k;\n    k = i + 1;\n    s = s + k;\n}\n"
     "print(\"s=\", s, \" k=\", k, \"\\n\");\n",
     true, 0, true},
    {"program: a body that declares a local in an if's block",
     "int i, s;\nfor (i = 0, i < 5, i++) {\n    int k;\n    k = k + i;\n    if (k > 1) { int z; z = k * 2; s = s + z; }\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: zero divisor on the first pass",
     "int i, s, d;\nfor (i = 0, i < 6, i++) {\n    d = i * 7 % 8;\n    s = s + 1 + 10 / d;\n    s = s + 2;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: zero divisor on a middle pass",
     "int i, s, d;\nfor (i = 0, i < 8, i++) {\n    d = 4 - i;\n    s = s + 1 + 100 / d;\n    s = s + 2;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: zero divisor on the last pass",
     "int i, s, d;\nfor (i = 0, i < 5, i++) {\n    d = 4 - i;\n    s = s + 100 % d;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: float zero divisor",
     "int i;\nfloat x, z;\nx = 1.0;\nz = 1.0;\nfor (i = 0, i < 6, i++) {\n    z = z - 0.5;\n    x = x + (1.0 / z);\n}\n"
     "print(x, \"\\n\");\n",
     true, 0, true},
    {"program: a variable of another type",
     "int i, s;\notherint t;\nt = 7;\nfor (i = 0, i < 6, i++) {\n    s = s + i;\n    s = s + t;\n    t += 2;\n}\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\n",
     true},
    {"program: condition over a float",
     "int n;\nfloat x;\nx = 2.0;\nwhile (x * 1.0) {\n    x = x - 0.25;\n    n++;\n}\n"
     "print(\"n=\", n, \" x=\", x, \"\\n\");\n",
     true, 0, true},
    {"program: steps of += and --",
     "int i, s;\nfloat x;\nfor (i = 0, i < 30, i += 4) {\n    s = s + i;\n    x = x + 0.5;\n}\n"
     "for (i = 12, i > 0, i--) { s = s * 3 % 1009 - i; }\nprint(\"s=\", s, \" x=\", x, \" i=\", i, \"\\n\");\n",
     true, 0, true},
    {"program: if and else chains, a float condition, an else that reaches the body's close",
     "int i, small, middle, large;\nfloat x;\nfor (i = 0, i < 23, i++) {\n    x = x + 0.75;\n"
     "    if (i * 7 % 10 < 3) { small++; }\n    else {\n        if (i * 7 % 10 < 7) { middle++; }\n"
     "        else { large = large + 2; }\n    }\n    if (x * 0.5 - 3.0) { x = x - 0.25; }\n"
     "    else { large = large * 3; }\n}\nprint(small, \" \", middle, \" \", large, \" \", x, \"\\n\");\n",
     true, 0, true},
    {"program: zero divisor after skipped blocks on a middle pass, continue and break",
     "int n, s, d;\nwhile (n < 40) {\n    n++;\n    if (n % 3 == 0) { s = s + 1; continue; }\n"
     "    if (n % 5 == 0) { s = s + 2; }\n    else { s = s - 1; }\n    d = 11 - n;\n    s = s + 50 / d;\n"
     "    if (s > 400) { break; }\n}\nprint(\"n=\", n, \" s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: a break on the first pass and a loop left by its condition after a continue",
     "int i, j, s;\nfor (i = 0, i < 9, i++) {\n    if (i >= 0) { break; }\n    s = s + 5;\n}\n"
     "for (j = 0, j < 9, j++) {\n    s = s + j;\n    if (j > 5) { continue; }\n    s = s * 2 % 97;\n}\n"
     "print(\"i=\", i, \" j=\", j, \" s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: a switch over a float value, cases of several values, a continue from a case, a zero divisor in a case",
     "int i, s, d;\nfloat x;\nfor (i = 0, i < 30, i++) {\n    x = i * 0.5;\n    d = i / 7;\n    switch (x * 2.0 - 7.0 * d) {\n"
     "        case (0, 6) { s = s + 1; }\n        case (1) { s = s + 3; if (i > 20) { continue; } }\n"
     "        case (2) { s = s + 64 / (16 - i); }\n        case (3, 4) { switch (i % 2) { case (1) { s = s * 2 % 1001; } } }\n"
     "    }\n    s = s + 1;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"program: int and float elements written and read in an if's block, one read outside the array on the last pass",
     "int a[];\nfloat f[];\nint i, s;\na.size = 5;\nf.size = 5;\nfor (i = 0, i < 5, i++) {\n    a[i] = i * 3;\n"
     "    f[i] = i * 0.5 + f[i];\n    s = s + f[i] * 2;\n    if (s > 3) { s = s + a[i + 1]; }\n}\n"
     "print(\"s=\", s, \" a=\", a[4], \" f=\", f[4], \"\\n\");\n",
     true, 0, true},
    {"calls by value and by reference",
     "prototype add(int a, int b, int &r);\nint i, s;\nfor (i = 0, i < 14, i++) { add(i, 3, s); }\n"
     "print(\"s=\", s, \" i=\", i, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n",
     true},
    {"calls of a function whose first lines declare int and float locals (its frame stays, the locals set to 0)",
     "prototype mix(int a, int b, int &r);\nint i, s;\nfor (i = 0, i < 14, i++) { mix(i, 3, s); }\n"
     "print(\"s=\", s, \" i=\", i, \"\\n\");\nfunction mix(int a, int b, int &r)\n{\n    int t, u;\n    float w;\n"
     "    t = a % b;\n    w = t * 0.5 + u;\n    u = t + 1;\n    w = w + u;\n    r = r + t * 2 - (a & 1) + w;\n}\n",
     true},
    {"calls of a function with leading locals that fails on a middle pass",
     "prototype risky(int k, int &r);\nint i, s;\nfor (i = 0, i < 8, i++) { risky(i, s); s = s + 1; }\n"
     "print(\"s=\", s, \"\\n\");\nfunction risky(int k, int &r)\n{\n    int q;\n    q = q + k * 3;\n"
     "    r = r + q + 100 / (4 - k);\n}\n",
     true},
    {"calls of a function that declares a local after its first line",
     "prototype later(int k, int &r);\nint i, s;\nfor (i = 0, i < 9, i++) { later(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction later(int k, int &r)\n{\n    r = r + 1;\n    int t;\n    t = t + k;\n"
     "    r = r + t;\n}\n",
     true},
    {"calls with floats and computed arguments",
     "prototype scale(float x, float &r, int n);\nint i;\nfloat t;\nt = 0.5;\n"
     "for (i = 0, i < 9, i++) { scale(i * 0.5, t, i + 1); t = t + 0.125; }\nprint(t, \"\\n\");\n"
     "function scale(float x, float &r, int n)\n{\n    r = r * 0.5 + x * n;\n    n = n * 2;\n}\n",
     true},
    {"calls of a function of float parameters and locals (its lines run over a light frame)",
     "prototype blend(float a, float b, float &out);\nint i, count;\nfloat r;\nfor (i = 0, i < 30, i++) {\n"
     "    blend(i * 0.25, 3.5, r);\n    if (r > 4.0) { count++; }\n}\nprint(\"count=\", count, \" r=\", r, \"\\n\");\n"
     "function blend(float a, float b, float &out)\n{\n    float t, u;\n    t = a * 0.5 + b;\n"
     "    u = t * t / (b + 1.0);\n    out = u - a * 0.125;\n}\n",
     true, 0, false, false, true},
    {"calls over a light frame that divide by zero on a middle pass after writing a parameter, locals and the reference",
     "prototype ratio(float a, int k, float &out);\nint i;\nfloat r;\nfor (i = 0, i < 9, i++) { ratio(i * 0.5, i, r); r = r + 1.0; }\n"
     "print(\"r=\", r, \"\\n\");\nfunction ratio(float a, int k, float &out)\n{\n    float t, n;\n"
     "    a = a + 1.0;\n    t = a * 2.0;\n    n = k * 3.0 - 1.0;\n    out = out + t;\n    out = out + t / (a - 3.5) + n;\n"
     "    out = out * 0.5;\n}\n",
     true, 0, false, false, true},
    {"calls over a light frame of ints and floats, nested float arithmetic, compound assignments and a global",
     "prototype mixf(int a, float x, int &r, float &q);\nint i, s, g;\nfloat q;\ng = 7;\n"
     "for (i = 0, i < 20, i++) { mixf(i, i * 0.75, s, q); }\nprint(\"s=\", s, \" q=\", q, \"\\n\");\n"
     "function mixf(int a, float x, int &r, float &q)\n{\n    float t, w;\n    t = x * 2.0 - a + g;\n"
     "    w = (x + t) * (x - 1.5) / 4.0 - x % 2.0;\n    q += w * 0.5;\n    x = x * -1.0 + (w - (t - x));\n"
     "    q = q - x / 8.0 + (w / (x + 2.0)) * (q - w) - r * 0.5;\n}\n",
     true, 0, false, false, true},
    {"calls over a light frame whose arguments convert between ints and floats",
     "prototype conv(int a, float b, int c, float d, float &r);\nint i, n;\nfloat x, r;\nx = 2.75;\nn = 3;\n"
     "for (i = 0, i < 12, i++) { conv(x, n, i * 0.75, i * 3 + n, r); x = x + 0.5; n = n - 1; }\n"
     "print(\"r=\", r, \"\\n\");\nfunction conv(int a, float b, int c, float d, float &r)\n{\n"
     "    r = r + a * 0.5 + b - c * 0.25 + d / 8.0;\n    d = d * 2.0 + c;\n    b = b - r * d;\n}\n",
     true, 0, false, false, true},
    {"call into ifs and elses",
     "prototype pick(int k, int &r);\nint i, s;\nfor (i = 0, i < 12, i++) {\n    pick(i, s);\n"
     "    if (i > 6) { s = s + 1; }\n}\nprint(\"s=\", s, \"\\n\");\nfunction pick(int k, int &r)\n{\n"
     "    if (k % 3 == 0) { r = r + k; }\n    else {\n        r = r - 1;\n        if (k == 5) { r = r * 2; }\n"
     "    }\n    r = r + 1;\n}\n",
     true},
    {"call fails on a middle pass",
     "prototype risky(int k, int &r);\nint i, s;\nfor (i = 0, i < 8, i++) { s = s + 1; risky(i, s); s = s + 2; }\n"
     "print(\"s=\", s, \"\\n\");\nfunction risky(int k, int &r)\n{\n    r = r + 10;\n"
     "    r = r + 100 / (4 - k);\n    r = r + 1000;\n}\n",
     true},
    {"call fails on the first pass inside an if",
     "prototype risky(int k, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { risky(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction risky(int k, int &r)\n{\n    if (k < 3) {\n        r = r + 1;\n"
     "        r = r + 10 / (k * 7 % 8);\n    }\n    r = r + 2;\n}\n",
     true},
    {"call fails in an argument",
     "prototype add(int a, int b, int &r);\nint i, s;\nfor (i = 0, i < 7, i++) { add(60 / (i - 3), 7, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n",
     true},
    {"same function twice a pass, continue and break",
     "prototype add(int a, int b, int &r);\nint i, s;\nfor (i = 0, i < 30, i++) {\n    add(i, 5, s);\n"
     "    if (i % 4 == 1) { continue; }\n    add(s, 7, s);\n    if (s > 150) { break; }\n}\n"
     "print(\"s=\", s, \" i=\", i, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n"
     "    if (a % 2) { r = r + a % b; }\n    r = r + 1;\n}\n",
     true},
    {"loop over locals calls",
     "prototype outer(int n, int &r);\nprototype inner(int a, int &r);\nint t;\nouter(7, t);\n"
     "print(\"t=\", t, \"\\n\");\nfunction inner(int a, int &r)\n{\n    r = r + a % 7;\n}\n"
     "function outer(int n, int &r)\n{\n    int i, k;\n"
     "    for (i = 0, i < n, i++) { k = i * n; inner(k, r); inner(i, k); r = r + k; }\n}\n",
     true},
    {"call moves the loop's counter",
     "prototype skip(int &r, int by);\nint i, s;\nfor (i = 0, i < 40, i++) { skip(i, i % 3); s = s + i; }\n"
     "print(\"i=\", i, \" s=\", s, \"\\n\");\nfunction skip(int &r, int by)\n{\n    r = r + by;\n}\n",
     true},
    {"nested loops call",
     "prototype add(int a, int b, int &r);\nint i, j, s;\nfor (i = 0, i < 4, i++) {\n"
     "    for (j = 0, j < 6, j++) { add(i * j, 5, s); }\n    while (j > 0) { j--; add(j, 3, s); }\n}\n"
     "print(\"s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n",
     true},
    {"call of an empty function",
     "prototype nothing(int a, float &r);\nint i;\nfloat s;\nfor (i = 0, i < 9, i++) { nothing(i, s); s = s + i * 0.5; }\n"
     "print(\"s=\", s, \"\\n\");\nfunction nothing(int a, float &r)\n{\n}\n",
     true},
    {"calling loop fails in its condition",
     "prototype add(int a, int b, int &r);\nint n, s;\nn = 6;\nwhile (60 / n > 5) { n--; add(n, 4, s); }\n"
     "print(\"n=\", n, \" s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n",
     true},
    {"calling loop fails in its step",
     "prototype add(int a, int b, int &r);\nint i, s;\nfor (i = 0, s < 40, i = i + 12 / (5 - i)) { add(i, 4, s); i++; }\n"
     "print(\"i=\", i, \" s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b + 1;\n}\n",
     true},
    {"call with blocks as deep as they can",
     "prototype pick(int k, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { pick(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction pick(int k, int &r)\n{\n    if (k % 2) { r = r + k; }\n}\n",
     true, SCRIPT_MAX_BLOCK_DEPTH - 3},
    {"call nests too deep",
     "prototype pick(int k, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { pick(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction pick(int k, int &r)\n{\n    if (k % 2) { r = r + k; }\n}\n",
     false, SCRIPT_MAX_BLOCK_DEPTH - 2},
    {"call of a function with a string parameter",
     "prototype named(string text, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { named(\"ab\", s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction named(string text, int &r)\n{\n    r = r + 1;\n}\n",
     false},
    {"call of a function that calls",
     "prototype add(int a, int b, int &r);\nprototype twice(int k, int &r);\nint i, s;\n"
     "for (i = 0, i < 6, i++) { twice(i, s); }\nprint(\"s=\", s, \"\\n\");\n"
     "function add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n"
     "function twice(int k, int &r)\n{\n    add(k, 4, r);\n    add(k, 3, r);\n}\n",
     false},
    {"call of a function that sleeps",
     "prototype pause(int k, int &r);\nint i, s;\nfor (i = 0, i < 4, i++) { pause(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction pause(int k, int &r)\n{\n    r = r + k;\n    thread::sleep(1);\n}\n",
     false},
    // A frame kept from one pass to the next must look each pass as a new one would: every
    // parameter's cell written again (literal arguments too, and those the body changed), each
    // argument converted as the call converts it, each reference bound to what the argument names
    // now, the loop's locals read where they are, a frame a body line pointed something at (or
    // that points elsewhere) made anew, and nothing of it left where the passes stop.
    {"call changes its by-value parameters",
     "prototype bump(int a, float x, int k, float &r);\nint i, s;\nfloat t;\n"
     "for (i = 0, i < 8, i++) { bump(i, 0.5, 3, t); s = s + i; }\nprint(\"s=\", s, \" t=\", t, \"\\n\");\n"
     "bump(100, 2.5, 7, t);\nprint(\"t=\", t, \"\\n\");\nfunction bump(int a, float x, int k, float &r)\n{\n"
     "    a = a * 2 + k;\n    x = x * 3.0 + a;\n    k = k + 1;\n    r = r + x + k;\n}\n",
     true},
    {"call converts its arguments",
     "prototype conv(float a, int b, float c, int d, float e, float &r);\nint i, n;\nfloat f, t;\nf = 3.5;\n"
     "for (i = 0, i < 7, i++) { conv(i, f, n, -2.75, 7, t); f = f * -40.0; n = n - 3; }\n"
     "print(\"t=\", t, \" f=\", f, \"\\n\");\nfunction conv(float a, int b, float c, int d, float e, float &r)\n{\n"
     "    a = a * 0.5 + b % 1000;\n    c = c / 4.0;\n    r = r + a + c + d + e;\n    d = d * 10;\n"
     "    e = e * 0.5;\n    a = 99.0;\n}\n",
     true},
    {"loop over globals calls with locals",
     "prototype add(int a, int b, int &r);\nprototype outer(int n, int &r);\nint i, t;\nouter(5, t);\n"
     "print(\"t=\", t, \"\\n\");\nouter(3, t);\nprint(\"t=\", t, \" i=\", i, \"\\n\");\n"
     "function add(int a, int b, int &r)\n{\n    r = r + a * b;\n    a = 0;\n    b = -1;\n}\n"
     "function outer(int n, int &r)\n{\n    int k;\n    k = n;\n    for (i = 0, i < 6, i++) { add(k, n, r); }\n"
     "    for (i = 0, i < 5, i++) { add(r % 7, i, k); }\n    r = r + k;\n}\n",
     true},
    {"lines around a call over globals and locals",
     "prototype add(int a, int b, int &r);\nprototype outer(int n, int &r);\nint i, s, t;\nouter(4, t);\n"
     "print(\"t=\", t, \" s=\", s, \"\\n\");\n"
     "for (i = 0, i < 7, i++) { s = s + i; add(s, i, t); t = t % 1000 + s; s = s * 3 % 101; }\n"
     "print(\"t=\", t, \" s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a * b;\n"
     "    a = a + 5;\n}\nfunction outer(int n, int &r)\n{\n    int k;\n"
     "    for (i = 0, i < 6, i++) { k = k + n + s; add(k, i, r); s = s + r % 5; k = k * 2 % 97; }\n"
     "    r = r * 1000 + k;\n}\n",
     true},
    {"loop over globals with lines over locals",
     "prototype add(int a, int b, int &r);\nprototype outer(int n, int &r);\nint i, s, t;\nouter(4, t);\n"
     "print(\"t=\", t, \" s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a * b;\n"
     "    a = a + 5;\n    b = 0;\n}\nfunction outer(int n, int &r)\n{\n    int k;\n    k = 1;\n"
     "    for (i = 0, i < 6, i++) { k = k * 3 % 101 + n; add(i, 3, s); r = r + k + s; }\n    r = r * 1000 + k;\n}\n",
     true},
    {"loop over globals calls with locals by value",
     "prototype add(int a, int b, int &r);\nprototype outer(int n);\nint i, t;\nouter(4);\nprint(\"t=\", t, \"\\n\");\n"
     "function add(int a, int b, int &r)\n{\n    r = r + a * b;\n    a = 0;\n    b = -1;\n}\n"
     "function outer(int n)\n{\n    int k;\n    k = n * 2;\n    for (i = 0, i < 6, i++) { add(k, n, t); }\n}\n",
     true},
    {"parameters named like the loop's globals",
     "prototype add(int i, int n, int &s);\nint i, n, s;\nn = 9;\nfor (i = 0, i < n, i++) { add(i, n, s); }\n"
     "print(\"i=\", i, \" n=\", n, \" s=\", s, \"\\n\");\nfunction add(int i, int n, int &s)\n{\n"
     "    s = s + i * n;\n    i = i + 100;\n    n = 0;\n}\n",
     true},
    {"two calls with different references",
     "prototype add(int a, int b, int &r);\nint i, s, t;\nfor (i = 0, i < 9, i++) { add(i, 3, s); add(i, 5, t); }\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n"
     "    a = b;\n}\n",
     true},
    {"reference to another element each pass",
     "prototype add(int a, int b, int &r);\nint i;\nint list[];\nlist.fill(1, 2);\n"
     "for (i = 0, i < 9, i++) { add(list[i % 2], i, list[(i + 1) % 2]); }\n"
     "print(list[0], \" \", list[1], \"\\n\");\nfunction add(int a, int b, int &r)\n{\n"
     "    r = r + a % 7 + b;\n    a = 50;\n}\n",
     true},
    {"references swapped between passes",
     "prototype add(int a, int b, int &r);\nint i, s, t, p, q, w;\np -> s;\nq -> t;\n"
     "for (i = 0, i < 9, i++) { add(i, 3, p); w -> p; p -> q; q -> w; }\nprint(\"s=\", s, \" t=\", t, \"\\n\");\n"
     "function add(int a, int b, int &r)\n{\n    r = r + a % b + 1;\n}\n",
     true},
    {"same variable by value and by reference",
     "prototype twice(int a, int &r);\nint i, s;\ns = 1;\nfor (i = 0, i < 8, i++) { twice(s, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction twice(int a, int &r)\n{\n    r = r + a;\n    a = a * 3;\n"
     "    r = r % 10007 + a;\n}\n",
     true},
    {"call with more parameters than a plan takes",
     "prototype many(int a1, int a2, int a3, int a4, int a5, float a6, int a7, int a8, int &a9, int a10);\n"
     "int i, s;\nfor (i = 0, i < 6, i++) { many(i, 2, 3, 4, 5, 0.5, 7, 8, s, i); }\nprint(\"s=\", s, \"\\n\");\n"
     "function many(int a1, int a2, int a3, int a4, int a5, float a6, int a7, int a8, int &a9, int a10)\n{\n"
     "    a9 = a9 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a10;\n    a1 = 0;\n    a10 = a10 * 2;\n}\n",
     true},
    {"call without parameters",
     "prototype tick();\nint i, s;\nfor (i = 0, i < 7, i++) { tick(); s = s + 1; }\nprint(\"s=\", s, \"\\n\");\n"
     "function tick()\n{\n    s = s * 2 + i;\n}\n",
     true},
    {"call inside an if on some passes",
     "prototype add(int a, int b, int &r);\nint i, s, t;\nfor (i = 0, i < 12, i++) {\n"
     "    if (i % 3 == 1) { t = t + 1; add(i, 5, s); t = t + s; }\n    else { add(t, 4, s); }\n    s = s + 1;\n}\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n"
     "    a = b;\n}\n",
     true},
    {"call points a global at a parameter",
     "prototype grab(int a, int &r);\nint i, s, g;\nfor (i = 0, i < 6, i++) { s = s + g; grab(i, s); g = g + 100; }\n"
     "print(\"s=\", s, \" g=\", g, \"\\n\");\nfunction grab(int a, int &r)\n{\n    r = r + g;\n    g -> a;\n"
     "    a = a * 3;\n    r = r + a;\n}\n",
     true},
    {"call points a reference parameter at a parameter",
     "prototype rebind(int a, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { rebind(i, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction rebind(int a, int &r)\n{\n    r = r + a;\n    r -> a;\n"
     "    r = r + 1000;\n}\n",
     true},
    {"call points a parameter at a global",
     "prototype seize(int a, int &r);\nint i, s, g;\nfor (i = 0, i < 6, i++) { seize(i, s); s = s + g; }\n"
     "print(\"s=\", s, \" g=\", g, \"\\n\");\nfunction seize(int a, int &r)\n{\n    r = r + a;\n    a -> g;\n"
     "    a = a + 5;\n}\n",
     true},
    {"call points its reference's variable elsewhere",
     "prototype add(int a, int &r);\nint i, s, t;\ns = 5;\nfor (i = 0, i < 6, i++) { add(i, s); t = t + 1; }\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\nfunction add(int a, int &r)\n{\n    s -> t;\n    r = r + a * 10;\n}\n",
     true},
    {"thread calls the same function",
     "prototype add(int a, int b, int &r);\nprototype spin(int n);\nint i, j, s, t;\nthread w;\n"
     "w = thread::create(@spin(30), \"w\");\nfor (i = 0, i < 40, i++) { add(i, 3, s); }\n"
     "print(\"main s=\", s, \" t=\", t, \"\\n\");\nthread::sleep(50);\nprint(\"main s=\", s, \" t=\", t, \"\\n\");\n"
     "function add(int a, int b, int &r)\n{\n    r = r + a % b;\n    a = b * 2;\n}\n"
     "function spin(int n)\n{\n    for (j = 0, j < n, j++) { add(j, 7, t); }\n    print(\"spin t=\", t, \"\\n\");\n}\n",
     true},
    {"call fails after changing its parameters",
     "prototype bump(int a, float x, int &r);\nint i, s;\nfor (i = 0, i < 8, i++) { s = s + 1; bump(i, 0.5, s); s = s + 2; }\n"
     "print(\"s=\", s, \"\\n\");\nfunction bump(int a, float x, int &r)\n{\n    a = a * 2;\n    x = x + a;\n"
     "    r = r + x;\n    r = r + 100 / (8 - a);\n    a = 1000;\n}\n",
     true},
    {"call fails on the first pass after changing its parameters",
     "prototype bump(int a, float x, int &r);\nint i, s;\nfor (i = 0, i < 6, i++) { bump(i, 0.5, s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction bump(int a, float x, int &r)\n{\n    a = a * 7 % 8;\n    x = x * a;\n"
     "    r = r + x + 10 / a;\n    x = -1.0;\n}\n",
     true},
    {"call fails inside its if on a middle pass",
     "prototype pick(int k, float x, int &r);\nint i, s;\nfor (i = 0, i < 8, i++) { pick(i, 1.5, s); s = s + 1; }\n"
     "print(\"s=\", s, \"\\n\");\nfunction pick(int k, float x, int &r)\n{\n    x = x + k;\n"
     "    if (k > 2) {\n        r = r + x;\n        r = r + 12 / (k - 5);\n    }\n    k = k * 2;\n    r = r + k;\n}\n",
     true},
    {"lines beside a call fail",
     "prototype add(int a, int b, int &r);\nint i, s, t;\n"
     "for (i = 0, i < 8, i++) { s = s + 100 / (5 - i); add(i, 3, s); t = t + 60 / (2 - i); }\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n    a = 7;\n}\n",
     true},
    {"call fails in a later argument",
     "prototype add(int a, int b, int &r);\nint i, s;\nfor (i = 0, i < 7, i++) { add(i, 60 / (i - 3), s); }\n"
     "print(\"s=\", s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a * b;\n    a = 0;\n}\n",
     true},
    {"call fails in a float argument",
     "prototype scale(float x, float y, float &r);\nint i;\nfloat z, t;\nz = 1.0;\n"
     "for (i = 0, i < 6, i++) { z = z - 0.25; scale(i, 1.0 / z, t); }\nprint(\"t=\", t, \"\\n\");\n"
     "function scale(float x, float y, float &r)\n{\n    r = r + x * y;\n    x = 0.0;\n}\n",
     true},
    {"calling for fails in its condition",
     "prototype add(int a, float b, int &r);\nint i, s;\nfloat f;\nf = 4.0;\n"
     "for (i = 0, 10 / (4 - i) > 0, i++) { add(i, f, s); f = f - 0.5; }\nprint(\"i=\", i, \" s=\", s, \"\\n\");\n"
     "function add(int a, float b, int &r)\n{\n    r = r + a * b;\n    b = b * 2.0;\n    a = -1;\n}\n",
     true},
    // Switches over literal cases find the matching case by a sorted search, counting the case
    // lines in between as lines that ran (also inside whole passes); locals declared in blocks are
    // made in cells.
    {"switch over literal cases",
     "int i, s;\nfor (i = 0, i < 14, i++) {\n    switch (i % 6) {\n        case (0) { s = s + 1; }\n"
     "        case (1, 4) { s = s * 3 % 1000; }\n        case (2) { s = s - i; }\n        case (4) { s = s + 40; }\n"
     "        case (-1) { s = 0; }\n    }\n    s = s + 2;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true},
    {"switch leaves its loop from a case",
     "int i, s;\nwhile (i < 20) {\n    i++;\n    switch (i & 3) {\n        case (1) { s = s + i; }\n"
     "        case (3) { if (i > 12) { break; } s = s - 1; }\n        case (2) { continue; }\n    }\n    s = s * 2 % 997;\n}\n"
     "print(\"i=\", i, \" s=\", s, \"\\n\");\n",
     true, 0, true},
    {"switch whose case fails",
     "int i, s;\nfor (i = 0, i < 9, i++) {\n    switch (i % 3) {\n        case (0) { s = s + 1; }\n"
     "        case (1) { s = s + 60 / (4 - i); }\n        case (2) { s = s * 2; }\n    }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"switch with cases read when they run",
     "int i, s, k;\nk = 2;\nfor (i = 0, i < 10, i++) {\n    switch (i % 4) {\n        case (k) { s = s + 5; k = 3; }\n"
     "        case (3) { s = s + 7; }\n        case (1 + 0) { s = s - 1; }\n    }\n}\nprint(\"s=\", s, \" k=\", k, \"\\n\");\n",
     true},
    {"nested switches and a switch without a match",
     "int i, j, s;\nfor (i = 0, i < 6, i++) {\n    switch (i % 3) {\n        case (0) {\n            for (j = 0, j < 3, j++) {\n"
     "                switch (j) { case (1) { s = s + 10; } case (2) { s = s + 100; } }\n            }\n        }\n"
     "        case (2) { switch (i) { case (99) { s = 0; } } s = s + 1; }\n    }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    // The blocks' values of a pass that pushes no markers are pushed where a line fails: the case
    // lines after the failing one read the inner switch's value from its marker.
    {"switch failing inside an inner switch in an if block",
     "int i, s;\nfor (i = 0, i < 8, i++) {\n    switch (i % 3) {\n        case (0) {\n            if (i > 2) {\n"
     "                switch (i) { case (3) { s = s + 60 / (3 - i); } case (3, 6) { s = s + 7; } }\n            }\n"
     "            s = s + 1;\n        }\n        case (1) { switch (i & 1) { case (1) { s = s * 2 % 1000; } } }\n"
     "        case (0, 2) { s = s - 1; }\n    }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"locals declared in a loop body and in a function",
     "prototype mix(int a, int &r);\nint i, s;\nfor (i = 0, i < 12, i++) {\n    int t, u;\n    float f;\n    t = i * 3;\n"
     "    u = t % 5 + u;\n    f = t * 0.5;\n    s = s + u + f;\n    mix(i, s);\n}\nprint(\"s=\", s, \"\\n\");\n"
     "function mix(int a, int &r)\n{\n    int k;\n    string text;\n    k = a * 2;\n    if (k > 10) { int m; m = k + r; r = m % 1000; }\n"
     "    text.create(\"%d\", k);\n    r = r + text.length();\n}\n",
     true},
    {"array elements read and written by index",
     "prototype shift(float v[], int &r);\nint i, s;\nint a[];\nfloat f[];\nstring w[];\na.size = 6;\nf.size = 6;\nw.fill(\"x\", \"yy\");\n"
     "for (i = 0, i < 9, i++) {\n    a[i % 6] = a[(i + 1) % 6] + i * 3;\n    f[i % 6] = f[i % 6] * 0.5 + a[i % 6];\n"
     "    s = s + a[5 - i % 6] + w[i % 2].length();\n    shift(f, s);\n    a[i % 6 - (i == 5) * 9] = s % 100;\n}\n"
     "print(\"s=\", s, \" a=\", a[0], \" f=\", f[1], \"\\n\");\n"
     "function shift(float v[], int &r)\n{\n    v[0] = v[1] + v[2];\n    r = r + v[0];\n}\n",
     false},
    {"array elements by a plain index: sorted, smoothed, incremented, one read outside the array",
     "int a[];\nfloat v[];\nint i, j, key, n;\na.size = 8;\nv.size = 8;\n"
     "for (i = 0, i < 8, i++) { a[i] = (i * 5 + 3) % 8; v[i] = a[i] * 0.5; }\n"
     "for (i = 1, i < 8, i++) {\n    key = a[i];\n    j = i - 1;\n    while (j >= 0) {\n"
     "        if (a[j] <= key) { break; }\n        a[j + 1] = a[j];\n        j--;\n    }\n    a[j + 1] = key;\n}\n"
     "for (i = 1, i < 7, i++) { v[i] = (v[i - 1] + v[i] * 2.0 + v[i + 1]) * 0.25; a[i]++; a[i] += a[i - 1]; }\n"
     "for (i = 0, i < 6, i++) { j = i * 2; n = n + a[j]; a[i] = (j = 1) + a[j]; }\n"
     "print(\"n=\", n, \" a=\", a[0], \",\", a[3], \",\", a[7], \" v=\", v[3], \"\\n\");\n",
     true, 0, true},
    {"calls of functions that declare locals, one of them failing on a middle pass",
     "prototype mix(int a, float b, int &r);\nprototype clash(int a, int &r);\nint i, s;\nfloat g;\n"
     "for (i = 0, i < 9, i++) {\n    mix(i, i * 0.5, s);\n    clash(i, s);\n}\nprint(\"s=\", s, \"\\n\");\n"
     "for (i = 0, i < 9, i++) { mix(i, 2.0, s); g = g + s * 0.5; mix(i - 4, g, s); }\n"
     "print(\"s=\", s, \" g=\", g, \"\\n\");\n"
     "function mix(int a, float b, int &r)\n{\n    int t, u;\n    float f;\n    string text;\n    t = a * 3 + u;\n"
     "    u = t % 7;\n    f = b * 0.25 + t;\n    if (t > 6) { int m; float n; m = t - u + m; n = f; r = r + m + n; }\n"
     "    else { int m; m = 100 / (a + 2); r = r + m; }\n    r = r % 10007 + f;\n}\n"
     "function clash(int a, int &r)\n{\n    int longerLocalName, _under;\n    int aLocalNameLongerThanAnEntryHolds;\n"
     "    longerLocalName = a + 5;\n    LONGERLOCALNAME = LongerLocalName * 2;\n    _under = 2;\n"
     "    aLocalNameLongerThanAnEntryHolds = ALOCALNAMELONGERTHANANENTRYHOLDS + a;\n"
     "    r = r + longerLocalName + _under + aLocalNameLongerThanAnEntryHolds;\n}\n",
     true},
    {"local declared in a loop body fails and is pointed at",
     "int i, s, g;\nfor (i = 0, i < 8, i++) {\n    int t;\n    t = 12 / (5 - i) + t;\n    g -> t;\n    s = s + g;\n}\n"
     "g = 1;\nprint(\"s=\", s, \" g=\", g, \"\\n\");\n",
     true},
    {"blocks that hold nothing yet declare their names at once: shadowing, many names, a failing pass",
     "int i, s;\nfor (i = 0, i < 7, i++) {\n    int t, u;\n    t = t + i;\n    u = u + t * 2;\n"
     "    if (i > 2) { float t, u; t = i * 0.5 + u; u = t + 1.5; s = s + u * 4; }\n"
     "    if (i & 1) { int a1, a2, a3, a4, a5, a6, a7, a8, a9; a9 = a9 + i; a1 = 30 / (6 - i); s = s + a9 + a1; }\n"
     "    s = s + t + u;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true},
    {"a function's blocks declare names at once beside parameters, or one by one beside a similar name",
     "prototype f(int t, int Counter_A, int &r);\nprototype g(int t, int &r);\nint i, s;\n"
     "for (i = 0, i < 7, i++) { f(i, i * 2, s); g(i, s); }\nprint(\"s=\", s, \"\\n\");\n"
     "function f(int t, int Counter_A, int &r)\n{\n    int k, m, counter_b;\n    k = k + t;\n"
     "    m = k % 3 + m + counter_a;\n    counter_b = COUNTER_A - 1;\n"
     "    if (k > 2) { int q, w; float h; q = k + m; w = q * 2 + w + counter_b; h = w * 0.5; r = r + h; }\n}\n"
     "function g(int t, int &r)\n{\n    float x, y;\n    x = t * 1.5 + y;\n    r = r + x;\n}\n",
     true},
    {"recursion: arguments computed by expressions, first-line locals, returns from blocks, a failure deep down",
     "prototype fib(int n, int &r);\nprototype walk(int n, int &r);\nprototype deep(int n);\nint i, r, s;\n"
     "for (i = 0, i < 6, i++) { fib(i + 3, r); s = s + r; walk(i * 2 - 1, r); s = s + r; }\n"
     "print(\"s=\", s, \"\\n\");\ndeep(s % 5 + 2);\nprint(\"not reached\\n\");\n"
     "function fib(int n, int &r)\n{\n    int a, b;\n"
     "    if (n < 2) { if (n == 0) { r = a + b; return; } r = 1 + a; return; }\n"
     "    fib(n - 1, a);\n    fib(n - 2, b);\n    r = a + b;\n}\n"
     "function walk(int n, int &r)\n{\n    int j;\n    float f;\n"
     "    if (n < 0) { int q; q = n * 3; r = q + j; return; }\n"
     "    for (j = 0, j < 9, j++) { f = f + j * 0.5; if (j == n) { r = f * 2; return; } }\n"
     "    while (1) { switch (n) { case (9) { r = 90; return; } } r = -1; return; }\n}\n"
     "function deep(int n)\n{\n    int k;\n    if (n < 1) { k = 10 / n; return; }\n    deep(n - 1);\n    k = n;\n}\n",
     false},
    {"a function's first line declares a string, its second an int",
     "prototype h(int v, int &r);\nint i, s;\nfor (i = 0, i < 4, i++) { h(i + 1, s); if (s > 9) { s = s - 3; } }\n"
     "h(5, s);\nh(s - 20, s);\nprint(\"s=\", s, \"\\n\");\n"
     "function h(int v, int &r)\n{\n    string t;\n    int w;\n    t.append(\"%d\", v);\n"
     "    w = w + v * 2 + t.length();\n    r = r + w;\n}\n",
     true},
    {"calls of a function with first-line float locals that fails on a middle pass",
     "prototype blend(float a, float b, float &out);\nint i, count;\nfloat x, acc;\n"
     "for (i = 0, i < 6, i++) {\n    blend(i * 0.5, 2.0 - i, x);\n    if (x > 1.0) { count++; }\n"
     "    acc = acc + x;\n}\nprint(\"count=\", count, \" acc=\", acc, \"\\n\");\n"
     "function blend(float a, float b, float &out)\n{\n    float t, u;\n    t = a * 0.5 + b + u;\n"
     "    u = t * t / (b + 1.0);\n    out = u - a * 0.125;\n}\n",
     true},
    {"lines of one call: recursion through a reference, a call's value in an expression, an element outside its "
     "array as an argument, a failure in the callee",
     "prototype tri(int n, int &r);\nprototype show(int v);\nprototype bad(int v);\nint i, r, s;\nint l[];\n"
     "l.fill(3, 4);\ntri(4, r);\ns = r + show(r);\n"
     "for (i = 0, i < 4, i++) { tri(i + 1, r); s = s + r; if (i == 2) { tri(l[i + 3], r); } }\n"
     "tri(l[7], s);\nif (show(s) == 0) { s = s + 1; }\nbad(s);\nprint(\"s=\", s, \" r=\", r, \"\\n\");\n"
     "function tri(int n, int &r)\n{\n    if (n < 1) { r = 0; return; }\n    tri(n - 1, r);\n    r = r + n;\n}\n"
     "function show(int v)\n{\n    print(\"show \", v, \"\\n\");\n}\n"
     "function bad(int v)\n{\n    int k;\n    k = v / (v - v);\n}\n",
     false},
    {"one operation on plain variables as arguments and conditions: recursion, floats, references, a variable of "
     "another type, a wrapping sum, a failure deep down",
     "prototype fib(int n, int &r);\nprototype mix(float x, int k, float &out);\nprototype pick(int flag, float level);\n"
     "prototype walk(int n, otherint &o);\nprototype bad(int n, int d);\nint i, r;\nfloat f;\notherint o;\no = 4;\n"
     "fib(9, r);\nfor (i = 0, i < 6, i++) { mix(i * 0.75, i - 2, f); }\npick(f > 1.5, f * 2.0);\nwalk(3, o);\n"
     "bad(6, 0);\nprint(\"r=\", r, \" f=\", f, \" o=\", o, \"\\n\");\n"
     "function fib(int n, int &r)\n{\n    int a, b;\n    if (n < 2) { r = n; return; }\n    fib(n - 1, a);\n"
     "    fib(n - 2, b);\n    r = a + b;\n}\n"
     "function mix(float x, int k, float &out)\n{\n    float t;\n    t = x * 0.5;\n    if (t > 0.5) { out = t + k; }\n"
     "    else { out = t - k; }\n    pick(k < 0, x + t);\n    pick(k, k + 2147483647);\n}\n"
     "function pick(int flag, float level)\n{\n    if (flag) { print(\"pick \", flag, \" \", level, \"\\n\"); }\n}\n"
     "function walk(int n, otherint &o)\n{\n    int k;\n    k = n;\n    while (k > 0) { o = o + k; k = k - 1; }\n"
     "    if (o > 8) { pick(o - 1, o * 1.5); }\n    for (k = 0, k < n, k++) { pick(k == 1, k + n); }\n}\n"
     "function bad(int n, int d)\n{\n    if (n == 0) { print(\"deep \", 10 / d, \"\\n\"); return; }\n"
     "    bad(n - 1, d + 0);\n}\n",
     true},
    {"returns from plain blocks, from a block with a local, from inside a loop, after a call, and a function's "
     "closing line",
     "prototype f(int n, int &r);\nint i, r;\n"
     "for (i = 0, i < 5, i++) { f(i, r); print(\"r=\", r, \"\\n\"); }\n"
     "{\n    {\n        if (r > 0) { print(\"top\\n\"); }\n    }\n}\n"
     "function f(int n, int &r)\n{\n    if (n == 0) { { r = 1; return; } }\n"
     "    if (n == 1) { int k;\n        k = 5;\n        { r = k; return; } }\n"
     "    if (n == 2) { while (n > 0) { n--; if (n == 0) { r = 7; return; } } }\n"
     "    if (n == 3) { f(n - 3, r); r = r + 30; return; }\n    r = n * 10;\n}\n",
     false},
    {"the same returns with the thread nearly as deep as blocks may nest",
     "prototype f(int n, int &r);\nint i, r;\n"
     "for (i = 0, i < 5, i++) { f(i, r); print(\"r=\", r, \"\\n\"); }\n"
     "{\n    {\n        if (r > 0) { print(\"top\\n\"); }\n    }\n}\n"
     "function f(int n, int &r)\n{\n    if (n == 0) { { r = 1; return; } }\n"
     "    if (n == 1) { int k;\n        k = 5;\n        { r = k; return; } }\n"
     "    if (n == 2) { while (n > 0) { n--; if (n == 0) { r = 7; return; } } }\n"
     "    if (n == 3) { f(n - 3, r); r = r + 30; return; }\n    r = n * 10;\n}\n",
     false, SCRIPT_MAX_BLOCK_DEPTH - 3},
    {"a key/value store written and read in the body and in its conditions, cleared inside the loop",
     "keyvalue kv;\nint i, s;\n"
     "for (i = 0, i < 20, i++) {\n    kv.set(i * 7 % 13, i);\n    if (kv.has(i % 9)) { s = s + kv.get(i % 9); }\n}\n"
     "for (i = 0, i < 12, i++) { kv.add(i % 3, 5); if (kv.size() > 14) { kv.clear(); } else { s = s + kv.getKeyAt(2); } }\n"
     "print(\"s=\", s, \" n=\", kv.size(), \" k=\", kv.getKeyAt(1), \"\\n\");\n",
     true, 0, true},
    {"dim array and string methods in the body, one failing on a middle pass in a block",
     "dimarray g;\nint x, s;\nstring t;\ng.init(4, 4);\n"
     "for (x = 0, x < 9, x++) {\n    g.setValue(x * 3, x % 4, x / 4);\n    s = s + g.getValue(x % 4, 1) + t.length();\n"
     "    t.append(\"%d\", x);\n    if (x == 5) { g.init(0 - x, 2); }\n}\n"
     "print(\"s=\", s, \" t=\", t, \"\\n\");\n",
     true, 0, true},
    {"a method that fails in an if's condition on a middle pass, the condition false",
     "dimarray g;\nint x, s;\n"
     "for (x = 0, x < 9, x++) {\n    if (g.init(3 - x, 2)) { s = s + 1; }\n    else { s = s + 10; }\n    s = s * 2;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"methods on a string array's elements, one element outside the array on a middle pass",
     "string w[];\nint i, s;\nw.fill(\"ab\", \"cde\", \"f\");\n"
     "for (i = 0, i < 7, i++) {\n    if (w[i % 4].length() > 1) { s = s + w[i % 3].at(0); }\n    s = s + 1;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true},
    {"methods on a store and a string passed by reference to a function the loop calls",
     "prototype note(keyvalue &m, string &t, int k);\nkeyvalue kv;\nstring text;\nint i;\n"
     "for (i = 0, i < 15, i++) { note(kv, text, i); }\n"
     "print(\"n=\", kv.size(), \" v=\", kv.get(1), \" t=\", text, \"\\n\");\n"
     "function note(keyvalue &m, string &t, int k)\n{\n    m.add(k % 4, k);\n"
     "    if (m.get(k % 4) > 20) { m.set(k % 4, 0); t.append(\"%d,\", k); }\n}\n",
     true},
    {"a switch that calls methods runs line by line",
     "string t;\nint i, s;\nt.create(\"abcdef\");\n"
     "for (i = 0, i < 6, i++) {\n    switch (t.at(i) % 3) {\n        case (0) { s = s + 1; }\n"
     "        case (1) { s = s + 10; }\n    }\n}\nprint(\"s=\", s, \"\\n\");\n",
     false},
    {"loop lines that call methods: a for over a string's length, a while over a store's size",
     "string t;\nkeyvalue kv;\nint i, s;\nt.create(\"abcdefgh\");\n"
     "for (i = 0, i < t.length(), i++) { s = s + t.at(i) % 7; t.append(\"%d\", i % 2); if (i > 20) { break; } }\n"
     "while (kv.size() < 9) { kv.set(s % 17, s); s = s * 3 % 1000 + 1; }\n"
     "print(\"s=\", s, \" t=\", t, \" n=\", kv.size(), \"\\n\");\n",
     true},
    {"a loop line whose method fails on a middle pass, the loop going on",
     "dimarray g;\nint x, s;\n"
     "for (x = 0, g.init(5 - x, 2) == 0, x++) {\n    s = s + x * 3;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true},
    {"a loop line whose method fails as the condition lets the loop go",
     "dimarray g;\nint x, s;\n"
     "while (g.init(2 - x, 1) == 0 && x < 3) {\n    x++;\n    s = s + x;\n}\nprint(\"s=\", s, \"\\n\");\n",
     true},
    // Loops inside a loop's body run inside its program: every slice ends at a loop line or a
    // pass's end, a line that stops leaves the markers of the loops and blocks it is in.
    {"program: loops inside the body, a sieve over an int array",
     "int composite[];\nint i, j, count;\ncomposite.size = 60;\nfor (i = 2, i < 60, i++) {\n"
     "    if (composite[i] == 0) {\n        count++;\n        for (j = i * i, j < 60, j += i) { composite[j] = 1; }\n"
     "    }\n}\nprint(\"count=\", count, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: an inner while left by a break, an insertion sort",
     "int a[];\nint i, j, key, x;\na.size = 12;\nx = 7;\n"
     "for (i = 0, i < 12, i++) { x = (x * 1103 + 12345) % 97; a[i] = x; }\n"
     "for (i = 1, i < 12, i++) {\n    key = a[i];\n    j = i - 1;\n    while (j >= 0) {\n"
     "        if (a[j] <= key) { break; }\n        a[j + 1] = a[j];\n        j--;\n    }\n    a[j + 1] = key;\n}\n"
     "print(a[0], \" \", a[5], \" \", a[11], \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: a zero divisor inside the inner loop's if on a middle pass of a middle pass",
     "int i, j, s;\nfor (i = 0, i < 5, i++) {\n    s = s + 1;\n    for (j = 0, j < 4, j++) {\n        s = s + 1;\n"
     "        if (j > 0) { s = s + 12 / (i * 4 + j - 10); }\n    }\n    s = s + 2;\n}\n"
     "print(\"s=\", s, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: an element outside its array inside the inner loop",
     "int i, j, s;\nint list[];\nlist.fill(4, 9, 2, 7, 5, 1);\nfor (i = 0, i < 5, i++) {\n    s = s * 2 % 1000;\n"
     "    for (j = i, j < i + 4, j++) { s = s + list[j]; list[j] = s % 10; }\n}\n"
     "print(\"s=\", s, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: break and continue of the inner and the outer loop",
     "int i, j, s;\nfor (i = 0, i < 12, i++) {\n    if (i % 4 == 3) { continue; }\n    for (j = 0, j < 6, j++) {\n"
     "        if (j == i) { continue; }\n        s = s + j;\n        if (s % 7 == 2) { break; }\n    }\n"
     "    s = s + 100;\n    if (s > 900) { break; }\n}\nprint(\"s=\", s, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: a zero divisor in an inner loop's step",
     "int i, j, s;\nfor (i = 0, i < 9, i++) {\n    for (j = i, j < 9, j = j + 8 / (7 - j)) { s = s + j; j++; }\n"
     "    s = s + 1;\n}\nprint(\"s=\", s, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: a zero divisor in an inner loop's initialisation",
     "int i, j, s;\nfor (i = 0, i < 8, i++) {\n    s = s + 1;\n    for (j = 12 / (5 - i), j < 20, j += 7) { s = s + j; }\n}\n"
     "print(\"s=\", s, \" i=\", i, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"program: three loops deep, a while (1) left by a break, a float loop",
     "int i, j, k, s;\nfloat x, y;\nfor (i = 0, i < 5, i++) {\n    j = 0;\n    while (1) {\n        j++;\n"
     "        if (j > i + 1) { break; }\n        for (k = 0, k < j, k++) { s = s + k * i + 1; }\n    }\n"
     "    for (x = 0.0, x < 2.0, x = x + 0.5) { y = y + x * i; }\n}\n"
     "print(\"s=\", s, \" j=\", j, \" k=\", k, \" y=\", y, \"\\n\");\n",
     true, 0, true},
    {"program: inner loops whose condition lets them go at once, an outer while",
     "int n, j, s;\nwhile (n < 30) {\n    n++;\n    for (j = n, j < 3, j++) { s = s + j; }\n"
     "    while (s < 0) { s++; }\n    s = s + n % 4;\n}\nprint(\"s=\", s, \" n=\", n, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"nested loops over a variable of another type",
     "int i, j, s;\notherint t;\nt = 3;\nfor (i = 0, i < 4, i++) {\n    for (j = 0, j < 3, j++) { s = s + t; }\n"
     "    t += 1;\n}\nprint(\"s=\", s, \" t=\", t, \"\\n\");\n",
     true},
    // Locals declared in blocks of the body take the program's cells too: a line that stops puts
    // the locals of the blocks it is in on the stack between their markers, and none of a block
    // that has closed.
    {"program: locals declared in an if's block, its else's and a case's block, stops inside them",
     "int i, s;\nfloat g;\nfor (i = 0, i < 9, i++) {\n    int k;\n    k = i % 4;\n    if (k > 1) {\n        int z, y;\n"
     "        z = k * 2 + y;\n        float h;\n        h = z * 0.5 + g;\n        s = s + z + 7 / (i - 6);\n        g = h;\n"
     "    }\n    else {\n        float w;\n        w = k * 1.5;\n        s = s + w + 9 / (i - 4);\n    }\n"
     "    switch (k) {\n        case (0) { int c; c = s % 5 + c; s = s + c + 4 / (i - 8); }\n"
     "        case (3) { s = s * 2; }\n    }\n    int m;\n    m = k * 7;\n    s = s + m;\n}\n"
     "print(\"s=\", s, \" g=\", g, \"\\n\");\n",
     true, 0, true},
    {"program: a local of a block in a block read below a later block's, inside a function",
     "prototype walk(int n, int &r);\nint t;\nwalk(10, t);\nprint(\"t=\", t, \"\\n\");\n"
     "function walk(int n, int &r)\n{\n    int i;\n    for (i = 0, i < n, i++) {\n        int a;\n        a = i * 3;\n"
     "        if (a % 2 == 0) {\n            int b;\n            b = a + n;\n            if (b > 8) {\n"
     "                int c, d;\n                c = b - a + d;\n                r = r + c + 30 / (6 - i);\n            }\n"
     "            r = r + b;\n        }\n        if (i == 9) { break; }\n        r = r + a;\n    }\n}\n",
     true, 0, true},
    {"a name declared in two blocks of the body runs line by line",
     "int i, s;\nfor (i = 0, i < 6, i++) {\n    if (i % 2) { int z; z = i * 3; s = s + z; }\n"
     "    else { int z; z = i + 1; s = s + z; }\n}\nprint(\"s=\", s, \"\\n\");\n",
     true},
    {"program: loops inside a loop of a function over its parameters and locals, stops inside them",
     "prototype grid(int n, int &r);\nint t;\ngrid(5, t);\nprint(\"t=\", t, \"\\n\");\ngrid(3, t);\n"
     "print(\"t=\", t, \"\\n\");\nfunction grid(int n, int &r)\n{\n    int i, j;\n    for (i = 0, i < n, i++) {\n"
     "        int row;\n        row = i * 10;\n        for (j = 0, j < n, j++) {\n            if (j == i) { continue; }\n"
     "            r = r + row + j;\n            if (i == 2) { r = r + 7 / (j - 3); }\n"
     "            if (r > 400) { break; }\n        }\n        if (i == 3) { r = r + 60 / (j - 5); }\n"
     "        float half;\n        half = r * 0.5;\n        r = r + half;\n    }\n}\n",
     true, 0, true},
    {"program: a local of the body read inside its inner loop, a zero divisor there",
     "int i, j, s;\nfor (i = 0, i < 6, i++) {\n    int k;\n    k = i * 2;\n"
     "    for (j = 0, j < k, j++) { s = s + k - j; if (s > 50) { s = s - 17 / (i - 5); } }\n}\n"
     "print(\"s=\", s, \" j=\", j, \"\\n\");\n",
     true, 0, true},
    {"an inner loop that declares a local runs on its own",
     "int i, j, s;\nfor (i = 0, i < 4, i++) {\n    for (j = 0, j < 3, j++) { int z; z = i + j; s = s + z; }\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"members of instances read and written in the body, compound assignments, a member divisor zero on early passes",
     "class pos\n{\n    int x;\n    float y;\n}\nclass body\n{\n    pos at;\n    int n;\n    float speed;\n}\n"
     "body a, c;\nint i, s;\na.speed = 0.5;\n"
     "for (i = 0, i < 12, i++) {\n    a.n += i % 4;\n    a.at.x = a.at.x + a.n * a.speed;\n"
     "    c.at.y = c.at.y * 0.5 + a.at.x;\n    s = s + i / c.n;\n"
     "    if (c.at.y > 4) { c.n++; c.at.y -= 3; a.speed *= 1.5; }\n    s = s + (c.n = a.n % 5) * 10 + a.at.x;\n}\n"
     "print(\"s=\", s, \" a=\", a.at.x, \",\", a.n, \",\", a.speed, \" c=\", c.at.y, \",\", c.n, \"\\n\");\n",
     true},
    {"members through reference parameters of a function the loop calls, instances swapped between calls",
     "class body\n{\n    int n;\n    float speed;\n}\nprototype move(body &b, int dx);\nbody p, q;\nint i;\n"
     "p.speed = 1.5;\nq.speed = 0.25;\n"
     "for (i = 0, i < 15, i++) {\n    if (i % 2) { move(p, i % 5); }\n    else { move(q, i); }\n"
     "    if (p.n > 20) { p.n = p.n - 20; q.speed++; }\n}\n"
     "print(\"p=\", p.n, \",\", p.speed, \" q=\", q.n, \",\", q.speed, \"\\n\");\n"
     "function move(body &b, int dx)\n{\n    b.n = b.n + dx * b.speed;\n    b.speed = b.speed + 1 / (b.n - 7);\n}\n",
     true},
    {"members of another type (a derived int) and of the other arithmetic read and written in the body",
     "class holder\n{\n    otherint v;\n    int w;\n    float f;\n}\nholder h;\nint i, s;\nfloat g;\n"
     "for (i = 0, i < 9, i++) {\n    h.v = h.v + i * 2;\n    h.w = h.f * 3 + h.v;\n    h.f = h.w / 4;\n"
     "    g = g + h.f + h.v;\n    h.v++;\n    s = s + (h.v > h.w);\n}\n"
     "print(\"s=\", s, \" v=\", h.v, \" w=\", h.w, \" f=\", h.f, \" g=\", g, \"\\n\");\n",
     true},    {"a nested instance and an element of an array of instances passed by reference, their members written",
     "class pos\n{\n    int x;\n    float y;\n}\nclass body\n{\n    pos at;\n    int n;\n}\n"
     "prototype nudge(pos &p, int k);\nbody a;\nbody list[];\nint i, s;\nlist.size = 2;\n"
     "for (i = 0, i < 10, i++) {\n    nudge(a.at, i);\n    nudge(list[i % 2].at, i + a.at.x);\n"
     "    s = s + a.at.x + list[1].at.x * (a.at.y > 3.0);\n}\n"
     "print(\"s=\", s, \" a=\", a.at.x, \",\", a.at.y, \" l=\", list[0].at.x, \",\", list[1].at.y, \"\\n\");\n"
     "function nudge(pos &p, int k)\n{\n    p.x = p.x + k % 3;\n    p.y = p.y * 0.5 + p.x;\n    p.x -= k / (p.x - 3);\n}\n",
     true},
    // Calls of functions of plain lines: recursion, returns from blocks, calls inside called functions.
    {"function bodies of plain lines: recursion with first-line locals, returns from one, two and three blocks, "
     "else branches, a float function, references three calls deep, a zero divisor at the bottom",
     "prototype fib(int n, int &r);\nprototype pick(int n, float x, float &out);\nprototype deep(int n, int &acc);\n"
     "int r, k;\nfloat f;\nfib(9, r);\npick(3, 1.5, f);\npick(1, f, f);\ndeep(5, k);\n"
     "print(\"r=\", r, \" f=\", f, \" k=\", k, \"\\n\");\n"
     "function fib(int n, int &r)\n{\n    int a, b;\n    if (n < 2) { r = n; return; }\n    else { a = 0; }\n"
     "    fib(n - 1, a);\n    if (n > 5) {\n        if (a > 10) { { fib(n - 2, b); r = a + b; return; } }\n    }\n"
     "    fib(n - 2, b);\n    r = a + b;\n}\n"
     "function pick(int n, float x, float &out)\n{\n    float t;\n    t = x * 0.5 + n;\n"
     "    if (t > 2.0) { out = t - 1.0; }\n    else { out = t + 0.25; }\n}\n"
     "function deep(int n, int &acc)\n{\n    int q;\n    q = n * 2;\n    if (n == 0) { acc = acc + 7 / n; return; }\n"
     "    deep(n - 1, acc);\n    acc = acc + q;\n}\n",
     false},
    {"function bodies of plain lines: a call's value in an expression and a condition, a declaration that is not "
     "the first line, a call inside a called function's block, a return from an else's block",
     "prototype twice(int v);\nprototype sum(int n, int &s);\nint s, t;\n"
     "sum(4, s);\nt = s + twice(s);\nif (twice(t) > 40) { t = t - 1; }\nprint(\"s=\", s, \" t=\", t, \"\\n\");\n"
     "function twice(int v)\n{\n    v = v * 2;\n    print(\"twice \", v, \"\\n\");\n}\n"
     "function sum(int n, int &s)\n{\n    s = s + n;\n    int m;\n    m = n - 1;\n"
     "    if (m > 0) { sum(m, s); }\n    else { return; }\n    s = s + 100;\n}\n",
     false},
    // Method calls as operands of typed expressions: the value cached for the line, the command
    // called straight with the receiver of the expression's register.
    {"methods as operands: added, assigned to elements, float results, a store cleared in the loop",
     "keyvalue kv;\nstring t;\nint a[];\nint i, s;\nfloat f;\na.size = 8;\nt.create(\"2.5\");\n"
     "for (i = 0, i < 14, i++) {\n    kv.add(i % 5, i);\n    a[i % 8] = kv.get(i % 5) * 2 + t.length();\n"
     "    f = f + t.getFloat() * 0.5 - kv.size();\n    s = s + a[(i + 3) % 8] - (kv.has(i % 7) * kv.get(i % 7));\n"
     "    if (kv.get(i % 5) > 20 || t.length() > 4) { kv.clear(); t.append(\"%d\", i % 3); }\n}\n"
     "print(\"s=\", s, \" f=\", f, \" a=\", a[1], \",\", a[6], \" n=\", kv.size(), \" t=\", t, \"\\n\");\n",
     true},
    {"a method's value as a nested divisor that is zero on a middle pass",
     "keyvalue kv;\nint i, s;\n"
     "for (i = 0, i < 9, i++) {\n    kv.set(i % 6, i);\n    s = s + 10 + (100 / (kv.size() - 4)) * 3;\n    s = s + 1;\n}\n"
     "print(\"s=\", s, \" n=\", kv.size(), \"\\n\");\n",
     true},
    {"a method failing inside an expression on a middle pass, another in a condition",
     "dimarray g;\nint x, s;\n"
     "for (x = 0, x < 9, x++) {\n    s = s + g.init(4 - x, 2) * 10 + g.getValue(1, 1);\n"
     "    if (g.init(9 - x, 2) + x > 20) { s = s + 1000; }\n    s = s + 1;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    // Lines that call value methods inside loop programs: each such line runs whole, a failed
    // call ends the run after its line, an if with its jump made.
    {"a method alone on its line in a body of expressions, its arguments new in every pass, failing on a middle pass",
     "dimarray g;\nkeyvalue kv;\nint i, s;\n"
     "for (i = 0, i < 11, i++) {\n    kv.set(i * 7 % 5, i);\n    s = s + g.init(6 - i, 2) + kv.get(i % 5);\n"
     "    s = s + kv.size();\n}\n"
     "print(\"s=\", s, \" n=\", kv.size(), \"\\n\");\n",
     true, 0, true},
    {"a method failing in an if's condition that is false, and in one that is true",
     "dimarray g;\nint x, s;\n"
     "for (x = 0, x < 10, x++) {\n    if (g.init(5 - x, 2) > 0) { s = s + 100; }\n    s = s + 1;\n"
     "    if (g.init(7 - x, 2) + x > 0) { s = s + 1000; } else { s = s - 1; }\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"methods beside the body's locals, in a block and in a switch's case, a divisor of zero before a call",
     "keyvalue kv;\nint i, s;\n"
     "for (i = 0, i < 12, i++) {\n    int k;\n    k = kv.get(i % 4) + 1;\n"
     "    if (kv.has(i % 3)) {\n        int m;\n        m = 12 / (i - 7) + kv.get(i % 3);\n        s = s + m;\n    }\n"
     "    switch (i % 3) {\n        case (0) { kv.add(i % 4, s % 7); }\n        case (1) { s = s + kv.size(); }\n"
     "    }\n    kv.set(i % 3, i * 2);\n}\n"
     "print(\"s=\", s, \" n=\", kv.size(), \" k0=\", kv.get(0), \"\\n\");\n",
     true, 0, true},
    {"methods failing inside a switch's case and in an if's condition inside a case, beside a local of the body",
     "dimarray g;\nint i, s;\n"
     "for (i = 0, i < 10, i++) {\n    int k;\n    k = i % 3;\n    switch (i % 3) {\n"
     "        case (0) { s = s + g.init(6 - i, 2); }\n        case (1) { if (g.init(8 - i, 1) > 0) { s = s + 10; } }\n"
     "    }\n    s = s + k;\n}\n"
     "print(\"s=\", s, \"\\n\");\n",
     true, 0, true},
    {"a method whose argument is a local of the body (found by its distance from the stack's top): no program",
     "keyvalue kv;\nint i, s;\n"
     "for (i = 0, i < 12, i++) {\n    int k;\n    k = kv.get(i % 4) + 1;\n    if (kv.has(i % 3)) { s = s + k; }\n"
     "    kv.set(i % 3, k * 2);\n}\n"
     "print(\"s=\", s, \" n=\", kv.size(), \" k0=\", kv.get(0), \"\\n\");\n",
     true},
    {"a method in a loop inside the body, and one whose argument divides by zero",
     "keyvalue kv;\nint i, j, s;\n"
     "for (i = 0, i < 6, i++) {\n    for (j = 0, j < 3, j++) { kv.add(j, i); }\n"
     "    s = s + kv.get(j + 10 / (i - 4));\n}\n"
     "print(\"s=\", s, \" n=\", kv.size(), \"\\n\");\n",
     true, 0, true},
    {"methods of reference parameters and of a function's local in expressions, an argument that calls a method",
     "prototype tally(keyvalue &m, string &t, int k, int &r);\nkeyvalue kv;\nstring text;\nint i, r;\n"
     "text.create(\"abc\");\nfor (i = 0, i < 12, i++) { tally(kv, text, i, r); }\n"
     "print(\"r=\", r, \" n=\", kv.size(), \" t=\", text, \"\\n\");\n"
     "function tally(keyvalue &m, string &t, int k, int &r)\n{\n    string w;\n    w.create(\"%d\", k * 7);\n"
     "    m.set(k % 5, m.get(k % 5) + w.length());\n    r = r + m.get(k % 5) * 2 - t.length() + w.at(0) % 7;\n"
     "    if (m.has(k % 3) && w.length() > 1) { t.append(\"%d\", k % 2); }\n}\n",
     true},
    // Blocks of top-level variables beside a call, whose markers a pass leaves off the stack.
    {"blocks of top-level variables beside a call: ifs, elses, a block standing alone, a zero divisor two blocks deep",
     "prototype step(int k, int &acc);\nint i, s, t, z;\n"
     "for (i = 0, i < 9, i++) {\n    step(i, s);\n    if (s > 4) {\n        t = t + s;\n"
     "        if (i % 3 == 0) { t = t * 2; }\n        else { t = t - 1; z = t / (i - 5); }\n"
     "    } else {\n        t++;\n    }\n    {\n        s = s % 50;\n    }\n}\n"
     "print(\"s=\", s, \" t=\", t, \" z=\", z, \"\\n\");\n"
     "function step(int k, int &acc)\n{\n    acc = acc + k * 3;\n}\n",
     true},
    {"blocks of top-level variables beside a call and blocks of locals, in a function, a zero divisor in a block of locals",
     "prototype run(int n);\nprototype add(int k, int &acc);\nint g, h;\nrun(7);\n"
     "print(\"g=\", g, \" h=\", h, \"\\n\");\n"
     "function run(int n)\n{\n    int i, m;\n    for (i = 0, i < n, i++) {\n        add(i, g);\n"
     "        if (g > 3) { h = h + g; if (h > 20) { h = h - 9; } }\n"
     "        if (i > 2) { m = m + h; g = g - m / (6 - i); }\n    }\n    h = h + m;\n}\n"
     "function add(int k, int &acc)\n{\n    acc = acc + k;\n}\n",
     true},
    {"a call's frame staying beside blocks of top-level variables: expression arguments into int and float "
     "parameters of the other arithmetic, first-line locals, a zero divisor in the function on a middle pass",
     "prototype mix(int a, float b, float c, int d, int &r, float &w);\nint i, s;\nfloat f, q;\nq = 0.5;\n"
     "for (i = 0, i < 10, i++) {\n    mix(i * 3 + s, i * q - 1, i + 2, q * 7, s, f);\n"
     "    if (s > 20) { s = s - 17; if (f > 2.0) { f = f * 0.5; } }\n    else { q = q + 0.25; }\n}\n"
     "print(\"s=\", s, \" f=\", f, \" q=\", q, \"\\n\");\n"
     "function mix(int a, float b, float c, int d, int &r, float &w)\n{\n    int t;\n    float u;\n"
     "    t = a % 5 + d;\n    u = b * 2 + t - c;\n    r = r + t;\n    w = w + u / (i - 7);\n}\n",
     true},
    // Calls with script-class objects and strings by reference, divisions and remainders of plain
    // variables as arguments and conditions.
    {"an object and a string by reference with a remainder and a division as arguments, a divisor of -1 and of 0 "
     "on middle passes, divisions and remainders of locals as a function's conditions",
     "class body\n{\n    int x;\n    int y;\n    float speed;\n}\n"
     "prototype move(body &b, int dx, string &t);\nprototype count(int n, int d, int &w);\n"
     "body p;\nstring s;\nint i, w, d;\np.speed = 1.5;\ns = \"ab\";\nw = 30;\n"
     "for (i = 0, i < 10, i++) {\n    d = i - 6;\n    move(p, i % 5, s);\n    move(p, w / d, s);\n}\n"
     "for (i = 0, i < 5, i++) { count(i + 9, i - 2, w); }\n"
     "print(\"x=\", p.x, \" y=\", p.y, \" w=\", w, \"\\n\");\n"
     "function move(body &b, int dx, string &t)\n{\n    b.x = b.x + dx * b.speed;\n    b.y = b.y + dx % 3 + t.length();\n}\n"
     "function count(int n, int d, int &w)\n{\n    int k;\n    while (n % 7) { n++; k++; }\n"
     "    if (n / d) { w = w + k; }\n    else { w = w - 1; }\n}\n",
     true},
    {"one call a pass into a frame that stays: an object and a string by reference, a division and a float division "
     "of globals whose divisor is -1 and then 0 on middle passes, an if's block of globals",
     "class body\n{\n    int x;\n    int y;\n    float speed;\n}\n"
     "prototype move(body &b, int dx, string &t, float h);\n"
     "body p;\nstring s;\nint i, w, d;\nfloat g;\np.speed = 1.5;\ns = \"abc\";\nw = 30;\ng = 2.0;\n"
     "for (i = 0, i < 12, i++) {\n    d = i - 7;\n    move(p, w / d, s, g / d);\n"
     "    if (p.x > 10) { p.x = p.x - 10; p.y++; }\n}\n"
     "print(\"x=\", p.x, \" y=\", p.y, \" s=\", s, \"\\n\");\n"
     "function move(body &b, int dx, string &t, float h)\n{\n    b.x = b.x + dx * b.speed + h + t.length();\n}\n",
     true},
    // Calls of plain functions run their whole call tree as the bodies' programs over light frames;
    // wherever they stop (a slice's last line, an error, the nesting limit) the stack is made as the
    // lines one by one leave it.
    {"function bodies as programs: recursion through references with locals, returns from one, two and three "
     "blocks, else branches, a float function with locals, references five calls deep, compound assignments, "
     "increments and decrements",
     "prototype fib(int n, int &r);\nprototype scale(float x, int k, float &out);\n"
     "prototype deep(int n, int &acc, float &f);\nint r, k;\nfloat f, g, h;\n"
     "fib(12, r);\nscale(2.5, 3, f);\nscale(0.5, 0, h);\ndeep(5, k, g);\n"
     "print(\"r=\", r, \" f=\", f, \" h=\", h, \" k=\", k, \" g=\", g, \"\\n\");\n"
     "function fib(int n, int &r)\n{\n    int a, b;\n    if (n < 2) { r = n; return; }\n"
     "    fib(n - 1, a);\n    fib(n - 2, b);\n    r = a + b;\n}\n"
     "function scale(float x, int k, float &out)\n{\n    float t;\n    t = x * 0.5 + k;\n"
     "    if (t > 2.0) {\n        out = t * t - x;\n    } else {\n        out = t;\n    }\n"
     "    {\n        if (k > 1) {\n            if (x > 1.0) { out = out + 1.0; return; }\n        }\n    }\n"
     "    out = 0.25;\n}\n"
     "function deep(int n, int &acc, float &f)\n{\n    int m;\n    m = n * 3 % 7;\n    acc = acc + m;\n"
     "    f = f + n * 0.5;\n    if (n > 0) { deep(n - 1, acc, f); }\n    else { acc *= 2; }\n    acc -= 1;\n"
     "    m++;\n    acc = acc + m;\n    f--;\n}\n",
     false, 0, false, true},
    {"function bodies as programs: a zero divisor four calls deep",
     "prototype down(int n, int d, int &r);\nint r;\ndown(6, 0, r);\nprint(\"r=\", r, \"\\n\");\n"
     "function down(int n, int d, int &r)\n{\n    int t;\n    t = n * 10 / (d - n + 3);\n    r = r + t;\n"
     "    if (n > 0) { down(n - 1, d, r); }\n    r = r + 1;\n}\n",
     false, 0, false, true},
    {"function bodies as programs: a zero divisor in an argument three calls deep, and a remainder by zero",
     "prototype down(int n, int &r);\nprototype rest(int n, int &r);\nint r, s;\ndown(5, r);\nrest(4, s);\n"
     "print(\"r=\", r, \" s=\", s, \"\\n\");\n"
     "function down(int n, int &r)\n{\n    r = r + n;\n    if (n > 0) { down(n - 1 + 12 / (n - 3) * 0, r); }\n}\n"
     "function rest(int n, int &r)\n{\n    if (n > 0) { rest(n - 1, r); }\n    r = r + 50 % (n - 2);\n}\n",
     false, 0, false, true},
    {"function bodies as programs: a float divided by zero two calls deep",
     "prototype half(float x, int n, float &out);\nfloat q;\nhalf(3.0, 2, q);\nprint(\"q=\", q, \"\\n\");\n"
     "function half(float x, int n, float &out)\n{\n    out = out + x * 2.0;\n"
     "    if (n > 0) { half(x * 0.5, n - 1, out); }\n    out = out / n;\n}\n",
     false, 0, false, true},
    {"function bodies as programs: top-level variables read and written, one passed by reference from inside, "
     "arguments of the other type, declarations after a call and in blocks, a caller that is not plain",
     "prototype acc(int n, float w, int &total);\nprototype twice(float x, int &out);\nprototype show(int n);\n"
     "prototype viaShow(int n, int &r);\nint total, calls, r;\nfloat weight;\nweight = 1.5;\n"
     "acc(5, 2, total);\nviaShow(3, r);\nshow(total);\n"
     "print(\"total=\", total, \" calls=\", calls, \" weight=\", weight, \" r=\", r, \"\\n\");\n"
     "function acc(int n, float w, int &total)\n{\n    calls = calls + 1;\n    if (n > 0) {\n        int part;\n"
     "        twice(n * w, part);\n        total = total + part;\n        acc(n - 1, w + weight, total);\n"
     "        float z;\n        z = part * 0.25;\n        weight = weight + z;\n"
     "        if (n == 3) { twice(1.5, calls); }\n    }\n}\n"
     "function twice(float x, int &out)\n{\n    out = x * 2;\n    out += calls;\n}\n"
     "function show(int n)\n{\n    string s;\n    s.create(\"%d\", n);\n    print(\"show \", s, \"\\n\");\n"
     "    twice(n, calls);\n}\n"
     "function viaShow(int n, int &r)\n{\n    r = r + n;\n    if (n > 0) { viaShow(n - 1, r); }\n    show(r);\n}\n",
     false, 0, false, true},
    {"function bodies as programs: recursion up to the nesting limit at a call line",
     "prototype down(int n, int &r);\nint r;\ndown(50, r);\nprint(\"r=\", r, \"\\n\");\n"
     "function down(int n, int &r)\n{\n    r = r + n;\n    if (n > 0) {\n        down(n - 1, r);\n    }\n}\n",
     false, SCRIPT_MAX_BLOCK_DEPTH - 40, false, true},
    {"function bodies as programs: recursion up to the nesting limit at a block's opening line",
     "prototype down(int n, int &r);\nint r;\ndown(50, r);\nprint(\"r=\", r, \"\\n\");\n"
     "function down(int n, int &r)\n{\n    r = r + n;\n    if (n > 0) {\n        down(n - 1, r);\n    }\n}\n",
     false, SCRIPT_MAX_BLOCK_DEPTH - 41, false, true},
};

// Crash-log entries of the error dialog are not written while testing.
bool ignoreCrashLog(const char*)
{
    return true;
}

// Runs the program frame by frame with slices of at most sliceLines lines and no clock; the
// printed text, the dialogs shown, the outcome, the saved state after every frame.
Trace runLoopProgram(const LoopCase& loopCase, int32_t sliceLines)
{
    Trace trace;
    // Time is moved on by the 16 ms given before each frame; the slices here end by the line
    // limit.
    test::FakeClock clock;
    // Keeps the message boxes that the script raises while this object lives. Their texts are read
    // back through shown() below and become part of the report, so an error dialog that appears in
    // one way and not in the other is a difference.
    platform::ScopedQueuedMessageBox box;
    // Installed before the script exists and taken out again after the last frame. Many rows of
    // the table fail on purpose, so without it a test run would produce entries for errors that
    // are expected.
    CScriptThread::setCrashLogWriter(ignoreCrashLog);
    CScriptThread::setSliceLines(sliceLines);
    CScript script;
    // Has to come before the compile, since some rows declare variables of this class. The classes
    // belong to the script, and each run makes a new one, so the class is registered in each run.
    script.classes.addClass("otherint", nullptr, otherIntFactory, 0);
    testing::internal::CaptureStdout();
    script.setDirectCode(loopCase.code);
    // A script that does not compile would fail alike both ways, and its traces would match. The
    // fixed words put into the report here make that case visible; the callers search for them
    // after their runs.
    if (!script.compile() || !script.start(nullptr)) {
        trace.report += "cannot run\n";
    } else {
        // Possible after start, when the main thread exists, and needed before the first frame
        // opens a block. Just the number is raised: no blocks or frames stand on the stack behind
        // it, so the limit is reached without first building a deep stack.
        script.threads.at(0)->blockDepth = loopCase.blockDepth;
        // Bounds the runs that go on without an error. With slices of 1 line, 1000 frames cover at
        // most 1000 lines of the main thread, so a longer case is cut off there; both ways are cut
        // at the same frame and stay comparable.
        for (int32_t frame = 0; frame < 1000; ++frame) {
            test::FakeClock::advanceMs(kFrameMs);
            const int32_t result = script.process(kFrameMs);
            // Taken in each frame before the result is looked at, so the state that an error left
            // behind is in the trace as well. With slices of 1 line this compares the stack line
            // by line, and with longer ones at the points where a whole pass had to be cut.
            trace.states.push_back(scriptTestSavedState(script));
            if (result != 0) {
                // The frame goes into the report, counted from 1. An error that comes one slice
                // early or late is therefore noticed even if the printed text and the error text
                // are the same.
                trace.report += "result " + std::to_string(result) + " after frame " + std::to_string(frame + 1) + "\n";
                break;
            }
        }
    }
    // Both settings belong to the class and would reach the next run. A line limit left behind
    // would also bind the tests that let the real clock end their slices.
    CScriptThread::setSliceLines(0);
    CScriptThread::setCrashLogWriter(nullptr);
    fflush(stdout);
    std::string dialogs;
    // The dialogs are listed in the order they were shown, after the printed text. How they fell
    // between the prints is therefore not compared; their number, order and wording are.
    for (const platform::MessageBoxRequest& shown : box.box.shown())
        dialogs += "dialog: " + shown.text + "\n";
    // The pieces get their final order here: printed text, dialogs, outcome, error text. The
    // switch test compares the beginning of the report with the expected print, so the printed
    // text has to stay in front.
    trace.report = testing::internal::GetCapturedStdout() + dialogs + trace.report + script.getError();
    return trace;
}

// Runs each row of kLoopCases at nine slice lengths both ways, at two of them in a third way as
// well, and then holds the row's flags against what was counted. The flags are gathered over all
// lengths, because a slice of 1 or 2 lines may leave no room for a whole pass; one length that
// shows it is enough.
TEST(ScriptLineLoop, LoopsRunWholePassesAsStepByStep)
{
    for (const LoopCase& loopCase : kLoopCases) {
        bool ranWhole = false;
        bool ranProgram = false;
        bool ranBody = false;
        bool ranStraight = false;
        // The lengths from 1 to 7 move the end of the slice through the lines of the short bodies,
        // so that it falls before, inside and after blocks, calls and loop lines. 50 lines hold
        // several passes of most bodies, and 1000000 is far more than a loop in the table needs.
        for (int32_t sliceLines : {1, 2, 3, 4, 5, 6, 7, 50, 1000000}) {
            SCOPED_TRACE(std::string(loopCase.name) + " in slices of " + std::to_string(sliceLines) + " lines");
            // The lambda below runs twice and assigns these four instead of adding to them. After
            // runBothWays they hold the numbers of the second run, the one that took the fast
            // ways; those of the first run are overwritten.
            uint64_t passes = 0;
            uint64_t programPasses = 0;
            uint64_t bodyTrees = 0;
            uint64_t straightCalls = 0;
            // A second reading besides the one inside runBothWays: the third run further down is
            // made outside that function and has to begin with the same thread id.
            const uint32_t ids = CScriptThread::idCounter();
            const auto [stepped, looped] = runBothWays([&]() {
                // These counters too run on from test to test, so each is read before the run and
                // subtracted after it. A way added to the engine with a counter of its own would
                // be measured here in the same manner.
                const uint64_t before = CScriptThread::loopKernelPasses();
                const uint64_t programBefore = CScriptThread::loopProgramPasses();
                const uint64_t treesBefore = CScriptBodyPrograms::treesRun();
                const uint64_t straightBefore = CScriptBodyPrograms::straightCallsRun();
                Trace trace = runLoopProgram(loopCase, sliceLines);
                straightCalls = CScriptBodyPrograms::straightCallsRun() - straightBefore;
                passes = CScriptThread::loopKernelPasses() - before;
                programPasses = CScriptThread::loopProgramPasses() - programBefore;
                bodyTrees = CScriptBodyPrograms::treesRun() - treesBefore;
                return trace;
            });
            ranWhole = ranWhole || passes > 0;
            ranBody = ranBody || bodyTrees > 0;
            ranProgram = ranProgram || programPasses > 0;
            ranStraight = ranStraight || straightCalls > 0;
            // Guards the table itself: a row whose script has a mistake in it would fail to
            // compile both ways and pass the comparison below. Rows that fail while running are
            // not caught by this, as they should not be; their errors are part of what is
            // compared.
            EXPECT_EQ(stepped.report.find("cannot run"), std::string::npos) << stepped.report;
            expectSameTrace(stepped, looped);
            // The third run is made at two lengths, 3 lines with many slice ends and 1000000 with
            // few or none. The other lengths go on to the next round here, after their comparison
            // has been made.
            if (sliceLines != 3 && sliceLines != 1000000)
                continue;
            // Without typed forms (no loop program either) the general form gives the same.
            SCOPED_TRACE("general form");
            // The two runs above have moved the counter on, so it is put back once more. Otherwise
            // the states of the third run could hold other thread ids than the looped trace they
            // are compared with.
            CScriptThread::restoreIdCounter(ids);
            // Off before the script is compiled inside runLoopProgram, and on again before
            // anything is compared. The next length and the next rows need the typed forms:
            // without them no loop program is made, and a later row marked asProgram would fail.
            CScriptExpressionProgram::setTypedForms(false);
            const uint64_t linesBefore = CScriptThread::executedLines();
            Trace general = runLoopProgram(loopCase, sliceLines);
            // Written by hand in the form that runBothWays uses, since this run does not pass
            // through it. Another wording, or no such line at all, would make the reports unequal
            // although the scripts behaved alike.
            general.report += "lines executed: " + std::to_string(CScriptThread::executedLines() - linesBefore) + "\n";
            CScriptExpressionProgram::setTypedForms(true);
            // The general run takes the place of the stepped one. The looped trace has already
            // been compared with the steps, so a difference here points to the general form of the
            // expressions.
            expectSameTrace(general, looped);
        }
        EXPECT_EQ(ranWhole, loopCase.runsWhole) << loopCase.name;
        EXPECT_EQ(ranProgram, loopCase.asProgram) << loopCase.name;
        if (loopCase.asBody) {
            EXPECT_TRUE(ranBody) << loopCase.name;
        }
        if (loopCase.asStraight) {
            EXPECT_TRUE(ranStraight) << loopCase.name;
        }
    }
}

// Loops holding loops made up from a fixed seed: inner for and while loops (some holding a third
// loop), breaks and continues of both, elements read by an index that runs past the array, zero
// divisors at varying passes, locals of the body and of its blocks, at the top level and inside a
// function. Each runs as the lines one by one run it at several slice lengths.
TEST(ScriptLineLoop, GeneratedNestedLoopsRunAsStepByStep)
{
    // The fixed start gives the same scripts each time the same build runs the test, so a failure
    // can be repeated. The scripts hang on the sequence of the draws: one pick added, removed or
    // moved changes all the scripts after it.
    uint32_t seed = 987654u;
    const auto pick = [&seed](int32_t n) {
        // The seed is unsigned, so the product wraps around at 2 to the power of 32, as the
        // generator needs; in a signed type the overflow would be undefined. From 987654 the first
        // draw makes 344764615.
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half of the seed, because the low bits of such a generator repeat after
        // short periods, and reduces it to 0 to n - 1. 344764615 >> 16 is 5260, so the first
        // pick(3) gives 5260 % 3 = 1. n has to be above 0.
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
    };
    const auto number = [&pick](int32_t n) { return std::to_string(pick(n)); };
    // Summed over all scripts and lengths, since one made-up script need not contain a loop that
    // runs as a program.
    uint64_t programPasses = 0;
    for (int32_t made = 0; made < 80; ++made) {
        // This and the next pick are drawn first and kept, because later pieces depend on them.
        // The first script draws 1 here, which is not 0, so it stands at the top level. x exists
        // in the body if locals is set, and the lines that read x are added under the same test.
        const bool inFunction = pick(3) == 0;
        const bool locals = pick(2) == 0;
        // 2 + pick(6) gives 2 to 7 passes of the outer loop. With 2 passes i stays below 2 and the
        // continue at i == 2 further down is not reached; with 3 or more it is, so the same line
        // gives both kinds of script.
        std::string body = "for (i = 0, i < " + std::to_string(2 + pick(6)) + ", i++) {\n";
        if (locals)
            body += "    int x;\n    x = i * 3 + s % 5;\n";
        body += "    s = s + i;\n";
        if (pick(2))
            body += "    if (s % 3 == 0) { s = s + 1; }\n";
        // y is made from x, so the line needs locals too. It puts a local into a block inside the
        // body: where a slice ends within the block, y has to be on the stack, and where the block
        // has closed, it has to be gone.
        if (locals && pick(2))
            body += "    if (x > 4) { int y; y = x - 2; s = s + y; }\n";
        // A limit of 1 to 9 meets an array of 8 elements. The for loop reaches j = 8, one past the
        // last element, at a limit of 9. The while loop raises j before the rest of its body uses
        // it and gets there at a limit of 8 already.
        const std::string limit = std::to_string(1 + pick(9));
        // The while form raises j at the top of its body. A continue drawn further down can then
        // not skip the count, which would leave the loop running without end. The for form has its
        // step in the loop line and needs no such order. Since j starts at 0, 1 or 2, a small
        // limit can also give a loop without a single pass.
        if (pick(3) == 0)
            body += "    j = " + number(3) + ";\n    while (j < " + limit + ") {\n        j++;\n";
        else
            body += "    for (j = " + number(3) + ", j < " + limit + ", j++) {\n";
        // The number is 0 to 5 and need not be met, as j may start above it or end below it. Some
        // loops therefore leave by the break and others by their condition, and the value j has
        // afterwards tells which.
        if (pick(3) == 0)
            body += "        if (j == " + number(6) + ") { break; }\n";
        // Drawn apart from the break, so a loop may have both, one or neither. If both draw the
        // same number, the break stands first and the continue is not reached at that j.
        if (pick(3) == 0)
            body += "        if (j == " + number(6) + ") { continue; }\n";
        // Stands after the break and the continue, so these decide which elements are read. An
        // index past the end has to lead to the same report and the same state both ways.
        if (pick(2))
            body += "        s = s + a[j];\n";
        // The divisor is zero when j equals the drawn number, 0 to 11. A small number is met in an
        // early pass of the inner loop, and can be met again in the next outer pass; a number
        // beyond the limit gives a loop without this error.
        if (pick(2))
            body += "        s = s + 60 / (j - " + number(12) + ");\n";
        if (locals && pick(2))
            body += "        s = s + x;\n";
        // A third level whose passes grow with the second: four at j = 4 and none at j = 0. It
        // writes t, which the loop around it writes too, so a pass too many or too few at either
        // level shows in the same sum.
        if (pick(3) == 0)
            body += "        for (k = 0, k < j, k++) { t = t + k; }\n";
        // Closes the inner loop. Both forms above leave exactly one brace open, and the pieces
        // between close what they open, so this one brace fits either form.
        body += "        t = t + j;\n    }\n";
        if (pick(2))
            body += "    s = s + j * 2;\n";
        if (pick(3) == 0)
            body += "    if (s > " + std::to_string(20 + pick(80)) + ") { break; }\n";
        // Skips t = t - 1 in the pass with i = 2. A line run or left out wrongly after a continue
        // therefore changes the printed t and the saved states.
        if (pick(4) == 0)
            body += "    if (i == 2) { continue; }\n    t = t - 1;\n";
        body += "}\n";
        std::string code;
        if (inFunction) {
            // Inside the function a, i, j, k and s are locals while t remains a global: the body
            // writes it by name, and the caller also hands it in as r. The last line thus reads t
            // and writes it through the reference. The argument 3 for n is not used by the made
            // body.
            code = "prototype f(int n, int &r);\nint t;\nf(3, t);\nprint(\"t=\", t, \"\\n\");\n"
                   "function f(int n, int &r)\n{\n    int a[];\n    int i, j, k, s;\n    a.fill(3, 1, 4, 1, 5, 9, 2, 6);\n" +
                   body + "    r = s + t;\n}\n";
        } else {
            // At the top level the same body works on globals. i and j are printed too, so the
            // values that the loops leave behind, by a break or by their condition, can be read in
            // the report.
            code = "int a[];\nint i, j, k, s, t;\na.fill(3, 1, 4, 1, 5, 9, 2, 6);\n" + body +
                   "print(\"s=\", s, \" t=\", t, \" i=\", i, \" j=\", j, \"\\n\");\n";
        }
        // Points into code, which lives for the same round and is not changed after this line.
        // runLoopProgram reads the code and the depth; the flag true is not checked in this test.
        const LoopCase loopCase{"generated", code.c_str(), true};
        for (int32_t sliceLines : {1, 2, 3, 5, 7, 50, 1000000}) {
            // The whole script goes into the message, since a made-up script has no name by which
            // it could be looked up.
            SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines:\n" + code);
            const uint64_t before = CScriptThread::loopProgramPasses();
            const auto [stepped, looped] = runBothWays([&]() { return runLoopProgram(loopCase, sliceLines); });
            programPasses += CScriptThread::loopProgramPasses() - before;
            EXPECT_EQ(stepped.report.find("cannot run"), std::string::npos) << stepped.report;
            expectSameTrace(stepped, looped);
            // A failed comparison leaves the helper but not this test. Returning here ends it at
            // the first script that differs, with that script's text in the message, instead of
            // adding the failures of the following ones.
            if (HasFailure())
                return;
        }
    }
    // Without this a change that keeps nested loops from running as programs would go unnoticed:
    // the comparisons would still hold, but over other ways of running the lines. One pass in all
    // the scripts together is enough.
    EXPECT_GT(programPasses, 0u);
}

// Runs a compiled script to its end in slices as long as a slice can be, without clock: what it
// printed, and its result.
std::pair<std::string, int32_t> runInOneSlice(CScript& script)
{
    // The expected counts of the callers, such as one new frame in 20000 calls, hold while the
    // program fits into a single slice. A program with more lines than the maximum would need its
    // numbers worked out anew.
    CScriptThread::setSliceLines(CScriptThread::MAX_LINES_PER_SLICE);
    testing::internal::CaptureStdout();
    // run takes the script to its end by itself, unlike process, which the comparing tests call
    // frame by frame. No state can be looked at in between, so callers check the print, the result
    // and the counters.
    const int32_t result = script.run(nullptr);
    fflush(stdout);
    CScriptThread::setSliceLines(0);
    return {testing::internal::GetCapturedStdout(), result};
}

// The calls benchmark's loop: in one slice without clock every pass runs whole, its call and the
// function's lines with it.
TEST(ScriptLineLoop, CallingLoopRunsWholePasses)
{
    const char* program =
        "prototype add(int a, int b, int &r);\nint i, s;\ns = 0;\nfor (i = 0, i < 20000, i++) { add(i, 3, s); }\n"
        "print(s, \"\\n\");\nfunction add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n";
    CScript script;
    script.setDirectCode(program);
    ASSERT_TRUE(script.compile()) << script.getError();
    const uint64_t before = CScriptThread::loopKernelPasses();
    const uint64_t linesBefore = CScriptThread::executedLines();
    const uint64_t stayingBefore = CScriptThread::callsInStayingFrames();
    const auto [printed, result] = runInOneSlice(script);
    // i % 3 adds 0, 1 and 2 in turn: 6666 full rounds give 19998, and the last two passes, i =
    // 19998 and i = 19999, add 0 and 1. The blank before the line break is written by print after
    // a number; the other expected texts have it as well.
    EXPECT_EQ(printed, "19999 \n");
    EXPECT_EQ(result, 0) << script.getError();
    // All 20000 passes have to be counted, so even the first one, which makes the frame, may not
    // fall back to single lines.
    EXPECT_EQ(CScriptThread::loopKernelPasses() - before, 20000u);
    // Six lines a pass (the loop line, the body's open, the call, the function's line and its
    // close, the body's close) as the lines one by one count them, and seven around the loop.
    EXPECT_EQ(CScriptThread::executedLines() - linesBefore, 20000u * 6u + 7u);
    // The first call pushes the function's frame; every later one is made into the frame the
    // call before left on the stack.
    EXPECT_EQ(CScriptThread::callsInStayingFrames() - stayingBefore, 19999u);
}

// A function that calls itself without end runs until the stack takes no more frames: the run
// ends with the engine's runtime error at the call line, as the lines one by one end it, and the
// thread is left with the frames it made.
TEST(ScriptLineLoop, EndlessRecursionEndsWithTheStackError)
{
    // n starts at 0 and goes up, so n > 0 - 1 holds in each call reached and the recursion has no
    // end of its own. Each frame hands its local a to the next one as r, so the frames are also
    // tied to each other by references, which the saved state has to carry.
    const char* program =
        "prototype down(int n, int &r);\nint r;\ndown(0, r);\nprint(\"r=\", r, \"\\n\");\n"
        "function down(int n, int &r)\n{\n    int a, b;\n    r = n;\n    if (n > 0 - 1) { down(n + 1, a); }\n}\n";
    // 0 sets no line limit and 100000 sets one. The recursion has to come to the same end either
    // way, also when slice ends fall inside it.
    for (int32_t sliceLines : {0, 100000}) {
        SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines");
        const auto [stepped, looped] = runBothWays([&]() {
            Trace trace;
            test::FakeClock clock;
            platform::ScopedQueuedMessageBox box;
            CScriptThread::setCrashLogWriter(ignoreCrashLog);
            CScriptThread::setSliceLines(sliceLines);
            CScript script;
            script.setDirectCode(program);
            testing::internal::CaptureStdout();
            if (!script.compile() || !script.start(nullptr)) {
                trace.report += "cannot run\n";
            } else {
                int32_t frame = 0;
                int32_t result = 0;
                // Three things end the loop: the cap, a result other than 0, or a main thread that
                // no longer runs. The cap counts frames and keeps the test finite even if the
                // stack error should fail to come.
                for (; frame < 200000 && result == 0 && script.threads.at(0)->isRunning(); ++frame) {
                    test::FakeClock::advanceMs(kFrameMs);
                    result = script.process(kFrameMs);
                }
                trace.report += "result " + std::to_string(result) + " after frame " + std::to_string(frame) + "\n";
                // The depth says how many levels were open at the end. An error raised one call
                // early or late is therefore seen in plain text and not just as a difference
                // somewhere in the saved bytes.
                trace.report += "block depth " + std::to_string(script.threads.at(0)->blockDepth) + "\n";
                // A single state, taken when the run is over. The stack is very deep by then, and
                // saving it after each frame, as runLoopProgram does, would cost far more time.
                trace.states.push_back(scriptTestSavedState(script));
            }
            CScriptThread::setSliceLines(0);
            CScriptThread::setCrashLogWriter(nullptr);
            fflush(stdout);
            std::string dialogs;
            for (const platform::MessageBoxRequest& shown : box.box.shown())
                dialogs += "dialog: " + shown.text + "\n";
            // The same order as in runLoopProgram: printed text, dialogs, outcome, error text. The
            // two checks below search the whole report, so they do not depend on the place.
            trace.report = testing::internal::GetCapturedStdout() + dialogs + trace.report + script.getError();
            return trace;
        });
        // Equal traces are not enough here, since both ways could end too soon in the same manner.
        // The result and the message on the next line pin down that the run was ended by the
        // nesting limit and not by the cap or by another error.
        EXPECT_NE(looped.report.find("result 256"), std::string::npos) << looped.report;
        EXPECT_NE(looped.report.find("blocks nested too deep"), std::string::npos) << looped.report;
        expectSameTrace(stepped, looped);
    }
}

// Recursive functions made up from a fixed seed: int and float parameters and locals, references
// to a caller's locals and to top-level variables, expressions of every plain operator (divisors
// that may be zero), ifs and elses, blocks with locals, returns from blocks, increments and compound
// assignments, calls of each other a few levels deep. Each runs as the lines one by one run it at
// several slice lengths.
TEST(ScriptLineLoop, GeneratedFunctionBodiesRunAsStepByStep)
{
    // The generator of the nested loop test with another start. From 4242 the first draw leaves
    // 3892296291, whose upper half 59391 gives pick(3) = 0, so the first program has one function,
    // and its calls can go to itself alone.
    uint32_t seed = 4242u;
    const auto pick = [&seed](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
    };
    const auto number = [&pick](int32_t n) { return std::to_string(pick(n)); };
    // pick(12) below relies on these twelve entries, so the number has to change with the list.
    // Division and remainder are in it, and their right side may be a variable that is 0, so
    // failing lines are made without being planned.
    const char* intOps[] = {" + ", " - ", " * ", " / ", " % ", " < ", " >= ", " == ", " != ", " && ", " || ", " & "};
    // Six entries for the pick(6) in floatExpr. Comparisons are among them, so the outcome of a
    // comparison can also land in a float variable or a float argument.
    const char* floatOps[] = {" + ", " - ", " * ", " / ", " > ", " <= "};
    uint64_t trees = 0;
    for (int32_t made = 0; made < 40; ++made) {
        // Names each function may read: ints (n, k, a, b, g), floats (x, y, h), references (r, q).
        std::function<std::string(int32_t)> intExpr = [&](int32_t depth) -> std::string {
            // Six names for pick(6). The text is put into different functions, so each name has to
            // be an int in all of them: n and k are parameters, r is the reference, a and b are
            // locals and g is a global.
            const char* names[] = {"n", "k", "a", "b", "g", "r"};
            // The bracket below may replace this value again. The draws made for it still move the
            // seed on, so leaving them out in that case would change the scripts that follow.
            std::string left = pick(4) == 0 ? number(9) : names[pick(6)];
            // The bracket holds a smaller expression. depth falls by one with each level and the
            // test for depth > 0 ends it, so a start at 2 nests two brackets at most, and a start
            // at 0, as in the arguments of calls, gives none.
            if (depth > 0 && pick(3) == 0)
                left = "(" + intExpr(depth - 1) + ")";
            // One draw in four leaves the left side standing alone. Plain variables and numbers
            // thereby occur as arguments, conditions and assigned values beside the operations.
            if (pick(4) == 0)
                return left;
            return left + intOps[pick(12)] + (pick(3) == 0 ? number(7) : std::string(names[pick(6)]));
        };
        // Has the written type std::function, as intExpr has, because the lambda calls itself by
        // the name it is assigned to. With auto the name could not be used inside its own
        // initializer.
        std::function<std::string(int32_t)> floatExpr = [&](int32_t depth) -> std::string {
            const char* names[] = {"x", "y", "h", "q"};
            // The suffix makes a float literal of the number: 3 becomes 3.5. The right side below
            // adds .25 in the same way, so a literal divisor is not zero, while a variable there
            // may well be.
            std::string left = pick(4) == 0 ? number(9) + ".5" : names[pick(4)];
            if (depth > 0 && pick(3) == 0)
                left = "(" + floatExpr(depth - 1) + ")";
            // Unlike intExpr, this one ends in an operation each time. A float argument or a float
            // condition in these programs is therefore never a plain variable, whereas an int one
            // can be.
            return left + floatOps[pick(6)] + (pick(2) ? number(5) + ".25" : std::string(names[pick(4)]));
        };
        // Gives 1 to 3 functions. call draws its target from the same number, so it names a
        // function that exists, possibly the one it stands in.
        const int32_t functions = 1 + pick(3);
        auto call = [&]() {
            const int32_t to = pick(functions);
            const char* intRefs[] = {"a", "b", "r", "g"};
            const char* floatRefs[] = {"y", "q", "h"};
            // The first argument is n - 1, and the statements that contain a call stand under n >
            // 0, so n falls with each level and the recursion ends. The last two arguments are
            // names and not expressions, ints for r and floats for q, as the reference parameters
            // need them.
            return "f" + std::to_string(to) + "(n - 1, " + intExpr(0) + ", " + floatExpr(0) + ", " +
                   intRefs[pick(4)] + ", " + floatRefs[pick(3)] + ");\n";
        };
        std::string code;
        // All prototypes come before the first call, so a function may call one whose body stands
        // further down, and f0 can be called above all the bodies.
        for (int32_t f = 0; f < functions; ++f)
            code += "prototype f" + std::to_string(f) + "(int n, int k, float x, int &r, float &q);\n";
        // f0 starts with n from 3 to 5. Since n = 0 still runs, the calls nest 4 to 6 levels deep
        // at most. t and h are handed in by reference, and the functions also name h directly, so
        // one variable can be written in two ways within the same call.
        code += "int g, t;\nfloat h;\ng = " + number(5) + ";\nh = 1.5;\nf0(" + std::to_string(3 + pick(3)) +
                ", 2, 0.5, t, h);\nprint(\"t=\", t, \" g=\", g, \" h=\", h, \"\\n\");\n";
        for (int32_t f = 0; f < functions; ++f) {
            std::string body = "function f" + std::to_string(f) + "(int n, int k, float x, int &r, float &q)\n{\n";
            // Declared in the first lines of each function, so the statements drawn below may name
            // a, b and y wherever they stand.
            body += "    int a, b;\n    float y;\n";
            const int32_t statements = 3 + pick(5);
            for (int32_t st = 0; st < statements; ++st) {
                // Nine draws for eight kinds of statement: 0 and 1 share a branch, so an int
                // assignment comes twice as often as another kind, and 8 goes to default. A new
                // kind needs a larger number here, or it takes a share from default.
                switch (pick(9)) {
                case 0:
                case 1:
                    body += std::string("    ") + (pick(2) ? "a" : "r") + " = " + intExpr(2) + ";\n";
                    break;
                case 2:
                    body += std::string("    ") + (pick(2) ? "y" : "q") + " = " + floatExpr(2) + ";\n";
                    break;
                case 3:
                    // The text of call ends with a line break, so the closing brace starts a new
                    // line. The n > 0 is what ends the recursion, as in case 6; a call added
                    // without it would run on to the nesting limit.
                    body += "    if (n > 0) { " + call() + "    }\n";
                    break;
                case 4:
                    // The else branch draws between an increment of the global g and a compound
                    // assignment to the parameter k. The first shows in the printed g; the second
                    // stays within the call and shows in the saved states or in later expressions
                    // that read k.
                    body += "    if (" + intExpr(1) + ") {\n        b = " + intExpr(1) + ";\n    } else {\n        " +
                            (pick(2) ? "g++;\n" : "k -= " + number(4) + ";\n") + "    }\n";
                    break;
                case 5:
                    body += "    {\n        int c;\n        c = " + intExpr(1) + ";\n        r = r + c;\n";
                    // One such block in three can return while its local c is still alive, so the
                    // return has to clear the block and the function's frame together. In the
                    // others the block closes first and c goes before the next statement.
                    body += pick(3) == 0 ? "        if (c > 3) { return; }\n    }\n" : "    }\n";
                    break;
                case 6:
                    // The condition comes after the call, which may have written y, q or h through
                    // its reference, so it reads the values the callee left. The return then
                    // leaves from inside the block of the call.
                    body += "    if (n > 0) {\n        " + call() + "        if (" + floatExpr(0) +
                            ") { y = y * 0.5; return; }\n    }\n";
                    break;
                case 7:
                    // Two independent draws give four forms, g or h with += or -=. These are the
                    // globals that the deeper calls also write, so the place of this line relative
                    // to a call matters for the result.
                    body += std::string("    ") + (pick(2) ? "g" : "h") + (pick(2) ? " += " : " -= ") + number(3) + ";\n";
                    break;
                default:
                    // Crosses the types both ways: the int a goes into the float x, and x goes
                    // into the int b, where the fraction is lost. A way that kept the fraction or
                    // converted too early would give another b.
                    body += "    x = x * 0.75 + a;\n    b = b + x;\n";
                    break;
                }
            }
            code += body + "}\n";
        }
        const LoopCase loopCase{"generated", code.c_str(), false};
        for (int32_t sliceLines : {1, 3, 7, 50, 1000000}) {
            SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines:\n" + code);
            const uint64_t before = CScriptBodyPrograms::treesRun();
            const auto [stepped, looped] = runBothWays([&]() { return runLoopProgram(loopCase, sliceLines); });
            // Added up over all programs and lengths. One program or one short slice may run no
            // call tree as a program, so the check at the end asks for a single tree in total.
            trees += CScriptBodyPrograms::treesRun() - before;
            EXPECT_EQ(stepped.report.find("cannot run"), std::string::npos) << stepped.report;
            expectSameTrace(stepped, looped);
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(trees, 0u);
}

// Scripts as levels and mods may bring them: a chain of six hundred functions each calling the
// next, whose last one is not plain (none of the chain may then run as a program), the same chain
// ending in a plain one, and a function whose blocks nest two hundred deep with a local in each.
// They run as the lines one by one run them.
TEST(ScriptLineLoop, LongCallChainsAndDeepBlocksRunAsStepByStep)
{
    constexpr int32_t kChain = 600;
    // The two rounds differ in the last function alone, so a difference in the tree count between
    // them comes from that function.
    for (const bool plainEnd : {false, true}) {
        std::string code;
        for (int32_t f = 0; f < kChain; ++f)
            code += "prototype f" + std::to_string(f) + "(int n, int &r);\n";
        code += "int r;\nf0(1, r);\nprint(\"r=\", r, \"\\n\");\n";
        // Stops one short of the chain's length, because the last function calls no other and is
        // written after the loop. Each function hands on n + 1, so f0 works with 1 and the last
        // one with 600.
        for (int32_t f = 0; f + 1 < kChain; ++f)
            code += "function f" + std::to_string(f) + "(int n, int &r)\n{\n    r = r + n;\n    f" +
                    std::to_string(f + 1) + "(n + 1, r);\n}\n";
        code += "function f" + std::to_string(kChain - 1) + "(int n, int &r)\n{\n";
        code += plainEnd ? "    r = r * 2;\n}\n" : "    string s;\n    s.create(\"%d\", n);\n    r = r + s.length();\n}\n";
        const LoopCase loopCase{"chain", code.c_str(), false};
        for (int32_t sliceLines : {50, 1000000}) {
            SCOPED_TRACE(std::string(plainEnd ? "plain" : "not plain") + " end, slices of " +
                         std::to_string(sliceLines) + " lines");
            const uint64_t before = CScriptBodyPrograms::treesRun();
            const auto [stepped, looped] = runBothWays([&]() { return runLoopProgram(loopCase, sliceLines); });
            // The counter is read before both runs, and the comparison is for equality: with the
            // string at the end not a single tree may have run, and with the plain end at least
            // one must have.
            EXPECT_EQ(CScriptBodyPrograms::treesRun() > before, plainEnd);
            // The first 599 functions add 1 to 599, together 179700. The plain end doubles this to
            // 359400; the other adds the length of the text "600", which is 3, and gives 179703.
            EXPECT_NE(looped.report.find(plainEnd ? "r=359400 " : "r=179703 "), std::string::npos) << looped.report;
            expectSameTrace(stepped, looped);
        }
    }
    constexpr int32_t kDepth = 200;
    std::string code = "prototype deep(int n, int &r);\nint r;\ndeep(3, r);\nprint(\"r=\", r, \"\\n\");\n"
                       "function deep(int n, int &r)\n{\n";
    // Each round opens a block and leaves it open, with a local of its own, c0 to c199, set to n
    // plus the depth. The closing braces are added together further down, one for each round,
    // after the innermost lines.
    for (int32_t d = 0; d < kDepth; ++d)
        code += "{\nint c" + std::to_string(d) + ";\nc" + std::to_string(d) + " = n + " + std::to_string(d) + ";\n";
    // Reads the innermost local and the outermost one, so both ends of the open blocks have to be
    // found at their places. The call is made from inside all 200 blocks, so four calls keep up to
    // 800 of them open at once.
    code += "r = r + c" + std::to_string(kDepth - 1) + " + c0;\nif (n > 0) { deep(n - 1, r); }\n";
    for (int32_t d = 0; d < kDepth; ++d)
        code += "}\n";
    code += "}\n";
    const LoopCase loopCase{"deep blocks", code.c_str(), false};
    for (int32_t sliceLines : {7, 1000000}) {
        SCOPED_TRACE("deep blocks in slices of " + std::to_string(sliceLines) + " lines");
        const uint64_t before = CScriptBodyPrograms::treesRun();
        const auto [stepped, looped] = runBothWays([&]() { return runLoopProgram(loopCase, sliceLines); });
        // Depth alone is no reason to go back to single lines: the tree has to run as a program
        // here, as in the chain with the plain end.
        EXPECT_GT(CScriptBodyPrograms::treesRun(), before);
        // Each call adds n + 199 and n. For n = 3, 2, 1 and 0 that makes 205, 203, 201 and 199,
        // together 808.
        EXPECT_NE(looped.report.find("r=808 "), std::string::npos) << looped.report;
        expectSameTrace(stepped, looped);
    }
}

// A state saved while a call tree runs as its functions' programs (a slice ends inside it, at every
// depth, with blocks and locals of its own open) loads into the script compiled again and runs on
// as the uninterrupted run.
TEST(ScriptLineLoop, StateSavedInsideAFunctionBodyProgramLoadsAndRunsOn)
{
    // Each call has its own a and b, writes through r and f, and hands on g, a local of a block
    // that is still open, as a reference. A state saved inside the second inner call therefore
    // holds a reference to a block's local in a frame further up.
    const char* code =
        "prototype fib(int n, int &r, float &f);\nint r;\nfloat f;\nfib(7, r, f);\n"
        "print(\"r=\", r, \" f=\", f, \"\\n\");\n"
        "function fib(int n, int &r, float &f)\n{\n    int a, b;\n    f = f + n * 0.5;\n"
        "    if (n < 2) { r = n; return; }\n    fib(n - 1, a, f);\n    {\n        float g;\n"
        "        g = f * 0.5;\n        fib(n - 2, b, g);\n        f = f + g * 0.25;\n    }\n    r = a + b;\n}\n";
    test::FakeClock clock;
    // Runs up to the given number of frames and returns what they printed. It stops in the frame
    // where the script fails or its main thread ends; that frame is included in the count, because
    // frame is raised before the test.
    auto runFrames = [](CScript& script, int32_t frames, int32_t* framesRun) {
        testing::internal::CaptureStdout();
        int32_t frame = 0;
        while (frame < frames) {
            test::FakeClock::advanceMs(kFrameMs);
            ++frame;
            if (script.process(kFrameMs) != 0 || !script.threads.at(0)->isRunning())
                break;
        }
        fflush(stdout);
        // The uninterrupted run asks for the count, since the cuts are laid out by it; the other
        // calls pass nullptr.
        if (framesRun)
            *framesRun = frame;
        return testing::internal::GetCapturedStdout();
    };
    for (int32_t sliceLines : {3, 7, 50}) {
        SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines");
        CScriptThread::setSliceLines(sliceLines);
        std::string whole;
        int32_t frames = 0;
        const uint64_t treesBefore = CScriptBodyPrograms::treesRun();
        {
            // Lives in a block of its own, so this script is gone before the first cut is tried.
            // Its text, its frame count and the tree counter are what remains for the checks
            // below.
            CScript script;
            ASSERT_TRUE(script.setDirectCode(code) && script.compile() && script.start(nullptr)) << script.getError();
            whole = runFrames(script, 1000, &frames);
        }
        EXPECT_GT(CScriptBodyPrograms::treesRun(), treesBefore);
        EXPECT_NE(whole.find("r=13 "), std::string::npos) << whole;
        // The loop below cuts after frames 1 to frames - 1 and would test next to nothing if the
        // run were over at once. Even with 50 lines a slice the program has to be long enough for
        // more than 3 frames; a shorter script would need smaller slices.
        ASSERT_GT(frames, 3);
        // Ends before the last frame, so that the main thread is still running when the state is
        // saved. The cuts in between fall at different depths of the recursion, with and without
        // the inner block open.
        for (int32_t cut = 1; cut < frames; ++cut) {
            SCOPED_TRACE("saved after frame " + std::to_string(cut));
            _datastream stream(4096);
            std::string before;
            {
                // Destroyed at the end of the block, before the loading script is made. The loaded
                // state can then not lean on objects of the script that saved it, as it could if
                // both were alive.
                CScript script;
                ASSERT_TRUE(script.setDirectCode(code) && script.compile() && script.start(nullptr));
                before = runFrames(script, cut, nullptr);
                ASSERT_TRUE(script.saveState(stream)) << script.getError();
            }
            // A second stream over the bytes written, with the writer's position as its length, so
            // the load starts at the first byte. The writer stays alive until the load is done.
            _datastream saved(stream.getData(), stream.getPosition());
            CScript script;
            // The same text is compiled again but not started: threads, frames and positions come
            // from the saved state. The lines have to match those of the saving script, since the
            // state refers to places in them.
            ASSERT_TRUE(script.setDirectCode(code) && script.compile());
            ASSERT_TRUE(script.loadState(saved)) << script.getError();
            // What the first script printed before the cut and what the loaded one prints after it
            // must join to the text of the uninterrupted run. A line run twice or left out at the
            // cut would change r, f or the number of prints.
            EXPECT_EQ(before + runFrames(script, 1000, nullptr), whole);
        }
    }
    CScriptThread::setSliceLines(0);
}

// A loop whose body holds loops runs in one slice as one program: its passes are the program's
// passes (the loops inside run in them), and the lines count as the lines one by one count them.
TEST(ScriptLineLoop, NestedLoopsRunAsOneProgram)
{
    // The array has 2001 elements so that index 2000 is valid. From the prime 47 on, 47 * 47 =
    // 2209 is beyond the bound and the inner loop ends at its first test, so the outer loop also
    // has many passes in which the inner one makes none.
    const char* program =
        "int composite[];\nint i, j, count;\ncomposite.size = 2001;\nfor (i = 2, i <= 2000, i++) {\n"
        "    if (composite[i] == 0) {\n        count++;\n        for (j = i * i, j <= 2000, j += i) { composite[j] = 1; }\n"
        "    }\n}\nprint(count, \"\\n\");\n";
    CScript script;
    script.setDirectCode(program);
    ASSERT_TRUE(script.compile()) << script.getError();
    const uint64_t before = CScriptThread::loopProgramPasses();
    const uint64_t linesBefore = CScriptThread::executedLines();
    const auto [printed, result] = runInOneSlice(script);
    // There are 303 primes up to 2000. The sieve in C++ further down comes to the same number and
    // is checked against it, so a mistake in either would show.
    EXPECT_EQ(printed, "303 \n");
    EXPECT_EQ(result, 0) << script.getError();
    // The outer loop's 1999 passes, none of the inner loop's on its own.
    EXPECT_EQ(CScriptThread::loopProgramPasses() - before, 1999u);
    // A pass: the loop line, the body's open, the if, the body's close; a prime's pass adds its
    // block's open and close, the count, the inner loop's line (once more than its passes) and its
    // passes of three lines. Around the loop: the declarations, the size, the leaving loop line,
    // the print and the script's end.
    int32_t primes = 0;
    int64_t innerPasses = 0;
    std::vector<bool> marked(2001, false);
    for (int32_t i = 2; i <= 2000; ++i) {
        if (marked[static_cast<size_t>(i)])
            continue;
        ++primes;
        // The script's sieve with the same bounds, so innerPasses becomes the number of passes of
        // all its inner loops. For 43 these are j = 1849, 1892, 1935 and 1978, four passes; for 47
        // there are none.
        for (int32_t j = i * i; j <= 2000; j += i, ++innerPasses)
            marked[static_cast<size_t>(j)] = true;
    }
    ASSERT_EQ(primes, 303);
    // For i = 43 this gives 4 lines for the pass, 4 for the prime and 4 times 4 for the inner
    // passes, 24 in all; for i = 47 it gives 8. The loop line turns the three lines of an inner
    // pass into four, and its last test, which leaves the loop, is among the four of the prime.
    const uint64_t expected =
        1999u * 4u + static_cast<uint64_t>(primes) * 4u + static_cast<uint64_t>(innerPasses) * 4u + 6u;
    EXPECT_EQ(CScriptThread::executedLines() - linesBefore, expected);
}

// Which calls of a loop are made into the frame the call before left on the stack: only where
// nothing but the call's function sees the frame, and only while the frame stands as it was made
// and the variables its arguments read stay. Every other call makes its frame anew.
TEST(ScriptLineLoop, CallsAreMadeIntoAStayingFrameOnlyWhereNothingElseSeesIt)
{
    struct Case {
        const char* name;
        const char* code;
        // The output shows that the calls did their work. A frame that stayed but kept an old
        // parameter or local would alter the sum, so the counts alone would not be enough.
        const char* printed;
        // 49 is the most that 50 calls can reach, as the first has no earlier frame to go into. 25
        // means that every other call needs a new one, and 0 that each call makes its own.
        uint64_t staying;
        // Of those, the calls whose function's lines ran as its straight program over a light
        // frame (a plain function, arguments of numbers, plain globals and expressions).
        uint64_t straight;
    };
    // Each case declares i, s, g and x, because the shared functions use s, g and x as globals,
    // and each loop makes 50 passes, as the check on whole passes expects. In the case with the
    // reference variable x and g are one variable: from 5 the calls add 2 and 1 in turn, so 50
    // calls add 75 and the print is 80.
    const Case cases[] = {
        {"plain", "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i, 3, s); }\nprint(s, \"\\n\");\n", "49 \n", 49, 0},
        {"arguments through a reference variable",
         "int i, s, g, x;\nx -> g;\ng = 5;\nfor (i = 0, i < 50, i++) { add(x, 3, x); }\nprint(g, \"\\n\");\n",
         "80 \n", 49, 0},
        // A global put anew changes the top-level generation: the next call makes a new frame,
        // whose description at its close sees the globals as the call after it finds them.
        {"the function points one global at another",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { repoint(i, s); }\nprint(s, \"\\n\");\n", "49 \n", 25, 0},
        {"the function points its reference elsewhere",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { rebind(i, s); }\nprint(s, \" \", g, \"\\n\");\n",
         "1225  0 \n", 0, 0},
        {"the function points a global at its parameter",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { grab(i, s); }\nprint(s, \" \", g, \"\\n\");\n", "1225  49 \n",
         0, 0},
        {"arguments read a function's locals", "int i, s, g, x;\nlocals();\nprint(s, \"\\n\");\n", "49 \n", 0, 0},
        {"two calls a pass", "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i, 3, s); add(i, 5, s); }\nprint(s, \"\\n\");\n",
         "149 \n", 0, 0},
        // Locals its first lines declare stay with the frame and start at 0 in every call.
        {"the function declares locals first",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { first(i, 3, s); }\nprint(s, \"\\n\");\n", "98 \n", 49, 0},
        {"the function declares a local after its first line",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { later(i, s); }\nprint(s, \"\\n\");\n", "1275 \n", 0, 0},
        {"the loop replaces the call's variable",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i, 3, x); x -> g; }\nprint(g, \"\\n\");\n", "49 \n", 0, 0},
        // Expressions of globals as arguments are evaluated into the frame that stayed; one that
        // divides is not (it could fail), unless it is one division of globals, read straight (a
        // divisor it leaves to the expression takes the frame down first).
        {"arguments are expressions of globals",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i * 2 + g, 3, s); }\nprint(s, \"\\n\");\n", "50 \n", 49, 0},
        {"arguments are single operations on globals",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i * 2, g + 3, s); }\nprint(s, \"\\n\");\n", "50 \n", 49, 0},
        {"an argument divides", "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i / 2, 3, s); }\nprint(s, \"\\n\");\n",
         "48 \n", 49, 0},
        {"an argument divides in two operations",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i / 2 + g, 3, s); }\nprint(s, \"\\n\");\n", "48 \n", 0, 0},
        // Blocks of globals beside the call push no marker above its frame; a block that declares does.
        {"an if's block beside the call",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) { add(i, 3, s); if (s > 10) { s = s - 10; } }\nprint(s, \"\\n\");\n",
         "9 \n", 49, 0},
        // A function of float arithmetic runs its lines over a light frame; one of integer
        // arithmetic runs them in the frame.
        {"a function of float arithmetic",
         "int i, s, g, x;\nfloat h;\nfor (i = 0, i < 50, i++) { blend(i * 0.25, 3.5, h); }\ns = h;\nprint(s, \"\\n\");\n",
         "20 \n", 49, 49},
        {"a function of float arithmetic given ints",
         "int i, s, g, x;\nfloat h;\ng = 2;\nfor (i = 0, i < 50, i++) { blend(g, i, h); }\ns = h;\nprint(s, \"\\n\");\n",
         "79 \n", 49, 49},
        {"an if's block that declares beside the call",
         "int i, s, g, x;\nfor (i = 0, i < 50, i++) {\n    add(i, 3, s);\n    if (s > 10) { int k; k = 10; s = s - k; }\n}\n"
         "print(s, \"\\n\");\n",
         "9 \n", 0, 0},
    };
    // Appended to each case, whether called or not. They differ in what they do to their frame:
    // add leaves its parameters pointing where they did, rebind and grab point a reference or a
    // global elsewhere, later declares a local below its first line, and first and blend declare
    // theirs at the top.
    const char* const functions =
        "function add(int a, int b, int &r)\n{\n    r = r + a % b;\n}\n"
        "function repoint(int a, int &r)\n{\n    r = r + a % 3;\n    x -> g;\n}\n"
        "function rebind(int a, int &r)\n{\n    r = r + a;\n    r -> g;\n}\n"
        "function grab(int a, int &r)\n{\n    r = r + a;\n    g -> a;\n}\n"
        "function locals()\n{\n    int k;\n    k = 3;\n    for (i = 0, i < 50, i++) { add(i, k, s); }\n}\n"
        "function first(int a, int b, int &r)\n{\n    int t;\n    float w;\n    t = a % b;\n    w = w + t;\n"
        "    r = r + t + w;\n}\n"
        "function later(int a, int &r)\n{\n    r = r + 1;\n    int t;\n    t = t + a;\n    r = r + t;\n}\n"
        "function blend(float a, float b, float &r)\n{\n    float t;\n    t = a * 0.5 + b;\n    r = r + t / 16.0;\n}\n";
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        CScript script;
        // The prototypes go before the lines of the case and the bodies after them, so the case
        // can call functions whose bodies the compiler has not read yet. A function added to the
        // text above needs its prototype added here.
        const std::string code = std::string("prototype add(int a, int b, int &r);\n"
                                             "prototype repoint(int a, int &r);\n"
                                             "prototype rebind(int a, int &r);\nprototype grab(int a, int &r);\n"
                                             "prototype locals();\nprototype first(int a, int b, int &r);\n"
                                             "prototype later(int a, int &r);\n"
                                             "prototype blend(float a, float b, float &r);\n") +
                                 each.code + functions;
        script.setDirectCode(code.c_str());
        ASSERT_TRUE(script.compile()) << script.getError();
        // The readings are taken after the compile and right before the run, so the differences
        // checked below belong to this case and not to the ones before it.
        const uint64_t passes = CScriptThread::loopKernelPasses();
        const uint64_t staying = CScriptThread::callsInStayingFrames();
        const uint64_t straight = CScriptBodyPrograms::straightCallsRun();
        const auto [printed, result] = runInOneSlice(script);
        EXPECT_EQ(printed, each.printed);
        EXPECT_EQ(result, 0) << script.getError();
        // Holds also for the cases with no staying call: a frame made anew in each pass is no
        // reason to leave the whole passes.
        EXPECT_EQ(CScriptThread::loopKernelPasses() - passes, 50u);
        EXPECT_EQ(CScriptThread::callsInStayingFrames() - staying, each.staying);
        // The two cases with blend expect 49 straight calls and the others none. The first call,
        // which makes the frame, is not among them, so the number equals that of the staying calls
        // there.
        EXPECT_EQ(CScriptBodyPrograms::straightCallsRun() - straight, each.straight);
    }
}

// A script-class object or a string by reference and a division of globals as arguments go into
// the frame that stayed too: the object's value is read on every call as the arguments read it,
// and a divisor the division leaves to the expression (-1 here) takes the frame down first, the
// call then made anew.
TEST(ScriptLineLoop, ObjectReferencesAndDivisionsGoIntoAStayingFrame)
{
    struct Case {
        const char* name;
        const char* loop;
        const char* printed;
        // Counted out of 12 calls, so 11 is the most, when the first call alone makes a frame.
        uint64_t staying;
    };
    // In the first case dx is 10 and h is 0.5, so a call adds 15.5 to the int x and 15 remain: 12
    // calls give 180. In the second, d is -1, -2 and -3 in turn, which takes x from 0 to -47, -70
    // and -85, and four such rounds to -340. The four passes with -1 make new frames, so 8 calls
    // stay.
    const Case cases[] = {
        {"an object and a division by a literal", "for (i = 0, i < 12, i++) { move(p, w / 3, s, g / 4.0); }\n",
         "x=180  y=0  s=abc\n", 11},
        {"a divisor of -1 every third pass",
         "for (i = 0, i < 12, i++) {\n    d = -1 - i % 3;\n    move(p, w / d, s, g / d);\n"
         "    if (p.x > 10) { p.x = p.x - 10; p.y++; }\n}\n",
         "x=-340  y=0  s=abc\n", 8},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The loop of the case stands between shared declarations and a shared print, so both
        // cases start from w = 30, g = 2.0 and a speed of 1.5. move does not read its string; t is
        // there as a reference argument that has to be bound on each call.
        const std::string code = std::string("class body\n{\n    int x;\n    int y;\n    float speed;\n}\n"
                                             "prototype move(body &b, int dx, string &t, float h);\n"
                                             "body p;\nstring s;\nint i, w, d;\nfloat g;\n"
                                             "p.speed = 1.5;\ns = \"abc\";\nw = 30;\ng = 2.0;\n") +
                                 each.loop + "print(\"x=\", p.x, \" y=\", p.y, \" s=\", s, \"\\n\");\n" +
                                 "function move(body &b, int dx, string &t, float h)\n{\n"
                                 "    b.x = b.x + dx * b.speed + h;\n}\n";
        CScript script;
        script.setDirectCode(code.c_str());
        ASSERT_TRUE(script.compile()) << script.getError();
        const uint64_t passes = CScriptThread::loopKernelPasses();
        const uint64_t staying = CScriptThread::callsInStayingFrames();
        const auto [printed, result] = runInOneSlice(script);
        EXPECT_EQ(printed, each.printed);
        EXPECT_EQ(result, 0) << script.getError();
        // All 12 passes, also where every third call takes the frame down: the call is made anew
        // within the pass, and the pass still counts as whole.
        EXPECT_EQ(CScriptThread::loopKernelPasses() - passes, 12u);
        EXPECT_EQ(CScriptThread::callsInStayingFrames() - staying, each.staying);
    }
}

// With the real clock the slices end where the time runs out (the saved state's run time differs
// from run to run), and the grant a loop's passes run in comes from the deadline's quiet
// questions: the loops run whole there too, and print and count what the lines one by one do.
void expectRunsWholeUnderTheRealClock(const char* program, const char* printed)
{
    // Assigned in both runs, so the value that remains is that of the second, the run that may
    // take whole passes.
    uint64_t passes = 0;
    const auto [stepped, looped] = runBothWays([&]() {
        Trace trace;
        CScript script;
        script.setDirectCode(program);
        const uint64_t before = CScriptThread::loopKernelPasses();
        testing::internal::CaptureStdout();
        // If the compile fails, run is not called; a result other than 0 counts as a failure too.
        // Either way the error text joins the report, so the failed comparison below also shows
        // the reason.
        const bool ran = script.compile() && script.run(nullptr) == 0;
        fflush(stdout);
        trace.report = testing::internal::GetCapturedStdout() + (ran ? "" : script.getError());
        passes = CScriptThread::loopKernelPasses() - before;
        return trace;
    });
    // Takes in the line count that runBothWays adds. Both runs have to execute the same number of
    // lines, although the real clock ends their slices at different places.
    EXPECT_EQ(stepped.report, looped.report);
    // With the position 0, rfind asks whether the report begins with the expected text. Equality
    // would fail, since the line count follows the print.
    EXPECT_EQ(looped.report.rfind(printed, 0), 0u) << looped.report;
    EXPECT_GT(passes, 0u);
}

TEST(ScriptLineLoop, LoopsRunWholeUnderTheRealClock)
{
    // s falls to -134999 in the first loop, gains 56000 in the second and loses 15000 in the
    // third, which makes -93999. x climbs towards 1500, where x * 0.999 + 1.5 gives x again. j
    // ends at 15001, because the break comes after the count and before the subtraction.
    expectRunsWholeUnderTheRealClock(
        "int i, j, s;\nfloat x;\nfor (i = 0, i < 30000, i++) { s = s + i * 3 % 7 - (i & 15); }\n"
        "for (i = 0, i < 20000, i++) {\n    x = x * 0.999 + 1.5;\n    if (i % 5 == 0) { continue; }\n"
        "    s = s + (i & 7);\n}\nj = 0;\nwhile (j < 20000) { j++; if (j > 15000) { break; } s = s - 1; }\n"
        "print(s, \" \", x, \" \", j, \"\\n\");\n",
        "-93999  1499.958  15001 \n");
}

// Calling loops under the real clock: wherever a slice's time runs out, the call's frame, its
// parameters changed by the body, references swapped between passes and a global pointed at a
// parameter come out as the lines one by one leave them.
TEST(ScriptLineLoop, CallingLoopsRunWholeUnderTheRealClock)
{
    // bump adds i % 7 * 2 a call, the half being cut off, 119994 in all. The second loop swaps p
    // and q after each call, so u collects the even passes, 30000, and v the odd ones, 29997. In
    // the third, a call adds the old g and i % 4, and the loop adds the new g, i % 4 + 1: 64996
    // more, with g = 4 after i = 9999.
    expectRunsWholeUnderTheRealClock(
        "prototype bump(int a, float x, int &r);\nprototype add(int a, int b, int &r);\n"
        "prototype grab(int a, int &r);\nint i, s, g, u, v, p, q, w;\np -> u;\nq -> v;\n"
        "for (i = 0, i < 20000, i++) { bump(i, 0.5, s); }\n"
        "for (i = 0, i < 20000, i++) { add(i, 7, p); w -> p; p -> q; q -> w; }\n"
        "for (i = 0, i < 10000, i++) { grab(i, s); s = s + g; }\n"
        "print(s, \" \", u, \" \", v, \" \", g, \"\\n\");\n"
        "function bump(int a, float x, int &r)\n{\n    a = a % 7 * 2;\n    x = x + a;\n    r = r + x;\n    a = 0;\n}\n"
        "function add(int a, int b, int &r)\n{\n    r = r + a % b;\n    a = b;\n}\n"
        "function grab(int a, int &r)\n{\n    r = r + g;\n    g -> a;\n    a = a % 4;\n    r = r + a;\n    a = a + 1;\n}\n",
        "184990  30000  29997  4 \n");
}

// A switch over thousands of literal cases (one with two values, one value twice) runs as the
// lines one by one run it, in short slices and in one, and finds the cases that match.
TEST(ScriptLineLoop, SwitchOverThousandsOfCasesRunsAsStepByStep)
{
    // The counter moves by 700, so of the thousands of cases five values are looked for: 0, 700,
    // 1400, 2100 and 2800. At 3500 the loop is left. The limit of 3200 here and the one in the sum
    // below belong together.
    std::string code = "int i, s;\nfor (i = 0, i < 3200, i = i + 700) {\n    switch (i) {\n";
    // value % 13 lets neighbouring cases add different amounts, so a search that lands one case
    // too early or too late gives another sum.
    for (int32_t value = 0; value < 3000; ++value)
        code += "        case (" + std::to_string(value) + ") { s = s + " + std::to_string(value % 13) + "; }\n";
    // A value that occurs twice runs both of its cases: 700 the one made in the loop and the last
    // one here, 2800 the made one and the second value of the pair. The 700 also stands after
    // 3003, so the cases are not written in rising order.
    code += "        case (3003, 2800) { s = s + 1000; }\n        case (700) { s = s - 5; }\n    }\n}\n"
            "print(\"s=\", s, \"\\n\");\n";
    // Passes over 0, 700, ..., 2800: the case of each, 2800 and 700 once more.
    int32_t expected = 1000 - 5;
    // Adds 0, 11, 9, 7 and 5 for the five values, which with the 995 of the two extra cases makes
    // 1027.
    for (int32_t value = 0; value < 3200; value += 700)
        expected += value % 13;
    const LoopCase loopCase{"many cases", code.c_str(), false};
    for (int32_t sliceLines : {50, 1000000}) {
        SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines");
        const auto [stepped, looped] = runBothWays([&]() { return runLoopProgram(loopCase, sliceLines); });
        // Looks at the beginning of the report, where the printed text stands. This check is
        // needed beside the comparison, because both ways could pick the same wrong case.
        EXPECT_EQ(looped.report.rfind("s=" + std::to_string(expected) + " \n", 0), 0u) << looped.report;
        expectSameTrace(stepped, looped);
    }
}

// The plan follows the lines: a script compiled again runs its new lines, also when the new
// program has the same number of lines.
TEST(ScriptLineLoop, ScriptCompiledAgainRunsItsNewLines)
{
    test::FakeClock clock;
    // One script object serves all three programs, so whatever it keeps for its lines from one
    // compile is still there when the next code is set.
    CScript script;
    // The results tell the programs apart: 0 + 1 + 2 + 3 + 4 is 10, 100 falls by 3 to 88, the
    // first value not above 90, and 7 skips the block. The second and the third have the same
    // number of lines, with an if in place of the while, so a plan kept from the second would not
    // be betrayed by the line count.
    const char* programs[] = {
        "int i, s;\ns = 0;\nfor (i = 0, i < 5, i++) { s = s + i; }\nprint(s, \"\\n\");\n",
        "int i, s;\ns = 100;\nwhile (s > 90) { s = s - 3; }\nprint(s, \"\\n\");\n",
        "int i, s;\ns = 7;\nif (s > 90) { s = s - 3; }\nprint(s, \"\\n\");\n",
    };
    std::string printed;
    for (const char* program : programs) {
        script.setDirectCode(program);
        ASSERT_TRUE(script.compile()) << script.getError();
        testing::internal::CaptureStdout();
        // Each program runs to its end before the next round puts new code into the same script,
        // so no thread is left in the middle of lines that are replaced.
        const int32_t result = script.run(nullptr);
        fflush(stdout);
        printed += testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << script.getError();
    }
    // The outputs are joined and compared once, so a wrong one is seen beside the others, and a
    // program that printed the result of the one before it is easy to recognize.
    EXPECT_EQ(printed, "10 \n88 \n7 \n");
}

}  // namespace
}  // namespace zq
