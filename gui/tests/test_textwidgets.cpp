// The rich-text widget (line breaks, layout only on a size change) and the chat box with the chat
// service and two clients on loopback: the pending rows, users and messages, the send gap, "%"
// and the "+" names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/engine/gfxcache.h"
#include "gfx/tests/enginetest.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/textwidgets.h"
#include "net/chatclients.h"
#include "net/tests/servicenodes.h"
#include "zqgen_lib/markup/content.h"

namespace zq::test {
namespace {

// Draws the rich-text widget and the chat box on a null engine and checks their row logs, texts
// and layout counts. The widgets depend on shared globals (g_guiState, the chat client slots, the
// content factory and the chat box timers), so the fixture sets or resets these around each test.
// The chat tests add a real service and clients: a test waits until the network state has arrived
// and then draws, because the box takes new users and messages into its logs when drawn.
class TextWidgetTest : public NullEngineTest {
protected:
    // The base goes first because it provides the engine used below. Clock and chat timers restart
    // together, or a send time from an earlier test could block a send here. Every font id maps to
    // the same test font, so sizes do not depend on the id.
    void SetUp() override
    {
        NullEngineTest::SetUp();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        setContentFactory(_content_bm::create);
        contentIconsReset();
        g_guiState.gfx = engine.get();
        for (int32_t id = 0; id < GuiState::kFontCount; ++id)
            g_guiState.setFont(id, fonts.font(0));
        g_guiState.setFocused(nullptr);
        g_guiState.clock = 0;
        ChatBoxWidget::resetTimers();
    }
    // Undoes SetUp in reverse: the globals let go of the fonts and the engine before the base
    // class takes the engine down.
    void TearDown() override
    {
        g_chatClients[0] = nullptr;
        g_chatClients[1] = nullptr;
        g_guiState.setFocused(nullptr);
        for (int32_t id = 0; id < GuiState::kFontCount; ++id)
            g_guiState.setFont(id, nullptr);
        g_guiState.gfx = nullptr;
        g_guiState.clock = 0;
        setContentFactory(nullptr);
        contentIconsReset();
        NullEngineTest::TearDown();
    }
    // Runs one complete frame. Layout comes first, as a widget must know its size before it draws;
    // the caches are unlocked once the pipe has ended.
    void draw(Widget& widget)
    {
        widget.layout(nullptr);
        engine->beginPipe();
        widget.draw(nullptr);
        engine->endPipe();
        engine->gfxCachesUnlock();
        engine->clearPipe();
    }

    TestFonts fonts;
};

TEST_F(TextWidgetTest, ABackslashAndNBreakTheLineAndOnlyASizeChangeLaysTheTextOutAgain)
{
    // The doubled backslash puts two characters, a backslash and an n, into the text, and the
    // widget turns them into one real line break.
    RTFWidget rtf("about", 10, 10, 300, 100, "<cf>first\\nsecond</cf>");
    EXPECT_EQ(rtf.text(), "<cf>first\nsecond</cf>");
    ASSERT_EQ(rtf.log().rowCount(), 1);
    draw(rtf);
    EXPECT_EQ(rtf.layoutCount(), 1);
    // Two lines of font 0.
    const int32_t twoLines = rtf.log().getHeight();
    EXPECT_GT(twoLines, 0);
    // Repeated frames at the same size must reuse the layout; below, a narrower width and a new
    // text each cost one more.
    draw(rtf);
    draw(rtf);
    EXPECT_EQ(rtf.layoutCount(), 1);
    rtf.setDesignSize(200, 100);
    draw(rtf);
    EXPECT_EQ(rtf.layoutCount(), 2);
    rtf.setText("<cf>first second</cf>");
    draw(rtf);
    EXPECT_EQ(rtf.layoutCount(), 3);
    EXPECT_LT(rtf.log().getHeight(), twoLines);
    rtf.setText(nullptr);
    EXPECT_EQ(rtf.text(), "");
    EXPECT_EQ(rtf.log().rowCount(), 0);
}

TEST(ChatRows, PercentSignsAreProtectedPlusTextsShowTheNameInFont8AndAnUnpairedFieldIsLeftOut)
{
    // The input is a flat list of name;text; pairs. "Cy" has no text and yields no row, the
    // percent sign gets a backslash, and both leading plus signs of "++hi" are removed.
    EXPECT_EQ(ChatBoxWidget::chatRow("Ann;50% off;Bob;++hi;Cy;"),
              "<cf varwidth=1>Ann>  [c:AAFFFFFF]50\\% off[/c]</cf>\n"
              "<cf varwidth=1>[f:8]Bob>[/f]  [c:AAFFFFFF]hi[/c]</cf>\n");
    EXPECT_EQ(ChatBoxWidget::chatRow(""), "");
}

// Adds a chat service and the client "Ann" on one node, and on demand "Bob" on a second node.
class ChatBoxTest : public TextWidgetTest {
protected:
    ChatBoxTest() : hostNode(h.add()), otherNode(h.add())
    {
        hostNode.dispatch = false;
        otherNode.dispatch = false;
    }
    void SetUp() override
    {
        TextWidgetTest::SetUp();
        service = std::make_unique<CUSHChatService>(*hostNode.layer, &hostNode.bus);
        mine = std::make_unique<CUSHChatClient>(*hostNode.layer, "127.0.0.1", hostNode.address.port, 128, "Ann",
                                                &hostNode.bus);
        g_chatClients[0] = mine.get();
        // Work for the harness to repeat while a test waits. Without it neither side would process
        // messages. Bob is null until join().
        h.each = [this] {
            service->update();
            mine->update();
            if (other)
                other->update();
        };
    }
    // The global slot is emptied before its client is destroyed, and the clients go before the
    // service they talk to.
    void TearDown() override
    {
        g_chatClients[0] = nullptr;
        other.reset();
        mine.reset();
        service.reset();
        TextWidgetTest::TearDown();
    }
    // Waits until both clients list two users. The ASSERT leaves just this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void join()
    {
        other = std::make_unique<CUSHChatClient>(*otherNode.layer, "127.0.0.1", hostNode.address.port, 128, "Bob",
                                                 &otherNode.bus);
        ASSERT_TRUE(h.until([&] { return mine->users().size() == 2 && other->users().size() == 2; }));
    }
    void type(ChatBoxWidget& box, const std::string& text)
    {
        for (char c : text)
            box.handleEvent(GuiEvent{GUI_EV_CHAR, c, 0, 0});
    }
    // The clock is set before the event because the send gap is measured from it.
    void enterAt(ChatBoxWidget& box, int32_t clock)
    {
        g_guiState.clock = clock;
        box.handleEvent(GuiEvent{GUI_EV_CHAR, 13, 0, 0});
    }

    // Must stay above the two node references, which are initialised from it in declaration order.
    ServiceHarness h;
    ServiceNode& hostNode;
    ServiceNode& otherNode;
    std::unique_ptr<CUSHChatService> service;
    std::unique_ptr<CUSHChatClient> mine;
    std::unique_ptr<CUSHChatClient> other;
};

TEST_F(ChatBoxTest, BeforeAnyUserTheLobbyShowsThePendingRowAndTheMasterNotice)
{
    ChatBoxWidget lobby("chat", 10, 10, 300, 240, true);
    ChatBoxWidget session("sessionChat", 10, 10, 300, 240, false);
    g_chatClients[1] = mine.get();
    for (ChatBoxWidget* box : {&lobby, &session}) {
        draw(*box);  // a new size waits a frame
        draw(*box);
    }
    ASSERT_EQ(lobby.userLog().rowCount(), 1);
    EXPECT_NE(lobby.userLog().rows()[0].find("Connection\npending..."), std::string::npos);
    ASSERT_EQ(lobby.chatLog().rowCount(), 1);
    EXPECT_EQ(lobby.chatLog().rows()[0],
              "<cf varwidth=1>[c:AAFFFFFF](i) Establishing connection to Master Server ...[/c]</cf>\n");
    // A session's box has no master notice.
    EXPECT_EQ(session.chatLog().rowCount(), 0);
}

TEST_F(ChatBoxTest, UsersAndMessagesArriveAndASecondEnterWithinHalfASecondSendsNothing)
{
    ChatBoxWidget box("chat", 10, 10, 300, 240, true);
    draw(box);
    draw(box);
    ASSERT_NO_FATAL_FAILURE(join());
    draw(box);
    ASSERT_EQ(box.userLog().rowCount(), 1);
    const std::string users = box.userLog().rows()[0];
    EXPECT_NE(users.find("[f:4]2 user(s)\nonline[/f]"), std::string::npos) << users;
    // Loopback ports are not the standard one: each name carries the warning sign.
    EXPECT_NE(users.find("[c:FF0000FF]([/c][c:FF8800FF]![/c][c:FF0000FF])[/c] [c:00000000]Ann[/c], "),
              std::string::npos)
        << users;
    EXPECT_NE(users.find("Bob[/c], "), std::string::npos) << users;

    other->say("+welcome");
    // Waits for the message at Ann's client first; drawing earlier could find nothing to show.
    ASSERT_TRUE(h.until([&] { return CUSHChatClient::entryCount(mine->text) == 1; }));
    draw(box);
    ASSERT_EQ(box.chatLog().rowCount(), 1);
    EXPECT_EQ(box.chatLog().rows()[0], "<cf varwidth=1>[f:8]Bob>[/f]  [c:AAFFFFFF]welcome[/c]</cf>\n");

    g_guiState.setFocused(&box);
    type(box, "hi");
    enterAt(box, 1000);
    EXPECT_EQ(box.input(), "");
    type(box, "again");
    enterAt(box, 1200);  // too soon: kept, and the wait starts again
    EXPECT_EQ(box.input(), "again");
    // 600 ms after the last send but only 400 after the refused try at 1200, which restarted the
    // wait. This try restarts it again, so 2100, exactly 500 later, is accepted.
    enterAt(box, 1600);
    EXPECT_EQ(box.input(), "again");
    enterAt(box, 2100);
    EXPECT_EQ(box.input(), "");
    ASSERT_TRUE(h.until([&] { return CUSHChatClient::entryCount(other->text) == 3; }));
    // The sender receives its own lines too: Bob's text holds his greeting as well as Ann's two
    // messages.
    EXPECT_EQ(other->text, "Bob;+welcome;Ann;hi;Ann;again;");
    draw(box);
    EXPECT_NE(box.chatLog().rows()[0].find("Ann>  [c:AAFFFFFF]again[/c]"), std::string::npos);
}

TEST_F(ChatBoxTest, TheInputLineEditsAtItsCursor)
{
    ChatBoxWidget box("chat", 10, 10, 300, 240, true);
    g_guiState.setFocused(&box);
    type(box, "helo");
    // Left moves the cursor from 4 to 3, between "hel" and "o", where the missing letter goes in.
    box.handleEvent(GuiEvent{GUI_EV_KEY, 37, 0, 0});
    type(box, "l");
    EXPECT_EQ(box.input(), "hello");
    box.handleEvent(GuiEvent{GUI_EV_KEY, 36, 0, 0});
    // Delete after Home takes the first letter; backspace after End takes the last.
    box.handleEvent(GuiEvent{GUI_EV_KEY, 46, 0, 0});
    EXPECT_EQ(box.input(), "ello");
    box.handleEvent(GuiEvent{GUI_EV_KEY, 35, 0, 0});
    box.handleEvent(GuiEvent{GUI_EV_CHAR, 8, 0, 0});
    EXPECT_EQ(box.input(), "ell");
    // Tab and control characters are no text.
    box.handleEvent(GuiEvent{GUI_EV_CHAR, 9, 0, 0});
    box.handleEvent(GuiEvent{GUI_EV_CHAR, 3, 0, 1});
    EXPECT_EQ(box.input(), "ell");
}

}  // namespace
}  // namespace zq::test
