#include "platform/process/process.h"

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace zq::platform;
using zq::platform::test::TempFolder;

TEST(Process, RunsAnArgumentVectorWithoutShell)
{
    TempFolder temp;
    const std::string marker = temp.path() + "/a b;touch x";
    // One argument, spaces and ';' included: a shell would have split it.
    const int32_t pid = runProcess({"touch", marker}, true);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(std::ifstream(marker).good());
    EXPECT_FALSE(std::ifstream(temp.path() + "/x").good());
    EXPECT_FALSE(processExists(pid));
}

TEST(Process, FailsWithoutProgram)
{
    EXPECT_EQ(runProcess({}, true), 0);
    EXPECT_EQ(runProcess({"zq-no-such-program-here"}, true), 0);
}

TEST(Process, WithoutWaitRunsAndIsReaped)
{
    const int32_t pid = runProcess({"sleep", "0.2"}, false);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processExists(pid));
    EXPECT_GT(processMemory(pid) + processMemory(int32_t(getpid())), 0u);
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = !processExists(pid);
    }
    EXPECT_TRUE(ended) << "a finished child must not linger as a zombie";
    EXPECT_EQ(processMemory(-1), 0u);
}

TEST(Process, ShellOpenVerbsAndResults)
{
    TempFolder temp;
    const std::string file = temp.path() + "/doc.txt";
    std::ofstream(file) << "x";

    EXPECT_STREQ(shellVerbFor(temp.path()), "explore");
    EXPECT_STREQ(shellVerbFor(file), "open");
    EXPECT_STREQ(shellVerbFor(temp.path() + "/missing"), "open");

    setShellOpener({"true"});
    EXPECT_EQ(shellOpen(file), 0);
    EXPECT_EQ(shellOpen(temp.path()), 0);
    EXPECT_EQ(shellOpen(temp.path() + "/missing.txt"), 2);
    EXPECT_EQ(shellOpen(""), 2);

    setShellOpener({"false"});
    EXPECT_EQ(shellOpen(file), 1);

    setShellOpener({"zq-no-such-opener"});
    EXPECT_NE(shellOpen(file), 0);
    setShellOpener({});
}

TEST(Process, ShellOpenPassesThePathAsOneArgument)
{
    TempFolder temp;
    const std::string file = temp.path() + "/name with space.txt";
    std::ofstream(file) << "x";
    // "test -f <path>" succeeds only when the path arrives as one argument.
    setShellOpener({"test", "-f"});
    EXPECT_EQ(shellOpen(file), 0);
    setShellOpener({});
}
