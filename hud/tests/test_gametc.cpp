// The game text container: lines leaving one per period of game time.
#include "hud/gametc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

// lastLine() is the index of the line still being written, so stopping before it collects just the
// finished lines.
std::vector<std::string> lines(const CGameTC& tc)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < tc.lastLine(); ++i)
        out.push_back(tc.lineText(i));
    return out;
}

// Runs game frames of the length until the total time.
void frames(CGameTC& tc, int32_t total, int32_t frame = 100)
{
    // Time passes in whole frames, so a total that is not a multiple of the frame length is
    // rounded up.
    for (int32_t t = 0; t < total; t += frame)
        tc.expire(frame);
}

TEST(GameTC, LinesLeaveOnePerPeriodAndLaterLinesDoNotRestartIt)
{
    CGameTC tc;
    EXPECT_EQ(tc.capacity(), 15);
    EXPECT_EQ(tc.lLinePeriodMs, 15000);
    // Time spent empty earns nothing: the first line printed afterwards still stays for its full
    // 15000 ms.
    tc.expire(100000);
    tc.print("first\n");
    tc.print("second\n");
    frames(tc, 5000);
    tc.print("third\n");
    // 5000 + 9900 = 14900 ms since the first line, so the next frame of 100 ends the period. The
    // third line neither restarted it nor gets a period counted from its own printing.
    frames(tc, 9900);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{"first", "second", "third"}));
    frames(tc, 100);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{"second", "third"}));
    frames(tc, 15000);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{"third"}));
    frames(tc, 15000);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{}));
}

TEST(GameTC, APausedGameKeepsItsLines)
{
    CGameTC tc;
    tc.print("stays\n");
    frames(tc, 14000);
    // A paused game passes frames of 0 ms. However many arrive, the period stands at 14000 until
    // the last 1000 complete it.
    for (int i = 0; i < 1000; ++i)
        tc.expire(0);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{"stays"}));
    tc.expire(1000);
    EXPECT_EQ(lines(tc), (std::vector<std::string>{}));
}

TEST(GameTC, ASixteenthLinePushesTheOldestOut)
{
    CGameTC tc;
    for (int i = 0; i < 16; ++i)
        tc.print((std::to_string(i) + "\n").c_str());
    EXPECT_EQ(tc.lastLine(), 14);
    EXPECT_STREQ(tc.lineText(0), "2");
    EXPECT_STREQ(tc.lineText(13), "15");
}

TEST(GameTC, ANewPeriodLengthAppliesFromTheNextPeriod)
{
    CGameTC tc;
    tc.print("a\nb\nc\n");
    frames(tc, 1000);
    // The period already running ends at 1000 + 13900 + 100 = 15000 ms. The new length then
    // removes the second line after 2000 more.
    tc.lLinePeriodMs = 2000;
    frames(tc, 13900);
    EXPECT_EQ(lines(tc).size(), 3u) << "the running period keeps its length";
    frames(tc, 100);
    EXPECT_EQ(lines(tc).size(), 2u);
    frames(tc, 2000);
    EXPECT_EQ(lines(tc).size(), 1u);
    tc.clear();
    EXPECT_EQ(tc.lastLine(), 0);
}

TEST(GameTC, TheProgramWideContainer)
{
    // The container is shared by the whole program, so lines left by an earlier test must go
    // before index 0 is checked.
    g_gameTC.clear();
    GameTCAddText("fontdelta = 2\n");
    EXPECT_STREQ(g_gameTC.lineText(0), "fontdelta = 2");
    GameTCExpire(15000);
    EXPECT_EQ(g_gameTC.lastLine(), 0);
}

}  // namespace
}  // namespace zq
