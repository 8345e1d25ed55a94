// The dedicated server's console text: dropping the oldest lines, following the newest output,
// and the visible tail.
#include "hud/consolebuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace zq {
namespace {

// The lines "from" to "to" joined by line breaks, without a final one.
std::string numbered(int from, int to)
{
    // The break goes before every number but the first, so appending the result leaves its last
    // line open: numbered(2, 4) is "2\n3\n4".
    std::string text;
    for (int i = from; i <= to; ++i)
        text += (i > from ? "\n" : "") + std::to_string(i);
    return text;
}

TEST(ConsoleBuffer, StartsWithABannerLineAndNeedsInit)
{
    CConsoleBuffer buffer;
    buffer.append("ignored before init\n");
    EXPECT_FALSE(buffer.exists());
    EXPECT_EQ(buffer.visibleText(), "");
    buffer.init();
    ASSERT_FALSE(buffer.text().empty());
    EXPECT_EQ(buffer.text().find('\n'), buffer.text().size() - 1) << "one line ending in a break";
    buffer.append("x");
    EXPECT_EQ(buffer.visibleText(), buffer.text());
    buffer.free();
    // After free() the buffer behaves as it did before init(): its text is empty, and an append is
    // dropped without failing.
    EXPECT_EQ(buffer.visibleText(), "");
    buffer.append("after free");
    EXPECT_EQ(buffer.text(), "");
}

TEST(ConsoleBuffer, TwentyFiveLinesWithTwentyVisibleShowSixToTwentyFive)
{
    CConsoleBuffer buffer;
    buffer.init();
    buffer.append(numbered(2, 25).c_str());  // the banner is line 1
    // firstLine() counts from 0. The banner and 2 to 25 make 25 lines, and 25 - 20 visible = 5,
    // which is the line numbered 6.
    EXPECT_EQ(buffer.firstLine(), 5);
    EXPECT_EQ(buffer.visibleText(), numbered(6, 25));
    // 26 lines would all fit in 30, so a freshly computed first line would be 0. It stays at 5
    // because appending can only move it forward.
    buffer.setVisibleLines(30);
    buffer.append("\n26");
    EXPECT_EQ(buffer.firstLine(), 5) << "never lowered by appending";
}

TEST(ConsoleBuffer, AFullBufferDropsItsOldestLinesFirst)
{
    CConsoleBuffer buffer;
    buffer.init();
    const std::string banner = buffer.text();
    // Banner, the "a" line and its break add up to exactly 4990 characters, which still fit. The
    // closing break opens a third, empty line, so with one visible line the first line is 2.
    buffer.append((std::string(4990 - banner.size() - 1, 'a') + "\n").c_str());
    buffer.setVisibleLines(1);
    buffer.append("");
    ASSERT_EQ(buffer.text().size(), 4990u);
    ASSERT_EQ(buffer.firstLine(), 2);
    // With 20 lines visible the next append has no reason to raise the first line, so the step
    // from 2 to 1 can come only from the dropped banner.
    buffer.setVisibleLines(20);
    buffer.append(std::string(20, 'b').c_str());
    EXPECT_TRUE(buffer.text() == std::string(4990 - banner.size() - 1, 'a') + "\n" + std::string(20, 'b'));
    EXPECT_EQ(buffer.firstLine(), 1) << "lowered with the dropped line";
}

TEST(ConsoleBuffer, TextsWithoutBreaksAndOverlongTexts)
{
    CConsoleBuffer buffer;
    buffer.init();
    const size_t banner = buffer.text().size();
    // This time no break follows the "a" run. Once the banner is gone the text holds no break at
    // all, so the next overflow finds no line to cut and drops everything.
    buffer.append(std::string(4990 - banner, 'a').c_str());
    buffer.append(std::string(20, 'b').c_str());
    EXPECT_EQ(buffer.text().find('a'), 0u) << "the banner line dropped";
    EXPECT_EQ(buffer.text().size(), 4990u - banner + 20u);
    buffer.append(std::string(30, 'c').c_str());
    EXPECT_EQ(buffer.text(), std::string(30, 'c')) << "a text without breaks is emptied";
    EXPECT_EQ(buffer.firstLine(), 0);

    // The 9001 characters exceed the buffer by themselves, so just the last kCapacity - 1 of them
    // remain, wherever a line starts.
    const std::string huge = std::string(3000, 'x') + "\n" + std::string(6000, 'y');
    buffer.append(huge.c_str());
    EXPECT_EQ(buffer.text().size(), static_cast<size_t>(CConsoleBuffer::kCapacity - 1));
    EXPECT_TRUE(buffer.text() == huge.substr(huge.size() - (CConsoleBuffer::kCapacity - 1)));
}

TEST(ConsoleBuffer, ProgramWideBufferFollowsTheWindowHeight)
{
    ConsoleBufferInit();
    ConsoleBufferSetClientHeight(13 * 3 + 12);
    ConsoleBufferAppend(numbered(2, 6).c_str());
    EXPECT_EQ(ConsoleBufferGetText(), numbered(4, 6));
    ConsoleBufferFree();
    EXPECT_EQ(ConsoleBufferGetText(), "");
    // The program-wide buffer outlives this test, so its height is put back to twenty lines.
    ConsoleBufferSetClientHeight(20 * 13);
}

}  // namespace
}  // namespace zq
