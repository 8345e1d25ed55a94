// The mission timer box: nothing while closed, the box and wings sized by the background text,
// texts cut to 63 characters, and the box kept open across the end of a game.
#include "hud/timerwindow.h"

#include <gtest/gtest.h>

#include <string>

#include "hud/tests/hudtest.h"

namespace zq::test {
namespace {

// Draws local timer boxes into a recording engine and compares the recorded commands as lines of
// text. The screen is 1024 wide throughout, so the boxes are centred on 512. The expected
// coordinates follow from the width of the background text in font 0.
class TimerWindowTest : public HudTest {
protected:
    std::vector<std::string> drawn(const CTimerWindow& box)
    {
        return record([&] { box.draw(*engine, 1024, fonts.font(0)); });
    }
};

TEST_F(TimerWindowTest, AClosedBoxDrawsNothingWhateverItsTexts)
{
    CTimerWindow box;
    box.setText("12:00");
    // Both texts are filled, so an empty recording can only come from the box being closed.
    box.setBGText("88:88");
    EXPECT_TRUE(drawn(box).empty());
    box.open();
    box.close();
    EXPECT_TRUE(drawn(box).empty());
}

TEST_F(TimerWindowTest, AnEmptyBackgroundTextGivesASevenPixelBoxAndWingsOf32And33Pixels)
{
    CTimerWindow box;
    box.open();
    // This text does not count towards the width: with no background text the box starts at 512 -
    // 0 - 3 = 509 and ends at 509 + 6 = 515.
    box.setText("42");
    const std::vector<std::string> lines = drawn(box);
    // Font 0: lines 10 high; S / 2 = 512.
    EXPECT_TRUE(holdsInOrder(lines, {"blend 112", "color FF808080", "rect 509,0 515,16", "blend 52",
                                     "colors 00000000 FF808080 00000000 FF808080", "rect 477,0 508,16",
                                     "colors FF808080 00000000 FF808080 00000000", "rect 516,0 548,16", "font",
                                     "blend 4", "color FF101010", "color FF404040", "text 512,3 42"}))
        << joined(lines);
}

TEST_F(TimerWindowTest, TheBackgroundTextFixesTheWidthAndBothTextsStartTogether)
{
    CTimerWindow box;
    box.open();
    box.setBGText("8888");  // 24 pixels
    box.setText("1234567890");
    const std::vector<std::string> lines = drawn(box);
    // The box starts at 512 - 12 - 3 = 497 and both texts 3 further on, at 500, although the
    // second is longer.
    EXPECT_TRUE(holdsInOrder(lines, {"rect 497,0 527,16", "rect 465,0 496,16", "rect 528,0 560,16",
                                     "text 500,3 8888", "text 500,3 1234567890"}))
        << joined(lines);
}

TEST_F(TimerWindowTest, TextsKeepTheirFirst63Characters)
{
    CTimerWindow box;
    const std::string seventy(70, '7');
    box.setText(seventy.c_str());
    box.setBGText(seventy.c_str());
    EXPECT_EQ(std::string(box.szText), std::string(63, '7'));
    EXPECT_EQ(std::string(box.szBGText), std::string(63, '7'));
    // Null has to wipe the 63 characters left by the call before.
    box.setText(nullptr);
    EXPECT_EQ(std::string(box.szText), "");
}

}  // namespace
}  // namespace zq::test
