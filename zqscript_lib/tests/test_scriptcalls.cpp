// Script-function calls follow a plan kept on their line; with the plans switched off every call
// looks each step up again. Both ways must be indistinguishable: the same output, errors, executed
// lines and saved state after every frame, for every kind of parameter; a state saved inside a
// callee loads and runs on; and a plan must follow the script its call lands in.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/runtime/scriptexecute.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/tests/scripttestharness.h"

namespace zq {
namespace {

// Restores the default (plans on) however a test ends.
struct CallPlansOff {
    CallPlansOff() { scriptUseCallPlans(false); }
    ~CallPlansOff() { scriptUseCallPlans(true); }
};

// A program of calls and what it shows.
struct CallCase {
    const char* name;
    const char* code;
};

const CallCase kCallCases[] = {
    {"values",
     "prototype byValue(int a, float b, int c, float d);\n"
     "prototype byRef(int &r, float &g);\n"
     "int a, i;\n"
     "float f;\n"
     "a = 7;\n"
     "f = 2.75;\n"
     "byValue(3.9, a, f, a + 0.5);\n"
     "byValue(-30000000000.0, f, a * 2, 4);\n"
     "for (i = 0, i < 3, i++) { byRef(a, f); }\n"
     "print(\"a=\", a, \" f=\", f, \"\\n\");\n"
     "function byValue(int a, float b, int c, float d)\n"
     "{\n"
     "    print(\"byValue \", a, \" \", b, \" \", c, \" \", d, \"\\n\");\n"
     "    a = a + 1;\n"
     "}\n"
     "function byRef(int &r, float &g)\n"
     "{\n"
     "    r = r * 2 + 1;\n"
     "    g = g / 2 + r;\n"
     "}\n"},
    {"strings arrays classes",
     "class point\n"
     "{\n"
     "    int x;\n"
     "    float y;\n"
     "}\n"
     "prototype text(string t, string &u);\n"
     "prototype list(int arr[], int &e);\n"
     "prototype members(int &x, float &y, point &p);\n"
     "string s;\n"
     "int l[];\n"
     "point p;\n"
     "s = \"abc\";\n"
     "l.fill(4, 5, 6);\n"
     "text(s, s);\n"
     "list(l, l[1]);\n"
     "members(p.x, p.y, p);\n"
     "print(\"s=\", s, \" size=\", l.size, \" l[1]=\", l[1], \" p=\", p.x, \",\", p.y, \"\\n\");\n"
     "function text(string t, string &u)\n"
     "{\n"
     "    u.append(\"d\");\n"
     "    print(\"t=\", t, \" u=\", u, \"\\n\");\n"
     "}\n"
     "function list(int arr[], int &e)\n"
     "{\n"
     "    arr.add(7);\n"
     "    e = e * 10;\n"
     "}\n"
     "function members(int &x, float &y, point &p)\n"
     "{\n"
     "    x = 3;\n"
     "    y = 1.5;\n"
     "    p.x = p.x + 1;\n"
     "}\n"},
    {"recursion and locals",
     "prototype fib(int n, int &out);\n"
     "int r;\n"
     "fib(12, r);\n"
     "print(\"fib \", r, \"\\n\");\n"
     "function fib(int n, int &out)\n"
     "{\n"
     "    int a, b;\n"
     "    if (n < 2) { out = n; return; }\n"
     "    fib(n - 1, a);\n"
     "    fib(n - 2, b);\n"
     "    out = a + b;\n"
     "}\n"},
    {"a parameter outlives its frame",
     "prototype keep(int v, float w);\n"
     "int g;\n"
     "float h;\n"
     "keep(41, 0.5);\n"
     "print(\"kept \", g, \" \", h, \"\\n\");\n"
     "keep(7, 2.5);\n"
     "print(\"kept \", g, \" \", h, \"\\n\");\n"
     "function keep(int v, float w)\n"
     "{\n"
     "    g -> v;\n"
     "    h -> w;\n"
     "    v = v + 1;\n"
     "}\n"},
    {"names the plan leaves to the general steps",
     "prototype longName(int aParameterNameLongerThanAnEntry, int _under);\n"
     "prototype many(int a1, int a2, int a3, int a4, int a5, float a6, int a7, int a8, int &a9, int a10);\n"
     "int t;\n"
     "longName(3, 4);\n"
     "many(1, 2, 3, 4, 5, 6.5, 7, 8, t, 10);\n"
     "print(\"many \", t, \"\\n\");\n"
     "function longName(int aParameterNameLongerThanAnEntry, int _under)\n"
     "{\n"
     "    print(\"long \", aParameterNameLongerThanAnEntry, \" \", _under, \"\\n\");\n"
     "}\n"
     "function many(int a1, int a2, int a3, int a4, int a5, float a6, int a7, int a8, int &a9, int a10)\n"
     "{\n"
     "    a9 = a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a10;\n"
     "}\n"},
    {"arguments the short steps hand back",
     "prototype take(int a, int &r, int b);\n"
     "prototype pass(int &q, int &w);\n"
     "prototype grow(int &r, string &u);\n"
     "int n, m, i;\n"
     "float f;\n"
     "string s;\n"
     "n = 5;\n"
     "f = 2.5;\n"
     "for (i = 0, i < 2, i++) { take(n, m, 3); take(f, m, i); pass(n, m); grow(n, s); }\n"
     "print(\"n=\", n, \" m=\", m, \" s=\", s, \"\\n\");\n"
     "function take(int a, int &r, int b)\n"
     "{\n"
     "    r = r + a * b;\n"
     "    print(\"take \", a, \" \", r, \" \", b, \"\\n\");\n"
     "}\n"
     "function pass(int &q, int &w)\n"
     "{\n"
     "    take(q, w, q);\n"
     "    q = q + 1;\n"
     "}\n"
     "function grow(int &r, string &u)\n"
     "{\n"
     "    r = r + 1;\n"
     "    u.append(\"x\");\n"
     "}\n"},
    {"frames made at once",
     "prototype mix(int a, float b, int c, float d, int &r, float &g);\n"
     "prototype down(int n, float x, int &acc);\n"
     "prototype hold(int v, float &w);\n"
     "int i, n, acc, g;\n"
     "float f, h;\n"
     "n = 3;\n"
     "f = 1.75;\n"
     "h = 0.5;\n"
     "for (i = 0, i < 2, i++) { mix(n, n, f, f, acc, h); mix(7, 2, 2.9, -1.5, n, f); }\n"
     "down(4, 0.25, acc);\n"
     "hold(9, h);\n"
     "print(\"n=\", n, \" acc=\", acc, \" f=\", f, \" h=\", h, \" g=\", g, \"\\n\");\n"
     "function mix(int a, float b, int c, float d, int &r, float &g)\n"
     "{\n"
     "    r = r + a + c;\n"
     "    g = g + b + d;\n"
     "    print(\"mix \", a, \" \", b, \" \", c, \" \", d, \"\\n\");\n"
     "}\n"
     "function down(int n, float x, int &acc)\n"
     "{\n"
     "    int m;\n"
     "    acc = acc + n;\n"
     "    m = n - 1;\n"
     "    if (n > 0) { down(m, x, acc); }\n"
     "}\n"
     "function hold(int v, float &w)\n"
     "{\n"
     "    g -> v;\n"
     "    w = w + v;\n"
     "}\n"},
    {"arguments computed by expressions",
     "prototype down(int n, float x, int &acc);\n"
     "prototype conv(int a, float b);\n"
     "prototype keep(int v, string &t);\n"
     "prototype pair(int a, int b);\n"
     "int i, acc, z;\n"
     "float f;\n"
     "string s;\n"
     "f = 2.5;\n"
     "s = \"s\";\n"
     "down(5, 0.5, acc);\n"
     "conv(f * 3 + 0.75, i + 7);\n"
     "conv((i - 9) * -1, f / 4);\n"
     "for (i = 0, i < 3, i++) { keep(i * 2 + 1, s); }\n"
     "i = 1;\n"
     "pair(i, i++);\n"
     "pair(i++, i + 10);\n"
     "conv(7 / z, 1.5);\n"
     "print(\"acc=\", acc, \" i=\", i, \" s=\", s, \"\\n\");\n"
     "function down(int n, float x, int &acc)\n"
     "{\n"
     "    int m, k;\n"
     "    if (n < 1) { acc = acc + 100 + m + k; return; }\n"
     "    m = n * 10;\n"
     "    acc = acc + m + x;\n"
     "    down(n - 1, x * 2.0 - 0.25, acc);\n"
     "    down(n - 2 - (n & 1), x, acc);\n"
     "    acc = acc + m;\n"
     "}\n"
     "function conv(int a, float b)\n"
     "{\n"
     "    print(\"conv \", a, \" \", b, \"\\n\");\n"
     "}\n"
     "function keep(int v, string &t)\n"
     "{\n"
     "    t.append(\"%d\", v);\n"
     "}\n"
     "function pair(int a, int b)\n"
     "{\n"
     "    print(\"pair \", a, \" \", b, \"\\n\");\n"
     "}\n"},
    {"arguments of one operation on plain variables",
     "prototype down(int n, int &acc);\n"
     "prototype both(int a, float b);\n"
     "prototype viaref(int &v, float &w);\n"
     "int i, acc;\n"
     "float f;\n"
     "f = 1.25;\n"
     "down(6, acc);\n"
     "for (i = 0, i < 3, i++) { both(i - 1, f * i); both(f > 1.0, i + f); }\n"
     "viaref(acc, f);\n"
     "both(acc + 2147483647, f - f);\n"
     "print(\"acc=\", acc, \" f=\", f, \"\\n\");\n"
     "function down(int n, int &acc)\n"
     "{\n"
     "    int m;\n"
     "    if (n < 1) { return; }\n"
     "    m = n;\n"
     "    acc = acc + m;\n"
     "    down(n - 1, acc);\n"
     "    down(n - 3, acc);\n"
     "}\n"
     "function both(int a, float b)\n"
     "{\n"
     "    print(\"both \", a, \" \", b, \"\\n\");\n"
     "}\n"
     "function viaref(int &v, float &w)\n"
     "{\n"
     "    both(v * 2, w * v);\n"
     "    both(v >= 30, w < v);\n"
     "    w = w + 1.0;\n"
     "}\n"},
    {"references to objects and strings",
     "class node\n"
     "{\n"
     "    int v;\n"
     "    float w;\n"
     "}\n"
     "prototype walk(node &n, int depth, string &t);\n"
     "prototype bump(node &m, int k);\n"
     "node a;\n"
     "string s;\n"
     "int i;\n"
     "a.v = 1;\n"
     "a.w = 0.5;\n"
     "s = \"x\";\n"
     "walk(a, 4, s);\n"
     "for (i = 0, i < 3, i++) { bump(a, i % 2); }\n"
     "print(\"v=\", a.v, \" w=\", a.w, \" s=\", s, \"\\n\");\n"
     "function walk(node &n, int depth, string &t)\n"
     "{\n"
     "    n.v = n.v * 2 + depth;\n"
     "    t.append(\"%d\", depth);\n"
     "    if (depth > 0) { walk(n, depth - 1, t); }\n"
     "}\n"
     "function bump(node &m, int k)\n"
     "{\n"
     "    m.w = m.w + k * 1.5;\n"
     "    m.v = m.v + k;\n"
     "}\n"},
    {"divisions and remainders as arguments",
     "prototype split(int q, float h, int &acc);\n"
     "int i, w, d, acc;\n"
     "float g;\n"
     "w = 20;\n"
     "g = 3.0;\n"
     "for (i = 0, i < 6, i++) {\n"
     "    d = i - 3;\n"
     "    split(w / d, g / d, acc);\n"
     "    split(i % d, w / 4, acc);\n"
     "}\n"
     "print(\"acc=\", acc, \"\\n\");\n"
     "function split(int q, float h, int &acc)\n"
     "{\n"
     "    print(\"split \", q, \" \", h, \"\\n\");\n"
     "    acc = acc + q;\n"
     "}\n"},
    {"errors in arguments and callees",
     "prototype divide(int a, int b);\n"
     "prototype show(int v);\n"
     "int z, i;\n"
     "int l[];\n"
     "l.fill(1, 2);\n"
     "z = 0;\n"
     "show(l[5]);\n"
     "show(7 / z);\n"
     "for (i = 0, i < 2, i++) { divide(i, z); }\n"
     "print(\"end\\n\");\n"
     "function divide(int a, int b)\n"
     "{\n"
     "    print(\"divide \", a / b, \"\\n\");\n"
     "}\n"
     "function show(int v)\n"
     "{\n"
     "    print(\"show \", v, \"\\n\");\n"
     "}\n"},
    {"calls from expressions, values and threads",
     "prototype twice(int n);\n"
     "prototype worker(int n, int &total);\n"
     "int a, total;\n"
     "pfc p;\n"
     "a = twice(4) + twice(5);\n"
     "p = pfunc(@twice(6));\n"
     "p.call();\n"
     "thread::create(@worker(3, total), \"worker\");\n"
     "thread::sleep(50);\n"
     "print(\"a=\", a, \" total=\", total, \"\\n\");\n"
     "function twice(int n)\n"
     "{\n"
     "    print(\"twice \", n * 2, \"\\n\");\n"
     "}\n"
     "function worker(int n, int &total)\n"
     "{\n"
     "    int i;\n"
     "    for (i = 0, i < n, i++) { total = total + i; thread::sleep(1); }\n"
     "}\n"},
};

// The spare-cell limits a case runs under: the default, and under the address checker (which
// keeps no spares by default) the full count too, so that kept cells and frames run there.
std::vector<int32_t> spareCellLimits()
{
#if defined(__SANITIZE_ADDRESS__)
    return {-1, CScriptVars::SPARE_CELLS};
#else
    return {-1};
#endif
}

// Sets the stacks' spare-cell limit for a scope (see CScriptVars::setSpareCellLimit).
struct SpareCellLimit {
    explicit SpareCellLimit(int32_t limit) { CScriptVars::setSpareCellLimit(limit); }
    ~SpareCellLimit() { CScriptVars::setSpareCellLimit(-1); }
};

// The fake clock's step per read that ends a slice of the default budget (2 ms) after one line.
constexpr int64_t kOneLinePerSlice = 2000000;

struct Trace {
    std::string report;
    std::vector<std::string> states;
};

// Runs the case's script on the fake clock and keeps the state after every frame.
Trace runTraced(const std::function<void(ScriptTestRunHooks&, Trace&)>& run, int64_t clockStep)
{
    Trace trace;
    ScriptTestRunHooks hooks;
    hooks.clockStep = clockStep;
    hooks.maxFrames = 400;
    hooks.afterFrame = [&trace](CScript& script) { trace.states.push_back(scriptTestSavedState(script)); };
    const uint64_t linesBefore = CScriptThread::executedLines();
    run(hooks, trace);
    trace.report += "lines executed: " + std::to_string(CScriptThread::executedLines() - linesBefore) + "\n";
    return trace;
}

// The run with plans and the run without them, from the same thread-id counter.
void expectSameWithoutPlans(const std::function<void(ScriptTestRunHooks&, Trace&)>& run, int64_t clockStep)
{
    const uint32_t ids = CScriptThread::idCounter();
    const Trace planned = runTraced(run, clockStep);
    CScriptThread::restoreIdCounter(ids);
    Trace general;
    {
        CallPlansOff off;
        general = runTraced(run, clockStep);
    }
    EXPECT_EQ(planned.report, general.report);
    ASSERT_EQ(planned.states.size(), general.states.size());
    for (size_t frame = 0; frame < planned.states.size(); ++frame)
        ASSERT_EQ(planned.states[frame], general.states[frame]) << "saved state after frame " << frame + 1;
}

void runCallCase(const CallCase& callCase, ScriptTestRunHooks& hooks, Trace& trace)
{
    CScript script;
    if (!script.setDirectCode(callCase.code) || !script.compile()) {
        trace.report = std::string("compile failed: ") + script.getError();
        return;
    }
    scriptTestRunCompiled(script, trace.report, hooks);
}

TEST(ScriptCallPlans, CallTableRunsAsTheGeneralSteps)
{
    for (const CallCase& callCase : kCallCases) {
        for (const int64_t clockStep : {kOneLinePerSlice, int64_t(-1)}) {
            SCOPED_TRACE(std::string(callCase.name) + (clockStep > 0 ? ", one line a slice" : ""));
            const auto run = [&callCase](ScriptTestRunHooks& hooks, Trace& trace) {
                runCallCase(callCase, hooks, trace);
            };
            expectSameWithoutPlans(run, clockStep);
        }
    }
}

// The same with the spare cells a stack keeps limited to a few (cells going back to the pool) and
// at their full count, which the stacks then keep even under the address checker.
TEST(ScriptCallPlans, CallTableRunsAsTheGeneralStepsWithFewOrManySpareCells)
{
    for (const int32_t limit : {2, CScriptVars::SPARE_CELLS}) {
        SpareCellLimit spares(limit);
        for (const CallCase& callCase : kCallCases) {
            SCOPED_TRACE(std::string(callCase.name) + ", spare cells " + std::to_string(limit));
            const auto run = [&callCase](ScriptTestRunHooks& hooks, Trace& trace) {
                runCallCase(callCase, hooks, trace);
            };
            expectSameWithoutPlans(run, -1);
        }
    }
}

TEST(ScriptCallPlans, CallTableShowsWhatTheCallsDid)
{
    // The general steps' results themselves, so that a fault shared by both ways shows too.
    const char* expected[] = {
        "byValue 3  7.000  2  7.500 \nbyValue -2147483648  2.750  14  4.000 \na=63  f=82.594 \n",
        // The array goes by value: the callee adds to its copy.
        "t=abc u=abcd\ns=abcd size=3  l[1]=50  p=4 ,1.500 \n",
        "fib 144 \n",
        "kept 42  0.500 \nkept 8  2.500 \n",
        "long 3  4 \nmany 46 \n",
        // An int by plain reference, a float for an int and a string for a reference leave the
        // short steps: what they made goes back.
        "take 5  15  3 \ntake 2  15  0 \ntake 5  40  5 \ntake 7  61  3 \ntake 2  63  1 \ntake 7  112  7 \n"
        "n=9  m=112  s=xx\n",
        // Every parameter converted as the general steps convert it; a frame with a local and
        // recursion; a parameter that outlives its frame.
        "mix 3  3.000  1  1.750 \nmix 7  2.000  2  -1.500 \nmix 12  12.000  2  2.250 \nmix 7  2.000  2  -1.500 \n"
        "n=21  acc=28  f=2.750  h=28.500  g=9 \n",
        // Expressions for int and float parameters, converted as the general steps convert them;
        // an argument with an effect keeps the order of the reads.
        "conv 8  7.000 \nconv 9  0.625 \npair 1  2 \npair 3  13 \nacc=1428  i=3  s=s135\n",
        // One operation on ints, floats, references and a comparison, read as the frame is made;
        // an int sum that wraps.
        "both -1  0.000 \nboth 1  1.250 \nboth 0  1.250 \nboth 1  2.250 \nboth 1  2.500 \nboth 1  3.250 \n"
        "both 62  38.750 \nboth 1  1.000 \nboth -2147483618  0.000 \nacc=31  f=2.250 \n",
        // A script-class object and a string by reference, passed on from a reference in recursion.
        "v=131  w=2.000  s=x43210\n",
        // Divisions and remainders read as the frame is made; a divisor of 0 or -1 asks the
        // expression, which fails or wraps.
        "split -6  -1.000 \nsplit 0  5.000 \nsplit -10  -1.500 \nsplit 1  5.000 \nsplit -20  -3.000 \nsplit 0  5.000 \n"
        "split 20  3.000 \nsplit 0  5.000 \nsplit 10  1.500 \nsplit 1  5.000 \nacc=-4 \n",
    };
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(kCallCases[k].name);
        CScript script;
        ASSERT_TRUE(script.setDirectCode(kCallCases[k].code) && script.compile()) << script.getError();
        std::string report;
        scriptTestRunCompiled(script, report);
        EXPECT_NE(report.find(expected[k]), std::string::npos) << report;
    }
}

TEST(ScriptCallPlans, RunCasesRunAsTheGeneralSteps)
{
    const std::filesystem::path cases = std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/run";
    for (const int32_t limit : spareCellLimits()) {
        SpareCellLimit spares(limit);
        SCOPED_TRACE("spare cells " + std::to_string(limit));
        for (const ScriptTestCase& testCase : scriptTestCases(cases, true)) {
            // A runaway recursion saved after every frame takes seconds with the sanitizers; the
            // unsliced run still compares its outcome.
            const bool deep = testCase.name.rfind("recursiondepth", 0) == 0 || testCase.name == "deeprecursion";
            for (const int64_t clockStep : {kOneLinePerSlice, int64_t(-1)}) {
                if (deep && clockStep > 0)
                    continue;
                SCOPED_TRACE(testCase.name + (clockStep > 0 ? ", one line a slice" : ""));
                const auto run = [&testCase, deep](ScriptTestRunHooks& hooks, Trace& trace) {
                    if (deep)
                        hooks.afterFrame = nullptr;
                    trace.report = scriptTestRunCase(testCase, hooks);
                };
                expectSameWithoutPlans(run, clockStep);
            }
        }
    }
}

// Runs frames of 2 ms until the script ends or the count is reached; what it printed.
std::string runFrames(CScript& script, int32_t frames, int32_t* framesRun = nullptr)
{
    testing::internal::CaptureStdout();
    int32_t frame = 0;
    while (frame < frames) {
        test::FakeClock::advanceMs(2);
        ++frame;
        if (script.process(2) != 0)
            break;
    }
    fflush(stdout);
    if (framesRun)
        *framesRun = frame;
    return testing::internal::GetCapturedStdout();
}

// A state saved after any line, inside a callee or between calls, loads into the script compiled
// again and runs on as the uninterrupted run.
TEST(ScriptCallPlans, AStateSavedAfterAnyLineLoadsAndRunsOn)
{
    // Frames of 2 ms, each clock read 2 ms on: a frame runs one line.
    test::FakeClock clock(kOneLinePerSlice);
    const char* recursion = "prototype count(int n, int &total, float half);\n"
                            "int total;\n"
                            "count(4, total, 0.5);\n"
                            "print(\"total \", total, \"\\n\");\n"
                            "function count(int n, int &total, float half)\n"
                            "{\n"
                            "    total = total + n * half;\n"
                            "    if (n > 0) { count(n - 1, total, half * 2); }\n"
                            "}\n";
    const char* codes[] = {kCallCases[0].code, kCallCases[1].code, kCallCases[3].code, kCallCases[6].code,
                           recursion};
    for (const int32_t limit : spareCellLimits()) {
        SpareCellLimit spares(limit);
        SCOPED_TRACE("spare cells " + std::to_string(limit));
        for (const char* code : codes) {
            SCOPED_TRACE(code);
            std::string whole;
            int32_t frames = 0;
            {
                CScript script;
                ASSERT_TRUE(script.setDirectCode(code) && script.compile() && script.start(nullptr))
                    << script.getError();
                whole = runFrames(script, 1000, &frames);
            }
            // One line a frame: a save lands inside every callee.
            ASSERT_GT(frames, 10);
            for (int32_t cut = 1; cut < frames; ++cut) {
                SCOPED_TRACE("saved after frame " + std::to_string(cut));
                _datastream stream(4096);
                std::string before;
                {
                    CScript script;
                    ASSERT_TRUE(script.setDirectCode(code) && script.compile() && script.start(nullptr));
                    before = runFrames(script, cut);
                    ASSERT_TRUE(script.saveState(stream)) << script.getError();
                }
                _datastream saved(stream.getData(), stream.getPosition());
                CScript script;
                ASSERT_TRUE(script.setDirectCode(code) && script.compile());
                ASSERT_TRUE(script.loadState(saved)) << script.getError();
                EXPECT_EQ(before + runFrames(script, 1000), whole);
            }
        }
    }
}

// The embedded call of a statement line.
CScriptLine* embeddedCall(CScript& script, int32_t lineIndex)
{
    CScriptLine* statement = script.lines.getLine(lineIndex);
    if (!statement || statement->getEmbeddedLines().size() != 1)
        return nullptr;
    auto* call = dynamic_cast<CScriptParamScriptLine*>(statement->getEmbeddedLines()[0]);
    return call && call->commandCode == SSC_CALLFUNCTION ? call : nullptr;
}

// A plan stays while the script's lines and class table stay (one stamp for both), and is made
// again once either changes; a call of plain parameters from plain variables and numbers takes
// the direct way.
TEST(ScriptCallPlans, APlanStaysWhileItsTablesStay)
{
    test::FakeClock clock;
    CScript script;
    ASSERT_TRUE(script.setDirectCode("prototype f(int a, float b, int &r);\n"
                                     "int x;\n"
                                     "float y;\n"
                                     "f(x, y, x);\n"
                                     "f(2, 0.5, x);\n"
                                     "function f(int a, float b, int &r)\n"
                                     "{\n"
                                     "    r = r + a + b;\n"
                                     "}\n") &&
                script.compile())
        << script.getError();
    CScriptLine* calls[] = {embeddedCall(script, 3), embeddedCall(script, 4)};
    ASSERT_TRUE(calls[0] && calls[1]);
    ASSERT_EQ(script.run(nullptr), 0) << script.getError();
    uint64_t stamps[2];
    for (int k = 0; k < 2; ++k) {
        const CScriptLine::CallPlan* plan = calls[k]->getCallPlan();
        ASSERT_TRUE(plan);
        EXPECT_TRUE(plan->direct);
        EXPECT_EQ(plan->tableStamp, script.currentStamp());
        stamps[k] = plan->tableStamp;
    }
    EXPECT_EQ(stamps[0], stamps[1]);
    const CScriptLine::CallPlan* kept = calls[0]->getCallPlan();
    ASSERT_EQ(script.run(nullptr), 0) << script.getError();
    EXPECT_EQ(calls[0]->getCallPlan(), kept);
    EXPECT_EQ(calls[0]->getCallPlan()->tableStamp, stamps[0]);

    ASSERT_TRUE(script.addClass("extra", nullptr, CScriptVarInt::factory, 0));
    EXPECT_EQ(script.currentStamp(), 0u);
    ASSERT_EQ(script.run(nullptr), 0) << script.getError();
    EXPECT_NE(script.currentStamp(), 0u);
    EXPECT_NE(script.currentStamp(), stamps[0]);
    EXPECT_EQ(calls[0]->getCallPlan()->tableStamp, script.currentStamp());
}

// What a thread's stack holds: each entry's name, type and value.
std::string stackText(CScriptVars& vars)
{
    std::string text;
    for (int32_t p = 0; p < vars.count(); ++p) {
        CScriptVar* var = vars.varAt(p);
        char value[64];
        if (var->isFloat())
            snprintf(value, sizeof(value), "%g", static_cast<double>(var->getFloatValue()));
        else
            snprintf(value, sizeof(value), "%d", var->getValue());
        text += std::string(vars.nameAt(p)) + ":" + (var->isReference() ? "reference" : var->getTypeName()) + "=" +
                value + " ";
    }
    return text;
}

// A plan is made for the script a call lands in: the same call line into a script compiled again
// with another definition at the label's line makes the new definition's frame, as the general
// steps do.
TEST(ScriptCallPlans, APlanFollowsTheScriptItsCallLandsIn)
{
    test::FakeClock clock;
    CScript caller;
    ASSERT_TRUE(caller.setDirectCode("prototype f(int a, float b, int c);\n"
                                     "f(7, 2.5, 9);\n"
                                     "function f(int a, float b, int c)\n"
                                     "{\n"
                                     "}\n") &&
                caller.compile())
        << caller.getError();
    // The statement's call is embedded in its expression.
    CScriptLine* statement = caller.lines.getLine(1);
    ASSERT_TRUE(statement && statement->getEmbeddedLines().size() == 1);
    auto* call = dynamic_cast<CScriptParamScriptLine*>(statement->getEmbeddedLines()[0]);
    ASSERT_TRUE(call && call->commandCode == SSC_CALLFUNCTION);

    struct Target {
        const char* code;
        const char* stack;
    };
    // The label's line (2) defines a function of other parameters each time; a literal argument
    // to a reference parameter makes none, parameters beyond the definition's are left out.
    const Target targets[] = {
        {"int x;\nx = 1;\nfunction g(float q, int r, float s)\n{\n}\n",
         "__funcblockbegin:block=2 q:float=7 r:int=2 s:float=9 line 4"},
        {"int x;\nint y;\nfunction h(int z)\n{\n    y = z;\n}\n", "__funcblockbegin:block=2 z:int=7 line 4"},
        {"int x;\nx = 1;\nfunction g(float q, int r, float s)\n{\n}\n",
         "__funcblockbegin:block=2 q:float=7 r:int=2 s:float=9 line 4"},
        {"float w;\nw = 2;\nfunction k(int &r, float s, int t)\n{\n}\n",
         "__funcblockbegin:block=2 s:float=2.5 t:int=9 line 4"},
    };
    CScript target;
    for (const Target& each : targets) {
        SCOPED_TRACE(each.code);
        ASSERT_TRUE(target.setDirectCode(each.code) && target.compile()) << target.getError();
        std::string stacks[2];
        for (int way = 0; way < 2; ++way) {
            CallPlansOff* off = way == 1 ? new CallPlansOff : nullptr;
            CScriptThread* thread = target.threads.create("t");
            thread->lineIndex = 1;
            ASSERT_TRUE(scriptCallFunction(call, thread, false));
            stacks[way] = stackText(thread->vars) + "line " + std::to_string(thread->lineIndex);
            delete off;
        }
        EXPECT_EQ(stacks[0], each.stack);
        EXPECT_EQ(stacks[0], stacks[1]);
    }
}

}  // namespace
}  // namespace zq
