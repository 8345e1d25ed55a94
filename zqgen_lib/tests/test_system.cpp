/*
 * Exercises the thread, process, registry, shell and folder wrappers through real threads,
 * programs and environment variables. The registry tests point the store at a temporary folder,
 * and the shell tests put a command in place of the opener; both settings are reset at the end of
 * their test, so others start from the defaults.
 */
#include "zqgen_lib/system/system.h"

#include "zqgen_lib/diagnostics/log.h"

#include "platform/files/registry.h"
#include "platform/process/process.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq;
using zq::platform::test::TempFolder;

namespace {

// The thread function receives an untyped pointer, so the cast must name exactly the type passed
// to startThread().
void setFlag(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

}  // namespace

TEST(System, StartThreadRunsTheFunction)
{
    std::atomic<bool> ran{false};
    ASSERT_NE(startThread(setFlag, &ran), 0u);
    // There is no handle to join, so this polls for at most 500 * 10 ms, about five seconds.
    for (int i = 0; i < 500 && !ran; ++i)
        sleepMilliseconds(10);
    EXPECT_TRUE(ran.load());
}

TEST(System, RunProcessWaitsAndReportsFailure)
{
    EXPECT_GT(runProcess({"true"}, true), 0);
    EXPECT_EQ(runProcess({"zq-no-such-program-here"}, false), 0);
    EXPECT_FALSE(processExists(0));
}

TEST(System, ReadRegistryValueFitsTheBuffer)
{
    TempFolder temp;
    platform::setRegistryFolder(temp.path());
    char buffer[8] = "keep";
    EXPECT_FALSE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");

    ASSERT_TRUE(platform::writeRegistryValue("software\\daltrix\\Brimel", "Path", "/opt/b"));
    EXPECT_TRUE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/opt/b");

    ASSERT_TRUE(platform::writeRegistryValue("software\\daltrix\\Brimel", "Path", "/opt/br"));
    // Seven characters and the terminator fill the eight bytes exactly.
    EXPECT_TRUE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, 8));
    ASSERT_TRUE(platform::writeRegistryValue("software\\daltrix\\Brimel", "Path", "/opt/bri"));
    EXPECT_FALSE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, 8)) << "no room for the 0";
    platform::setRegistryFolder("");
}

TEST(System, ShellOpenFailureIsLoggedWithTheResultCode)
{
    TempFolder temp;
    platform::setShellOpener({"true"});
    EXPECT_EQ(shellOpen(temp.path().c_str()), 0);

    const std::string missing = temp.path() + "/missing.txt";
    EXPECT_EQ(shellOpen(missing.c_str()), -1);
    EXPECT_EQ(std::string(getLastErrorText().text()), "ShellExecute '" + missing + "' failed with: 2");
    platform::setShellOpener({});
}

TEST(System, AppDataFolderFollowsTheEnvironment)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because setenv() may invalidate the pointer that getenv() returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/zq-data-home", 1);
    EXPECT_STREQ(getAppDataFolder().text(), "/tmp/zq-data-home");
    if (saved)
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
