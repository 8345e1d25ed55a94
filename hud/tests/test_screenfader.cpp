// The screen fader: colours over real time, halved durations, fades that restart from the colour
// shown, and its save block.
#include "hud/screenfader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "zqgen_lib/io/datastream.h"

namespace zq {
namespace {

// Exercises the shared g_screenFader through the free functions and reads the packed colour back,
// with alpha in its top byte. The fixture puts a fresh fader in the global before and after each
// test, so no colour or running fade carries over. Tests start a fade, move time on with frames()
// and compare colours exactly, which pins the truncation as well as the timing. The last test also
// writes the state to a stream and loads it into a second fader.
class ScreenFaderTest : public ::testing::Test {
protected:
    void SetUp() override { g_screenFader = CScreenFader(); }
    void TearDown() override { g_screenFader = CScreenFader(); }

    // Frames of the length until the total time, as the frames advance it.
    static void frames(int32_t total, int32_t frame = 16)
    {
        // The last step is cut to what remains, so the steps add up to exactly the total: 1000 is
        // 62 frames of 16 and one of 8.
        for (int32_t t = 0; t < total; t += frame)
            ScreenFaderAdvance(std::min(frame, total - t));
    }
};

TEST_F(ScreenFaderTest, BeforeAnyCallTheScreenIsOpaqueBlack)
{
    EXPECT_EQ(g_screenFader.getColor(), 0xFF000000u);
    EXPECT_TRUE(ScreenFaderIsVisible());
    // Passing time alone must not clear the black; only a started fade does.
    frames(5000);
    EXPECT_EQ(g_screenFader.getColor(), 0xFF000000u);
}

TEST_F(ScreenFaderTest, AFadeInIsHalfwayAfterOneSecondAndClearAfterTwo)
{
    ScreenFaderFadeIn();
    frames(1000);
    EXPECT_EQ(g_screenFader.getColor(), 0x7F000000u);  // 127.5 truncated
    EXPECT_TRUE(ScreenFaderIsVisible());
    frames(1000);
    EXPECT_EQ(g_screenFader.getColor(), 0x00000000u);
    EXPECT_FALSE(ScreenFaderIsVisible());
}

TEST_F(ScreenFaderTest, DurationsAreHalvedAndFadesOfNoLengthShowTheirTargetAtOnce)
{
    const struct {
        int32_t duration;
        // The halves drop their fraction, so 3 gives 1 and 1 gives 0, and a negative duration
        // gives 0 instead of a negative period.
        int32_t period;
    } cases[] = {{16000, 8000}, {3, 1}, {1, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        // Each case needs this reset, because the one before it left the target colour showing.
        ScreenFaderSet(0xFF000000u);
        ScreenFaderFadeTo(0x80FF0000u, c.duration);
        EXPECT_EQ(g_screenFader.m_fadeTicker.period, c.period) << c.duration;
        if (c.period <= 0) {
            // Nothing would ever move it on: a script waiting for the fade would hang.
            EXPECT_EQ(g_screenFader.getColor(), 0x80FF0000u) << c.duration;
            EXPECT_EQ(g_screenFader.getColor(), g_screenFader.lTargetColor) << c.duration;
        } else {
            EXPECT_NE(g_screenFader.getColor(), 0x80FF0000u) << c.duration;
            frames(c.period);
            EXPECT_EQ(g_screenFader.getColor(), 0x80FF0000u) << c.duration;
        }
    }
}

TEST_F(ScreenFaderTest, AFadeOutBegunHalfwayThroughAFadeInStartsFromHalfTransparent)
{
    ScreenFaderFadeIn();
    frames(1000);
    ScreenFaderFadeOut();
    // The new fade starts from the colour shown at that moment, so the screen does not jump when a
    // fade is interrupted.
    EXPECT_EQ(g_screenFader.lStartColor, 0x7F000000u);
    EXPECT_EQ(g_screenFader.getColor(), 0x7F000000u);
    frames(1000);
    // 127 + (255 - 127) / 2 = 191
    EXPECT_EQ(g_screenFader.getColor(), 0xBF000000u);
    frames(1000);
    EXPECT_EQ(g_screenFader.getColor(), 0xFF000000u);
}

TEST_F(ScreenFaderTest, ChannelsBlendByTruncation)
{
    ScreenFaderSet(0x00000000u);
    ScreenFaderFadeTo(0xFFFFFFFFu, 2000);  // 1,000 ms
    frames(500);
    // Halfway, each channel stands at 127.5 and is cut to 127, 0x7F; rounding would give 0x80.
    EXPECT_EQ(g_screenFader.getColor(), 0x7F7F7F7Fu);
}

TEST_F(ScreenFaderTest, TheSaveBlockIsTwentySixBytesFieldByField)
{
    ScreenFaderSet(0xFF000000u);
    ScreenFaderFadeTo(0x11223344u, 1000);
    // 200 of the 500 ms period, so the block is saved in the middle of a fade.
    frames(200);
    g_screenFader.sReserved = 0x0102;
    g_screenFader.fReserved = 1.5f;
    _datastream s(64);
    ASSERT_TRUE(g_screenFader.save(s));
    ASSERT_EQ(s.getSize(), CScreenFader::kSaveSize);
    const uint8_t* b = s.getData();
    const std::vector<uint8_t> bytes(b, b + s.getSize());
    const std::vector<uint8_t> expected = {
        0xF4, 0x01, 0, 0,  // period 500
        0xC8, 0, 0, 0,     // elapsed 200
        0, 0,              // repeat, paused
        1, 0,              // ticks of the last advance
        0x02, 0x01,        // reserved
        0x44, 0x33, 0x22, 0x11,  // target
        0, 0, 0, 0xFF,           // start
        0, 0, 0xC0, 0x3F,        // 1.5f
    };
    // The tick count of the last advance is whatever that advance reported.
    std::vector<uint8_t> want = expected;
    // Only the low byte is patched; the high byte keeps the table's 0, which fits tick counts
    // below 256.
    want[10] = uint8_t(g_screenFader.m_fadeTicker.ticks);
    EXPECT_EQ(bytes, want);

    CScreenFader loaded;
    _datastream in(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.m_fadeTicker.period, 500);
    EXPECT_EQ(loaded.m_fadeTicker.elapsed, 200);
    EXPECT_EQ(loaded.sReserved, 0x0102);
    EXPECT_EQ(loaded.lTargetColor, 0x11223344u);
    EXPECT_EQ(loaded.lStartColor, 0xFF000000u);
    EXPECT_EQ(loaded.fReserved, 1.5f);
    // The shown colour has no field of its own in the block, so this checks that it can be worked
    // out again from the loaded fields.
    EXPECT_EQ(loaded.getColor(), g_screenFader.getColor());
}

}  // namespace
}  // namespace zq
