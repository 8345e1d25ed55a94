#include "zqgen_lib/system.h"

#include "platform/registry.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq;
using zq::test::TempFolder;

namespace {

void setFlag(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

}  // namespace

TEST(System, StartThreadRunsTheFunction)
{
    std::atomic<bool> ran{false};
    ASSERT_NE(startThread(setFlag, &ran), 0u);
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
    EXPECT_TRUE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, 8));
    ASSERT_TRUE(platform::writeRegistryValue("software\\daltrix\\Brimel", "Path", "/opt/bri"));
    EXPECT_FALSE(readRegistryValue("software\\daltrix\\Brimel", "Path", buffer, 8)) << "no room for the 0";
    platform::setRegistryFolder("");
}
