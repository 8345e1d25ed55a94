// The sample-run support itself: a run that a fatal failure leaves without end() still gives standard
// output back, so the failure's message and the tests after it are seen.
#include "app/tests/sampleserver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace zq;

namespace {

CObjectWorld* g_runWorld = nullptr;

void failInsideARun()
{
    CObjectWorld world;
    g_runWorld = &world;
    test::SampleRun sample(world);
    std::printf("printed inside the run\n");
    ASSERT_TRUE(false) << "a fatal failure inside the run";
    sample.end();
}

TEST(SampleRunTest, AFatalFailureInsideARunEndsItAndFreesTheCapture)
{
    EXPECT_FATAL_FAILURE(failInsideARun(), "a fatal failure inside the run");
    // With the capture still held, a second capture would stop the whole test program here.
    testing::internal::CaptureStdout();
    std::printf("after the run");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after the run");
    EXPECT_NE(&objectWorld(), g_runWorld) << "the run put the game's own world back";
}

TEST(SampleRunTest, EndAnswersWhatTheRunPrintedOnce)
{
    CObjectWorld world;
    test::SampleRun sample(world);
    std::printf("one line\n");
    std::fflush(stdout);
    const std::string output = sample.end();
    EXPECT_EQ(output.substr(0, 9), "one line\n") << output;
    EXPECT_EQ(sample.end(), "") << "a second end has nothing more to give back";
}

}  // namespace
