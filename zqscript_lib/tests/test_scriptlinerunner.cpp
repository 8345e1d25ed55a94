// The slice's line loop runs the simple lines itself instead of handing each to the thread's
// step: both ways must be indistinguishable. Every run case and the saved-game scripts run both
// ways, in slices of 1, 2, 3, 7 and unlimited lines, and must print the same and save the same
// state, byte for byte, after every frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/queuedmsgbox.h"
#include "platform/tests/tempfolder.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/tests/scripttestharness.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
constexpr int32_t kFrameMs = 16;
// Frames looked at per run: enough for every case to reach its threads, locks and errors.
constexpr int32_t kMaxFrames = 100;

// The fake clock's step per read that ends a slice of the default budget (2 ms) after that many
// lines; 0 lines: the script's own step (the clock stands still unless the script asks).
int64_t clockStepFor(int32_t sliceLines)
{
    return sliceLines > 0 ? 2000000 / sliceLines : -1;
}

// What a run shows: its report (with the count of executed lines) and the script's saved state
// after every frame.
struct Trace {
    std::string report;
    std::vector<std::string> states;
};

// Runs the work twice from the same thread-id counter: first with every line handed to the step,
// then as a slice runs lines; both traces.
std::pair<Trace, Trace> runBothWays(const std::function<Trace()>& work)
{
    const uint32_t ids = CScriptThread::idCounter();
    auto counted = [&work]() {
        const uint64_t linesBefore = CScriptThread::executedLines();
        Trace trace = work();
        trace.report += "lines executed: " + std::to_string(CScriptThread::executedLines() - linesBefore) + "\n";
        return trace;
    };
    CScriptThread::setStepEveryLine(true);
    Trace stepped = counted();
    CScriptThread::setStepEveryLine(false);
    CScriptThread::restoreIdCounter(ids);
    Trace looped = counted();
    return {std::move(stepped), std::move(looped)};
}

void expectSameTrace(const Trace& stepped, const Trace& looped)
{
    EXPECT_EQ(stepped.report, looped.report);
    ASSERT_EQ(stepped.states.size(), looped.states.size());
    for (size_t frame = 0; frame < stepped.states.size(); ++frame)
        ASSERT_EQ(stepped.states[frame], looped.states[frame]) << "saved state after frame " << frame + 1;
}

TEST(ScriptLineLoop, RunCasesRunAsStepByStep)
{
    const fs::path cases = std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/run";
    for (const ScriptTestCase& testCase : scriptTestCases(cases, true)) {
        for (int32_t sliceLines : {1, 2, 3, 7, 0}) {
            // A runaway recursion ends 32767 calls deep in one slice; saving that stack takes
            // seconds with the sanitizers (the run case test checks its outcome).
            if (sliceLines == 0 && testCase.name.rfind("recursiondepth", 0) == 0)
                continue;
            SCOPED_TRACE(testCase.name + " in slices of " + std::to_string(sliceLines) + " lines");
            auto run = [&testCase, sliceLines]() {
                Trace trace;
                ScriptTestRunHooks hooks;
                hooks.clockStep = clockStepFor(sliceLines);
                hooks.maxFrames = kMaxFrames;
                hooks.afterFrame = [&trace](CScript& script) { trace.states.push_back(scriptTestSavedState(script)); };
                trace.report = scriptTestRunCase(testCase, hooks);
                return trace;
            };
            const auto [stepped, looped] = runBothWays(run);
            expectSameTrace(stepped, looped);
        }
    }
}

// The game script of the save-game tests, under its console script.
Trace runGameUnderConsole(int64_t clockStep)
{
    Trace trace;
    test::FakeClock clock(clockStep);
    platform::ScopedQueuedMessageBox box;
    CScript console;
    CScript game;
    testing::internal::CaptureStdout();
    if (console.loadFile("state\\console.script") && console.compile() && console.start(nullptr)) {
        test::FakeClock::advanceMs(kFrameMs);
        console.process(kFrameMs);
        game.setParentThread(console.threads.at(0));
        if (game.loadFile("state\\game.script") && game.compile() && game.start(nullptr)) {
            for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
                test::FakeClock::advanceMs(kFrameMs);
                const int32_t result = game.process(kFrameMs);
                trace.states.push_back(scriptTestSavedState(game));
                if (result != 0) {
                    trace.report += "result " + std::to_string(result) + "\n";
                    break;
                }
            }
        }
    }
    fflush(stdout);
    trace.report = testing::internal::GetCapturedStdout() + trace.report + console.getError() + game.getError();
    return trace;
}

TEST(ScriptLineLoop, SaveGameScriptsRunAsStepByStep)
{
    platform::test::TempFolder folder(true);
    const fs::path from = fs::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/state";
    fs::create_directories("state");
    for (const char* name : {"console.script", "game.script"})
        fs::copy_file(from / name, fs::path("state") / name);
    for (int32_t sliceLines : {1, 2, 3, 7, 0}) {
        SCOPED_TRACE("slices of " + std::to_string(sliceLines) + " lines");
        const auto [stepped, looped] =
            runBothWays([sliceLines]() { return runGameUnderConsole(sliceLines > 0 ? clockStepFor(sliceLines) : 0); });
        if (sliceLines == 0)
            EXPECT_NE(looped.report.find("history 6"), std::string::npos) << looped.report;
        expectSameTrace(stepped, looped);
    }
}

// The plan follows the lines: a script compiled again runs its new lines, also when the new
// program has the same number of lines.
TEST(ScriptLineLoop, ScriptCompiledAgainRunsItsNewLines)
{
    test::FakeClock clock;
    CScript script;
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
        const int32_t result = script.run(nullptr);
        fflush(stdout);
        printed += testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << script.getError();
    }
    EXPECT_EQ(printed, "10 \n88 \n7 \n");
}

}  // namespace
}  // namespace zq
