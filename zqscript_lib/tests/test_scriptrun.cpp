// Tests of running scripts: the run case folder.

#include <gtest/gtest.h>

#include "scripttestharness.h"

namespace zq {
namespace {

// Every script of the folder compiles and runs on a fake clock; its compile messages and
// everything it prints are exactly the expected report.
TEST(ScriptFiles, RunReportsMatchExpected)
{
    scriptTestCheckFolder(scriptTestFolder("ZQ_SCRIPT_RUN_TEST_DIR",
                                           std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/run"),
                          true);
}

}  // namespace
}  // namespace zq
