#include <gtest/gtest.h>

#include <fstream>

#include "scripttestharness.h"

namespace zq {
namespace {

// Every script of the folder compiles and runs on a fake clock; its compile messages and
// everything it prints are exactly the expected report.
TEST(ScriptFiles, RunReportsMatchExpected)
{
    const std::filesystem::path folder = scriptTestFolder(
        "ZQ_SCRIPT_RUN_TEST_DIR", std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/run");
    const std::vector<ScriptTestCase> cases = scriptTestCases(folder, true);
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
