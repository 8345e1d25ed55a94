/*
 * Checks severity logging through a hook that records each call it receives. A message passes when
 * its level is not above the log level, while errors pass at any level and also become the calling
 * thread's last error. The fixture installs the hook and afterwards restores the default level.
 */
#include "zqgen_lib/diagnostics/log.h"

#include "capturelog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace zq;
using zq::test::CapturedLog;
using Calls = std::vector<std::string>;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturedLog::clear();
        setSeverityLogHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        // Hook and level outlive a test, so both are put back; otherwise a raised level would leak
        // into the next one.
        setSeverityLogHook(nullptr);
        setLogLevel(kDefaultLogLevel);
    }
};

}  // namespace

TEST_F(LogTest, LevelsUpToTheLogLevelPassInThreeCalls)
{
    EXPECT_EQ(getLogLevel(), 3);
    logInfo(4, "hidden %d", 4);
    logWarning(4, "hidden too");
    EXPECT_TRUE(CapturedLog::calls().empty());

    logInfo(3, "loaded %s", "map");
    logWarning(1, "100%% sure");
    // One message reaches the hook as tag, text and line end. The text is formatted even without
    // arguments, so %% becomes a single percent sign.
    EXPECT_EQ(CapturedLog::calls(), (Calls{"[i:3] ", "loaded map", "\n", "[W:1] ", "100% sure", "\n"}));

    CapturedLog::clear();
    setLogLevel(5);
    logInfo(5, "now shown");
    EXPECT_EQ(CapturedLog::joined(), "[i:5] now shown\n");
}

TEST_F(LogTest, ErrorsAlwaysPassAndBecomeTheThreadsLastError)
{
    setLogLevel(0);
    logError("cannot open '%s'", "a.txt");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"[E] ", "cannot open 'a.txt'", "\n"}));
    EXPECT_STREQ(getLastErrorText().text(), "cannot open 'a.txt'");

    logError("second");
    EXPECT_STREQ(getLastErrorText().text(), "second");
}

TEST_F(LogTest, LastErrorsAreKeptPerThread)
{
    logError("main thread's");
    std::string otherBefore;
    std::string otherAfter;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        otherBefore = getLastErrorText().text();
        logError("other thread's");
        otherAfter = getLastErrorText().text();
    });
    // The workers log at the same time as the other thread, so a shared error text would be
    // overwritten here.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i] {
            for (int n = 0; n < 50; ++n)
                logError("worker %d line %d", i, n);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A new thread starts with an empty last error, although the main thread has already logged
    // one.
    EXPECT_EQ(otherBefore, "");
    EXPECT_EQ(otherAfter, "other thread's");
    EXPECT_STREQ(getLastErrorText().text(), "main thread's");
}

TEST_F(LogTest, TextIsCutAt65535Characters)
{
    const std::string longText(66000, 'w');
    logWarning(0, "%s", longText.c_str());
    ASSERT_EQ(CapturedLog::calls().size(), 3u);
    // Element 1 is the text between tag and line end; its last 465 characters are gone.
    EXPECT_EQ(CapturedLog::calls()[1].size(), 65535u);
}
