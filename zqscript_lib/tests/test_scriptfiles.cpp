#include <gtest/gtest.h>

#include <fstream>

#include "scripttestharness.h"

namespace zq {
namespace {

// Every script of the folder compiles (or fails) with exactly the expected messages.
TEST(ScriptFiles, CompileReportsMatchExpected)
{
    const std::filesystem::path folder =
        scriptTestFolder("ZQ_SCRIPT_TEST_DIR", std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/compile");
    const std::vector<ScriptTestCase> cases = scriptTestCases(folder);
    ASSERT_FALSE(cases.empty()) << "no scripts in " << folder;
    for (const ScriptTestCase& testCase : cases) {
        const std::string report = scriptTestRunCase(testCase);
        if (scriptTestUpdating()) {
            std::ofstream(testCase.expected, std::ios::binary) << report;
            continue;
        }
        EXPECT_EQ(report, scriptTestExpected(testCase)) << "script " << testCase.script;
    }
}

}  // namespace
}  // namespace zq
