// Tests of compiling scripts: the compile case folder.

#include <gtest/gtest.h>

#include "scripttestharness.h"

namespace zq {
namespace {

// Every script of the folder compiles (or fails) with exactly the expected messages.
TEST(ScriptFiles, CompileReportsMatchExpected)
{
    scriptTestCheckFolder(
        scriptTestFolder("ZQ_SCRIPT_TEST_DIR", std::filesystem::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/compile"));
}

}  // namespace
}  // namespace zq
