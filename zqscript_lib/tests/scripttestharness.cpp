// The harness that compiles and runs the script case folders.

#include "scripttestharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/testsupport/queuedmsgbox.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scriptvarfile.h"

#include <unistd.h>

namespace zq {

namespace fs = std::filesystem;

namespace {

// Carriage returns are dropped so that texts compare equal whichever line endings they were saved
// with. A file that cannot be opened gives an empty text.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Runs the work with the current folder changed, and changes it back.
class CurrentFolder {
public:
    // The old folder is captured before the change. The current folder belongs to the whole
    // process, so these guards must nest.
    explicit CurrentFolder(const fs::path& folder) : previous(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path previous;
};

}  // namespace

fs::path scriptTestFolder(const char* environmentVariable, const fs::path& fallback)
{
    const char* named = environmentVariable ? getenv(environmentVariable) : nullptr;
    // A variable that is set but empty counts as unset.
    return (named && *named) ? fs::path(named) : fallback;
}

std::vector<ScriptTestCase> scriptTestCases(const fs::path& folder, bool run)
{
    std::vector<ScriptTestCase> cases;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened yields no cases instead of an
    // exception, and scriptTestCheckFolder then fails on the empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".script")
            continue;
        ScriptTestCase testCase;
        testCase.name = entry.path().stem().string();
        // scriptTestRunCase changes to the parent of the script's folder; a relative path such as
        // cases/a.script would leave that parent empty.
        testCase.script = fs::absolute(entry.path());
        testCase.expected = fs::absolute(entry.path()).replace_extension(".expected");
        testCase.run = run;
        cases.push_back(std::move(testCase));
    }
    // Directory iteration has no defined order, so sorting by name keeps runs repeatable.
    std::sort(cases.begin(), cases.end(),
              [](const ScriptTestCase& a, const ScriptTestCase& b) { return a.name < b.name; });
    return cases;
}

bool scriptTestUpdating()
{
    const char* update = getenv("ZQ_SCRIPT_TEST_UPDATE");
    return update && strcmp(update, "1") == 0;
}

std::string scriptTestSavedState(CScript& script)
{
    _datastream stream(4096);
    if (!script.saveState(stream))
        return std::string("save failed: ") + script.getError();
    // The state is binary and may contain zero bytes, so the length is given explicitly from the
    // stream position.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getPosition()));
}

std::string scriptTestExpected(const ScriptTestCase& testCase)
{
    return readText(testCase.expected);
}

void scriptTestCheckFolder(const fs::path& folder, bool run)
{
    const std::vector<ScriptTestCase> cases = scriptTestCases(folder, run);
    ASSERT_FALSE(cases.empty()) << "no scripts in " << folder;
    for (const ScriptTestCase& testCase : cases) {
        const std::string report = scriptTestRunCase(testCase);
        // In update mode the report overwrites the expected file and nothing is compared.
        if (scriptTestUpdating()) {
            std::ofstream(testCase.expected, std::ios::binary) << report;
            continue;
        }
        EXPECT_EQ(report, scriptTestExpected(testCase)) << "script " << testCase.script;
    }
}

std::string scriptTestRunCase(const ScriptTestCase& testCase, const ScriptTestRunHooks& hooks)
{
    const fs::path folder = testCase.script.parent_path();
    CurrentFolder inParent(folder.parent_path());
    // The script is loaded by a path relative to the folder above its own: /data/cases/a.script
    // runs in /data and loads as cases\a.script.
    const std::string gamePath = folder.filename().string() + "\\" + testCase.script.filename().string();

    std::unique_ptr<CScript> engine = hooks.makeScript ? hooks.makeScript() : std::make_unique<CScript>();
    CScript& script = *engine;
    std::string report;
    testing::internal::CaptureStdout();
    bool compiled = script.loadFile(gamePath.c_str());
    if (compiled)
        compiled = script.compile();
    // GoogleTest allows one stdout capture at a time, so this one must end before
    // scriptTestRunCompiled starts its own.
    report += testing::internal::GetCapturedStdout();
    report += script.getError();
    report += compiled ? "compile: ok\n" : "compile: failed\n";
    if (compiled && testCase.run)
        scriptTestRunCompiled(script, report, hooks);
    return report;
}

namespace {

// Options a script gives itself in comment lines: "//@start name" (the start label),
// "//@frames n" (the most frames to run; 2000 unless given), "//@clockstep n" (nanoseconds the
// fake counter moves on every read, so that slices end by time; 0 unless given).
struct RunOptions {
    std::string startLabel;
    int32_t frames = 2000;
    int64_t clockStep = 0;
};

RunOptions runOptionsOf(const CScript& script)
{
    RunOptions options;
    for (const auto& part : script.codeParts) {
        std::istringstream lines(part->text);
        std::string line;
        // A directive counts only when its key is the first word of a line, and a repeated
        // directive overrides the earlier one.
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "//@start")
                words >> options.startLabel;
            else if (key == "//@frames")
                words >> options.frames;
            else if (key == "//@clockstep")
                words >> options.clockStep;
        }
    }
    return options;
}

// Crash-log entries of the error dialog are not written to a file while testing.
bool ignoreCrashLog(const char*)
{
    return true;
}

}  // namespace

void scriptTestRunCompiled(CScript& script, std::string& report, const ScriptTestRunHooks& hooks)
{
    constexpr int32_t kFrameMs = 16;
    RunOptions options = runOptionsOf(script);
    // A negative hook value means not given. The hook's clock step replaces the script's, but
    // maxFrames can only lower the limit: against 2000, 500 gives 500 and 3000 leaves 2000.
    if (hooks.clockStep >= 0)
        options.clockStep = hooks.clockStep;
    if (hooks.maxFrames >= 0 && hooks.maxFrames < options.frames)
        options.frames = hooks.maxFrames;
    // Created before start, so the run reads the fake counter from its beginning; its destructor
    // puts the normal source back.
    test::FakeClock clock(options.clockStep);
    // Files the script reads and writes live in a temporary folder.
    const fs::path files = fs::temp_directory_path() / ("zq_script_run_" + std::to_string(getpid()));
    // The process id in the folder name keeps test processes that run side by side apart.
    fs::create_directories(files);
    CScriptVarFile::setRoots(files.string(), files.string());
    platform::ScopedQueuedMessageBox box;  // unanswered boxes get their first button
    CScriptThread::setCrashLogWriter(ignoreCrashLog);
    testing::internal::CaptureStdout();
    std::string outcome;
    if (!script.start(options.startLabel.empty() ? nullptr : options.startLabel.c_str())) {
        outcome = std::string("run: cannot start: ") + script.getError() + "\n";
    } else {
        int32_t frame = 0;
        for (; frame < options.frames; ++frame) {
            // The clock moves 16 ms before each call to process, even with a clock step of 0, so
            // waits measured on this counter can run out.
            test::FakeClock::advanceMs(kFrameMs);
            if (hooks.beforeFrame)
                hooks.beforeFrame(script);
            // The afterFrame hook runs before the result is examined, so it also sees the frame
            // that ends the run.
            const int32_t result = script.process(kFrameMs);
            if (hooks.afterFrame)
                hooks.afterFrame(script);
            // Leaving here keeps outcome empty and frame below the limit, which is reported as
            // ended. Using up all 2000 frames gives "stopped after 2000 frames" instead.
            if (result == 4096)
                break;
            if (result == 256) {
                // The thread stays on its failing line: report once and stop.
                outcome += std::string("run: ") + script.getError() + "\n";
                break;
            }
        }
        if (outcome.empty())
            outcome = frame < options.frames ? "run: ended\n" : "run: stopped after " + std::to_string(frame) + " frames\n";
    }
    // Buffered output is pushed out before the capture is read. The report then lists printed
    // text, dialogs and outcome in that fixed order, not in the order they happened.
    fflush(stdout);
    report += testing::internal::GetCapturedStdout();
    for (const platform::MessageBoxRequest& shown : box.box.shown())
        report += "dialog '" + shown.caption + "':\n" + shown.text + "\n";
    report += outcome;
    // The writer and the roots are static settings that would carry over into the next case. The
    // roots are reset before their folder is removed, and the error code keeps a failed removal
    // from throwing.
    CScriptThread::setCrashLogWriter(nullptr);
    CScriptVarFile::resetRoots();
    std::error_code error;
    fs::remove_all(files, error);
}

}  // namespace zq
