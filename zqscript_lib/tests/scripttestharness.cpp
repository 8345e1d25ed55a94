#include "scripttestharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "zqscript_lib/script.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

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
    return (named && *named) ? fs::path(named) : fallback;
}

std::vector<ScriptTestCase> scriptTestCases(const fs::path& folder)
{
    std::vector<ScriptTestCase> cases;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".script")
            continue;
        ScriptTestCase testCase;
        testCase.name = entry.path().stem().string();
        testCase.script = fs::absolute(entry.path());
        testCase.expected = fs::absolute(entry.path()).replace_extension(".expected");
        cases.push_back(std::move(testCase));
    }
    std::sort(cases.begin(), cases.end(),
              [](const ScriptTestCase& a, const ScriptTestCase& b) { return a.name < b.name; });
    return cases;
}

bool scriptTestUpdating()
{
    const char* update = getenv("ZQ_SCRIPT_TEST_UPDATE");
    return update && strcmp(update, "1") == 0;
}

std::string scriptTestExpected(const ScriptTestCase& testCase)
{
    return readText(testCase.expected);
}

std::string scriptTestRunCase(const ScriptTestCase& testCase)
{
    const fs::path folder = testCase.script.parent_path();
    CurrentFolder inParent(folder.parent_path());
    const std::string gamePath = folder.filename().string() + "\\" + testCase.script.filename().string();

    CScript script;
    std::string report;
    testing::internal::CaptureStdout();
    bool compiled = script.loadFile(gamePath.c_str());
    if (compiled)
        compiled = script.compile();
    report += testing::internal::GetCapturedStdout();
    report += script.getError();
    report += compiled ? "compile: ok\n" : "compile: failed\n";
    if (compiled)
        scriptTestRunCompiled(script, report);
    return report;
}

void scriptTestRunCompiled(CScript&, std::string&)
{
    // Running compiled scripts comes with the runtime.
}

}  // namespace zq
