// The chat on screen: keys reach the input line only while the chat is open, Enter and Escape are
// the chat's own, the lines land in the game text container and leave with its period, and the
// chat area draws a party's line on its band without the two-character prefix.
#include "hud/chatlinewindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "behaviour/party/partycolors.h"
#include "commands/session/chatline.h"
#include "gui/tests/fakepresentation.h"
#include "gui/textwindows/singlelinewindows.h"
#include "hud/gametc.h"
#include "hud/tests/hudtest.h"
#include "platform/input/virtualkeys.h"

namespace zq::test {
namespace {

class ChatInputLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWindowPresentation(&presentation);
        g_chatMode = kChatClosed;
        destroyChatInputLine();
    }
    void TearDown() override
    {
        g_chatMode = kChatClosed;
        destroyChatInputLine();
        SetWindowPresentation(nullptr);
    }
    static bool key(uint64_t code) { return chatLineHandleInput(0, WND_KEYDOWN, code, 0); }
    static bool type(const char* text)
    {
        bool taken = true;
        for (const char* c = text; *c; ++c)
            taken = chatLineHandleInput(0, WND_CHAR, uint8_t(*c), 0) && taken;
        return taken;
    }

    FakePresentation presentation;
};

TEST_F(ChatInputLineTest, WithTheChatClosedNoKeyReachesTheInputLine)
{
    EXPECT_FALSE(type("ab"));
    EXPECT_FALSE(key(platform::VK_BACK));
    EXPECT_FALSE(key(platform::VK_RETURN));
    EXPECT_EQ(chatInputLine(), nullptr);
    EXPECT_STREQ(chatInputText(), "");
}

TEST_F(ChatInputLineTest, TheOpenLineTakesTextEnterStaysForTheChatKeyAndEscapeLeaves)
{
    g_chatMode = kChatToAll;
    EXPECT_TRUE(type("hello"));
    EXPECT_TRUE(key(platform::VK_BACK));
    EXPECT_STREQ(chatInputText(), "hell");
    // Enter is taken but leaves the text for the chat key to send.
    EXPECT_TRUE(key(platform::VK_RETURN));
    EXPECT_STREQ(chatInputText(), "hell");
    EXPECT_EQ(g_chatMode, kChatToAll);
    EXPECT_TRUE(key(platform::VK_ESCAPE));
    EXPECT_EQ(g_chatMode, kChatClosed);
    EXPECT_STREQ(chatInputText(), "");
    EXPECT_FALSE(type("x"));
}

class ChatAreaTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        savedColor = g_partyColors[2];
        g_partyColors[2] = 0xFF2040C0u;
        g_gameTC.clear();
        installChatArea();
    }
    void TearDown() override
    {
        setChatSink(nullptr);
        setChatInputText(nullptr);
        g_gameTC.clear();
        g_partyColors[2] = savedColor;
        HudTest::TearDown();
    }
    uint32_t savedColor = 0;
};

TEST_F(ChatAreaTest, LinesGoToTheGameTextContainerAndLeaveOneByOne)
{
    chatPrintInfo("first");
    chatPrint(-1, "second");
    ASSERT_EQ(chatLineCount(), 2);
    EXPECT_STREQ(g_gameTC.lineText(0), "(i) first");
    EXPECT_STREQ(g_gameTC.lineText(1), "\\0 second");
    expireChatLines(CGameTC::kDefaultLinePeriodMs - 1);
    EXPECT_EQ(chatLineCount(), 2);
    expireChatLines(1);
    ASSERT_EQ(chatLineCount(), 1);
    EXPECT_STREQ(g_gameTC.lineText(0), "\\0 second");
    expireChatLines(CGameTC::kDefaultLinePeriodMs);
    EXPECT_EQ(chatLineCount(), 0);
}

TEST_F(ChatAreaTest, APartysLineShowsOnItsBandWithoutThePrefix)
{
    chatPrintInfo("info");
    g_gameTC.print("\\2<Ann> yo\n");
    const std::vector<std::string> lines = record([&] { drawChatLines(*engine, 1024, fonts.font(0)); });
    // Font 0: lines 10 high; the text starts at a quarter of 1024. Party 2's colour at 35 percent:
    // 0x20, 0x40, 0xC0 become 0x0B, 0x16, 0x43.
    EXPECT_TRUE(holdsInOrder(lines, {"font", "blend 4", "color FFFFFFFF", "text 256,0 (i) info", "blend 113",
                                     "color FF0B1643", "rect 256,10 1023,19", "blend 4", "color FFFFFFFF",
                                     "text 256,10 <Ann> yo"}))
        << joined(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "rect 256,10 1023,19"), 1) << joined(lines);
}

TEST_F(ChatAreaTest, AnEmptyAreaDrawsNothing)
{
    EXPECT_TRUE(record([&] { drawChatLines(*engine, 1024, fonts.font(0)); }).empty());
}

}  // namespace
}  // namespace zq::test
