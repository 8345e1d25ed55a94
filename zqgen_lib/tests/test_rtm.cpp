/*
 * Checks the run-time measurement manager: a tree of named timers, fed by begin and end pairs,
 * with a history that advances one slot per frame. Most tests replace the clock by fakeCounter, so
 * they set g_fakeCounter before begin and end and get exact durations. Misuse is reported through
 * raised messages, which RaiseCapture collects.
 */
#include "zqgen_lib/diagnostics/rtmmgr.h"

#include <gtest/gtest.h>

#include "zqgen_lib/tests/raisecapture.h"

namespace zq {
namespace {

int64_t g_fakeCounter = 1;

int64_t fakeCounter()
{
    return g_fakeCounter;
}

// Each test gets its own manager, and the shared counter goes back to 1 so that no test depends on
// the one before.
struct RtmTest : ::testing::Test {
    RtmTest()
    {
        g_fakeCounter = 1;
        mgr.setCounter(&fakeCounter, 1000);  // one tick per millisecond
    }
    _rtmMgr mgr;
};

TEST_F(RtmTest, AddCreatesParentsByPath)
{
    _rtmData* c = mgr.add("a/b/c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "a/b/c");
    ASSERT_EQ(mgr.measurements.size(), 1u);
    _rtmData* a = mgr.measurements[0].get();
    EXPECT_EQ(a->name, "a");
    ASSERT_EQ(a->children.size(), 1u);
    EXPECT_EQ(a->children[0]->name, "a/b");
    ASSERT_EQ(a->children[0]->children.size(), 1u);
    EXPECT_EQ(a->children[0]->children[0].get(), c);
    EXPECT_EQ(mgr.find("A/B/C"), c);
    EXPECT_EQ(mgr.find("a/b/d"), nullptr);

    test::RaiseCapture raised;
    // Parents created on the way count as present, so "A" is refused as well; names are compared
    // without case.
    EXPECT_EQ(mgr.add("a/b/c"), nullptr);
    EXPECT_EQ(mgr.add("A"), nullptr);
    EXPECT_EQ(raised.messages(), (std::vector<std::string>{"_rtmMgr::add => a/b/c already present...",
                                                           "_rtmMgr::add => A already present..."}));
    EXPECT_NE(mgr.add("a/x"), nullptr);
    EXPECT_EQ(a->children.size(), 2u);
    EXPECT_EQ(c->timeHistory.size(), 200u);
}

TEST_F(RtmTest, NestedBracketsCountAsOneInterval)
{
    _rtmData* m = mgr.add("m");
    g_fakeCounter = 100;
    mgr.begin(m);
    g_fakeCounter = 150;
    // Only the outermost pair is timed: 400 - 100 = 300. The inner pair neither restarts the clock
    // at 150 nor adds to the count.
    mgr.begin(m);
    mgr.end(m);
    g_fakeCounter = 400;
    mgr.end(m);
    EXPECT_EQ(m->count, 1);
    EXPECT_FLOAT_EQ(m->total, 300.0f);
    EXPECT_FLOAT_EQ(m->maximum, 300.0f);
    EXPECT_FLOAT_EQ(m->minimum, 300.0f);
    EXPECT_EQ(m->startCounter, 0);

    g_fakeCounter = 500;
    mgr.begin(m);
    g_fakeCounter = 510;
    mgr.end(m);
    EXPECT_EQ(m->count, 2);
    EXPECT_FLOAT_EQ(m->minimum, 10.0f);
    EXPECT_FLOAT_EQ(m->maximum, 300.0f);
    EXPECT_FLOAT_EQ(m->total, 310.0f);
}

TEST_F(RtmTest, EndWithoutBeginIsReportedAndLeavesMeasurementClosed)
{
    _rtmData* m = mgr.add("m");
    test::RaiseCapture raised;
    // The open count must stay at 0 instead of going negative, or the next begin would not open
    // the measurement. The pair below then gives 30 - 10 = 20.
    mgr.end(m);
    EXPECT_EQ(raised.messages(), (std::vector<std::string>{"_rtmMgr::end => m already closed..."}));
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->openCount, 0);
    g_fakeCounter = 10;
    mgr.begin(m);
    g_fakeCounter = 30;
    mgr.end(m);
    EXPECT_EQ(m->count, 1);
    EXPECT_FLOAT_EQ(m->total, 20.0f);
}

TEST_F(RtmTest, PausedManagerMeasuresNothing)
{
    _rtmData* m = mgr.add("m");
    mgr.setPaused(true);
    mgr.begin(m);
    mgr.end(m);
    EXPECT_EQ(m->openCount, 0);
    EXPECT_EQ(m->count, 0);
    mgr.setPaused(false);
}

TEST_F(RtmTest, HistoryKeepsPerFrameCountsAndGraphWraps)
{
    _rtmData* m = mgr.add("m");
    mgr.beginFrame();
    mgr.beginFrame();  // nested frame brackets count as one frame
    for (int i = 0; i < 3; ++i) {
        mgr.begin(m);
        // Each pass takes 2 ticks, so the frame records a count of 3 and a time of 6 ms.
        g_fakeCounter += 2;
        mgr.end(m);
    }
    // This closes only the inner bracket; the history slot advances with the outermost endFrame.
    mgr.endFrame();
    EXPECT_EQ(m->historyIndex, 0);
    mgr.endFrame();
    EXPECT_EQ(m->historyIndex, 1);
    EXPECT_EQ(*m->lastFrameCount(), 3);
    mgr.beginFrame();
    mgr.endFrame();
    EXPECT_EQ(*m->lastFrameCount(), 0);

    std::vector<_rtmGraphPoint> points;
    // Two frames later the graph starts at slot 2; slots 0 and 1 are its last two points.
    EXPECT_FLOAT_EQ(mgr.getIntGraph("m", 6.0f, points), 3.0f);
    ASSERT_EQ(points.size(), 200u);
    // y is 1 - value / scale, so larger values lie nearer 0: slot 0 gives 1 - 3 / 6 = 0.5, and
    // slot 1, an empty frame, gives 1. x is index / 200, which puts point 100 at 0.5.
    EXPECT_FLOAT_EQ(points[198].y, 0.5f);
    EXPECT_FLOAT_EQ(points[199].y, 1.0f);
    EXPECT_FLOAT_EQ(points[0].x, 0.0f);
    EXPECT_NEAR(points[100].x, 0.5f, 1e-4f);
    // The time of 6 against a scale of 3 would give 1 - 2 = -1, hence the clamp to 0.
    EXPECT_FLOAT_EQ(mgr.getFloatGraph("m", 3.0f, points), 6.0f);
    EXPECT_FLOAT_EQ(points[198].y, 0.0f);  // clamped at the scale
    EXPECT_FLOAT_EQ(mgr.getIntGraph("none", 1.0f, points), 0.0f);

    // The history wraps after 200 frames.
    for (int i = 0; i < 198; ++i) {
        mgr.beginFrame();
        mgr.endFrame();
    }
    EXPECT_EQ(m->historyIndex, 0);

    mgr.clearAll();
    EXPECT_EQ(m->count, 0);
    EXPECT_FLOAT_EQ(m->total, 0.0f);
}

TEST_F(RtmTest, SetHistoryLengthRenewsEveryArray)
{
    _rtmData* c = mgr.add("a/c");
    c->countHistory[0] = 9;
    c->historyIndex = 5;
    // Called without an argument, it keeps the length at 200. The measurement sits below "a", so
    // the renewal has to reach children too, and the recorded 9 is discarded.
    mgr.setHistoryLength();
    EXPECT_EQ(mgr.historyLength, 200);
    EXPECT_EQ(c->countHistory.size(), 200u);
    EXPECT_EQ(c->countHistory[0], 0);
}

TEST(RtmMgr, RealCounterMeasuresNonNegativeTime)
{
    _rtmMgr mgr;
    _rtmData* m = mgr.add("real");
    mgr.begin(m);
    mgr.end(m);
    EXPECT_EQ(m->count, 1);
    // Both readings may fall on the same tick, so zero is a valid result.
    EXPECT_GE(m->total, 0.0f);
    EXPECT_EQ(&_rtmMgr::getInstance(), &_rtmMgr::getInstance());
}

}  // namespace
}  // namespace zq
