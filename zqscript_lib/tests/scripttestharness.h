#pragma once
// The data-driven script test: every "<name>.script" in a folder is compiled (and, once compiled,
// run); what it reports must equal "<name>.expected" beside it.
//
// The report of one case is, in this order: what the compile printed (#print), the compile
// messages, the line "compile: ok" or "compile: failed", then what running the script adds.
// Scripts are loaded as "<folder name>\<file>" from the folder's parent, so messages name them the
// same way wherever the folder lies.
//
// Environment: ZQ_SCRIPT_TEST_DIR names another folder of cases; ZQ_SCRIPT_TEST_UPDATE=1 writes
// each report into its expected file instead of comparing (review the difference before committing).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CScript;

struct ScriptTestCase {
    std::string name;
    std::filesystem::path script;
    std::filesystem::path expected;
    // Compiled scripts are also run (see scriptTestRunCompiled).
    bool run = false;
};

// The folder named by the environment variable, else the fallback.
std::filesystem::path scriptTestFolder(const char* environmentVariable, const std::filesystem::path& fallback);
// The cases of a folder, sorted by name; with run, each compiled script is also run.
std::vector<ScriptTestCase> scriptTestCases(const std::filesystem::path& folder, bool run = false);
// What a caller sets for a run instead of the script's own options, and a look after every frame.
struct ScriptTestRunHooks {
    int64_t clockStep = -1;  // the fake counter's step per read; -1: the script's own
    int32_t maxFrames = -1;  // at most this many frames; -1: the script's own count
    std::function<void(CScript&)> afterFrame;
    // A look before every frame (a game test moves its world there).
    std::function<void(CScript&)> beforeFrame;
    // Makes the engine the case compiles and runs on; a plain engine when empty.
    std::function<std::unique_ptr<CScript>()> makeScript;
};

// Compiles (and runs) one case; its report.
std::string scriptTestRunCase(const ScriptTestCase& testCase, const ScriptTestRunHooks& hooks = {});
// The expected report ("\r\n" read as "\n"); empty when the file is missing.
std::string scriptTestExpected(const ScriptTestCase& testCase);
// True when reports are written into the expected files instead of being compared.
bool scriptTestUpdating();
// Checks every case of the folder: its report equals the expected one (or, when updating, is
// written into it). Fails when the folder holds no script.
void scriptTestCheckFolder(const std::filesystem::path& folder, bool run = false);

// The script's saved state as bytes, or "save failed: " and the error.
std::string scriptTestSavedState(CScript& script);

// Runs a compiled script on a fake clock, frame by frame (16 ms each) until it ends, and appends
// what it printed, the dialogs it showed and how it ended to the report. Options in comment lines
// of the script: "//@start name" runs the function name as start label, "//@frames n" stops after
// n frames (default 2000).
void scriptTestRunCompiled(CScript& script, std::string& report, const ScriptTestRunHooks& hooks = {});

}  // namespace zq
