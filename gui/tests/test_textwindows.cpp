// Text windows: the line store, caret and cursor line, drawing of lines and caret, and the input
// line with its history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/tests/fakepresentation.h"
#include "gui/text/textcontainer.h"
#include "gui/textwindows/console.h"
#include "gui/textwindows/titledwindows.h"
#include "platform/input/virtualkeys.h"

namespace zq {
namespace {

// Drives the text classes from the inside out and checks exact lines, pixels and draw calls. The
// store is tested alone through addText and its editing calls, then inside windows that turn lines
// and columns into pixels, with rows 10 high and characters 8 wide. A fake windowing set-up stands
// in for screen and keyboard, so drawing is compared as recorded text and Ctrl is pressed by
// setting a field. The input line is reached only through its parent's controller, so those tests
// also cover the routing of keys down and of commands up.
std::vector<std::string> lines(const CTextContainer& store)
{
    std::vector<std::string> out;
    // lastLine() is an index, not a count, so the loop includes it; a store with one empty line
    // gives one "".
    for (int32_t i = 0; i <= store.lastLine(); ++i)
        out.push_back(store.lineText(i));
    return out;
}

TEST(TextContainer, TextContinuesTheLastLineAndBreaksStartNewOnes)
{
    CTextContainer store;
    store.setMaxLines(10);
    store.addText("ab");
    store.addText("cd\nef");
    EXPECT_EQ(lines(store), (std::vector<std::string>{"abcd", "ef"}));
    EXPECT_EQ(store.lastLine(), 1);
    // Empty text changes nothing, while a lone break opens an empty third line.
    store.addText("");
    store.addText("\n");
    EXPECT_EQ(lines(store), (std::vector<std::string>{"abcd", "ef", ""}));
    // With ten lines at most, 9 is the highest index, so 10 gives null instead of a line.
    EXPECT_EQ(store.lineText(10), nullptr);
}

TEST(TextContainer, AFullStoreDropsItsOldestLines)
{
    CTextContainer store;
    store.setMaxLines(3);
    store.addText("0\n1\n2");
    // "x" still joins the last line, giving "2x"; the two breaks then need two new lines and push
    // out "0" and "1".
    store.addText("x\ny\nz");
    EXPECT_EQ(lines(store), (std::vector<std::string>{"2x", "y", "z"}));

    CTextContainer big;
    big.setMaxLines(10);
    std::string text;
    // Thirteen lines, "0" to "12", go into ten places in one call, so the first three drop and
    // index 0 holds "3".
    for (int i = 0; i < 13; ++i)
        text += (i ? "\n" : "") + std::to_string(i);
    big.addText(text.c_str());
    EXPECT_EQ(big.lastLine(), 9);
    EXPECT_STREQ(big.lineText(0), "3");
    EXPECT_STREQ(big.lineText(9), "12");
}

TEST(TextContainer, AGrowableStoreKeepsEverything)
{
    CTextContainer store;
    store.setGrowable();
    // The last break opens an empty fifth line, which counts towards the capacity.
    store.addText("a\nb\nc\nd\n");
    EXPECT_EQ(store.capacity(), 5);
    EXPECT_EQ(lines(store), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    // Removing a line lowers the capacity as well, from 5 to 4, and the later lines move up.
    store.removeLine(1);
    EXPECT_EQ(store.capacity(), 4);
    EXPECT_EQ(lines(store), (std::vector<std::string>{"a", "c", "d", ""}));
}

TEST(TextContainer, LinesAreCutAtTheLongestLengthAndEditedInPlace)
{
    CTextContainer store;
    store.setMaxLines(4);
    const std::string longText(CTextContainer::kMaxLineLength + 100, 'x');
    store.addText((longText + "\nok").c_str());
    EXPECT_EQ(store.lineLength(0), CTextContainer::kMaxLineLength);
    // Continuing a line obeys the same limit: "ok" plus the long text is cut at the full length.
    store.addText(longText.c_str());
    EXPECT_EQ(store.lineLength(1), CTextContainer::kMaxLineLength);
    // Inserting into a full line pushes characters off its end: the length stays, and columns 4 to
    // 6 read "xyy".
    store.insertText(0, 5, "yy");
    EXPECT_EQ(store.lineLength(0), CTextContainer::kMaxLineLength);
    EXPECT_EQ(std::string(store.lineText(0)).substr(4, 3), "xyy");

    store.clear();
    store.addText("hello");
    store.insertText(0, 99, "!");
    store.insertText(0x8000, 0, "?");
    store.deleteChar(0, 0);
    store.deleteChar(0, 99);
    EXPECT_STREQ(store.lineText(0), "ello!");
    // Removing more lines than there are leaves one empty line, so index 0 stays valid.
    store.removeFirstLines(9);
    EXPECT_EQ(store.lastLine(), 0);
    EXPECT_STREQ(store.lineText(0), "");
}

class TextWindow : public ::testing::Test {
protected:
    // As a member of the base fixture it is built before, and destroyed after, the windows that
    // tests and derived fixtures hold.
    test::ScopedFakeWindowing windowing;
};

TEST_F(TextWindow, CaretAndCursorLineAreClamped)
{
    CTextContainerWindow w(nullptr);
    w.setMaxLines(20);
    w.addText("abc\nde");
    w.setCursorLine(5);
    EXPECT_EQ(w.getCursorLine(), 1);
    // The caret may stand behind the last character, so its highest place on "de" is 2, not 1.
    w.setCaret(99);
    EXPECT_EQ(w.getCaret(), 2);
    w.setCaret(-3);
    EXPECT_EQ(w.getCaret(), 0);
    w.setCursorLine(-1);
    EXPECT_EQ(w.getCursorLine(), 0);
    EXPECT_STREQ(w.currentLineText(), "abc");
}

TEST_F(TextWindow, AddingWidensTheContentAndFollowKeepsTheNewestLineInView)
{
    CTextContainerWindow w(nullptr);
    w.setMaxLines(100);
    w.setHeight(52);
    w.setWidth(100);
    w.setFollow(true);
    for (int i = 0; i < 30; ++i)
        w.addText((std::to_string(i) + "\n").c_str());
    // 320 - 52 gives a top of 268; the newest line, the empty one after the last break, starts at
    // 30 * 10 = 300 and is in view.
    EXPECT_EQ(w.visibleTop(), 10 * (30 + 2) - 52);
    // Forty characters of 8 pixels make 320, wider than the window.
    w.addText(std::string(40, 'w').c_str());
    EXPECT_EQ(w.contentWidth(), 320);
    // Following acts only while the view is at the newest lines; after scrolling to the top, new
    // text must not pull the reader away.
    w.scrollTo(0, 0);
    w.addText("\nmore");
    EXPECT_EQ(w.visibleTop(), 0) << "scrolled away from the newest lines";
}

TEST_F(TextWindow, LongLinesScrollTheCaretIntoView)
{
    CTextContainerWindow w(nullptr);
    // 100 pixels for text, 2 for the borders and 5 for the scroll bar.
    w.setWidth(100 + 2 + 5);
    w.addText(std::string(40, 'w').c_str());
    // Column 20 lies at pixel 160, outside the first 100. The view moves to 92, which leaves 32
    // pixels from the caret to the right edge.
    w.setCaret(20);
    EXPECT_EQ(w.visibleLeft(), 160 - 100 + 32);
    w.setCaret(2);
    EXPECT_EQ(w.visibleLeft(), 0);
}

TEST_F(TextWindow, DrawsLineCodesHighlightAndACaretAsWideAsA)
{
    CTextContainerWindow w(nullptr);
    w.setView(new CTextContainerWindowView);
    w.setMaxLines(10);
    w.setWidth(107);
    w.setHeight(67);
    w.addText("\\dcode\nplain\n\\Lx");
    w.setHighlightLine(1);
    w.setCaretVisible(true);
    w.setCursorLine(1);
    w.setCaret(5);
    ASSERT_TRUE(w.view()->draw());
    const test::FakePresentation& p = windowing.presentation;
    EXPECT_EQ(p.matching("text"), (std::vector<std::string>{"text 256 1,1 code", "text 256 1,11 plain", "text 256 1,21 x"}));
    EXPECT_EQ(p.matching("fill 7"), (std::vector<std::string>{"fill 7 1,1,108,10", "fill 7 1,11,108,20"}));
    EXPECT_EQ(p.matching("fill 8"), (std::vector<std::string>{"fill 8 1,21,108,30"}));
    // Column 5 is at 1 + 5 * 8 = 41, and the caret covers 8 pixels, 41 to 48, though no character
    // stands there.
    EXPECT_EQ(p.matching("fill 5"), (std::vector<std::string>{"fill 5 41,11,48,19"})) << "the caret at the end";
    EXPECT_EQ(p.depth, 0);
    EXPECT_EQ(p.matching("clip").size(), 2u);
}

TEST_F(TextWindow, KeysMoveTheCursorLineAndCtrlArrowsScroll)
{
    CTextContainerWindow w(nullptr);
    w.setCtrl(new CTextContainerWindowCtrl);
    w.setMaxLines(50);
    w.setHeight(52);
    // A line of 480 pixels gives the view room to scroll sideways.
    w.addText(std::string(60, 'w').c_str());
    for (int i = 0; i < 30; ++i)
        w.addText("\nline");
    CWindowCtrl& ctrl = *w.ctrl();
    EXPECT_FALSE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_DOWN, 0)) << "inactive";
    w.setFlags(WF_ACTIVE);
    EXPECT_TRUE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_NEXT, 0));
    EXPECT_EQ(w.getCursorLine(), 4);
    EXPECT_TRUE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_UP, 0));
    EXPECT_EQ(w.getCursorLine(), 3);
    EXPECT_FALSE(ctrl.onInput(0, WND_KEYUP, platform::VK_UP, 0));
    w.setCursorLine(0);
    // Unlike up and page down, a plain right arrow reports false although it moves the caret.
    EXPECT_FALSE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_RIGHT, 0));
    EXPECT_EQ(w.getCaret(), 1);
    // With Ctrl held the same key scrolls the view and leaves the caret at 1.
    windowing.environment.modifiers = kWindowModCtrl;
    EXPECT_TRUE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_RIGHT, 0));
    EXPECT_EQ(w.visibleLeft(), 128);
    EXPECT_EQ(w.getCaret(), 1);
}

// Fixture with one input line in an active parent; keys and characters enter at the parent, as
// they would in a running window tree.
class InputLine : public TextWindow {
protected:
    // Passes commands from its input line up, counting them.
    class Parent : public CParentWindow {
    public:
        class Ctrl : public CParentWindowCtrl {
        public:
            bool onChildCommand(const char* text) override
            {
                // Stored as a string copy, so the record survives later changes to the line's
                // text.
                commands.push_back(text);
                return true;
            }
            std::vector<std::string> commands;
        };
        Parent() : CParentWindow(0, 1) { setCtrl(new Ctrl); }
        // Hides CWindow::ctrl() to give the recording type; the cast holds because the constructor
        // sets a Ctrl and nothing here replaces it.
        Ctrl& ctrl() { return *static_cast<Ctrl*>(CWindow::ctrl()); }
    };

    void SetUp() override
    {
        line = new CInputLineWindow(nullptr);
        line->setView(new CInputLineWindowView);
        line->setCtrl(new CInputLineWindowCtrl);
        parent.addChild(line, 1, false, true);
        // Without the active flag the parent would pass no input to the line.
        parent.setFlags(WF_ACTIVE);
    }
    void key(int32_t vk) { parent.CWindow::ctrl()->onInput(0, WND_KEYDOWN, static_cast<uint64_t>(vk), 0); }
    void type(const char* text)
    {
        // The cast to an unsigned byte keeps 0xE4 as 0xE4; where char is signed, widening it
        // directly would give a huge 64-bit value.
        for (const char* c = text; *c; ++c)
            parent.CWindow::ctrl()->onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
    }

    Parent parent;
    CInputLineWindow* line = nullptr;
};

TEST_F(InputLine, EnterPassesTheCommandUpOnceAndStartsAnEmptyLine)
{
    EXPECT_EQ(line->outerHeight(), 10 + 4);
    EXPECT_EQ(line->contentWidth(), 4000);
    type("say hi\x01\xE4");
    EXPECT_STREQ(line->currentLineText(), "say hi") << "characters without a glyph are refused";
    key(platform::VK_RETURN);
    // The second Enter meets an empty line: it sends no command and adds no line, so lastLine()
    // stays 1.
    key(platform::VK_RETURN);
    EXPECT_EQ(parent.ctrl().commands, (std::vector<std::string>{"say hi"}));
    EXPECT_EQ(line->lastLine(), 1);
    EXPECT_EQ(line->getCursorLine(), 1);
    EXPECT_STREQ(line->currentLineText(), "");
}

TEST_F(InputLine, UpShowsTheHistoryAndEditingCopiesIt)
{
    type("first");
    key(platform::VK_RETURN);
    key(platform::VK_UP);
    EXPECT_STREQ(line->currentLineText(), "first");
    EXPECT_FALSE(line->isFreshLine());
    type("!");
    EXPECT_STREQ(line->currentLineText(), "first!");
    EXPECT_STREQ(line->lineText(0), "first") << "the history line stays";
    EXPECT_EQ(line->getCursorLine(), 1);
    key(platform::VK_BACK);
    key(platform::VK_HOME);
    key(platform::VK_DELETE);
    EXPECT_STREQ(line->currentLineText(), "irst");
    key(platform::VK_RETURN);
    EXPECT_EQ(parent.ctrl().commands, (std::vector<std::string>{"first", "irst"}));
}

TEST_F(InputLine, UpOnAFreshLineDropsTheTypedTextAndTheHistoryKeepsTenLines)
{
    // The ten lines include the empty one being typed into, so of "c0" to "c11" only the last
    // nine, from "c3", remain.
    for (int i = 0; i < 12; ++i) {
        type(("c" + std::to_string(i)).c_str());
        key(platform::VK_RETURN);
    }
    EXPECT_EQ(line->lastLine(), 9);
    EXPECT_STREQ(line->lineText(0), "c3");
    type("half");
    // Going up from the fresh line removes it with "half" in it, so the last index falls from 9 to
    // 8; the next step up removes nothing.
    key(platform::VK_UP);
    EXPECT_STREQ(line->currentLineText(), "c11");
    EXPECT_EQ(line->lastLine(), 8);
    key(platform::VK_UP);
    EXPECT_STREQ(line->currentLineText(), "c10");
    // Enter on a history line sends it again and makes it the newest entry, just before the fresh
    // line.
    key(platform::VK_RETURN);
    EXPECT_EQ(parent.ctrl().commands.back(), "c10");
    EXPECT_STREQ(line->lineText(line->lastLine() - 1), "c10");
}

TEST_F(TextWindow, TitledWindowsLayOutTitleAndBody)
{
    CTitledWindow titled(nullptr);
    EXPECT_EQ(titled.getFlags(), WF_PARENT | WF_OWNS_VIEW | WF_OWNS_CTRL);
    EXPECT_EQ(titled.body().capacity(), 50);
    titled.setWidth(200);
    titled.setHeight(120);
    EXPECT_EQ(titled.titleBar().outerHeight(), 14);
    // The title takes 14 pixels and the gap 1, so the body starts at 15 and gets 120 - 15 = 105.
    EXPECT_EQ(titled.body().outerTop(), 15);
    EXPECT_EQ(titled.body().outerHeight(), 105);
    titled.setTitle("one");
    // A title replaces the one before, where addText would have continued the line.
    titled.setTitle("two");
    EXPECT_STREQ(titled.titleBar().lineText(0), "two");
    titled.addText("body");
    EXPECT_STREQ(titled.body().lineText(0), "body");

    CTitledMTCWindow columns(nullptr);
    // One pixel goes to the gap and the other 200 are halved, so the second column starts at 101.
    columns.setWidth(201);
    EXPECT_EQ(columns.columns().column(1).outerLeft(), 101);
    EXPECT_EQ(columns.columns().column(1).outerWidth(), 100);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(LineConsole, FollowKeepsTheNewestLineAtTheBottom)
{
    CConsole console;
    console.setMaxLines(100);
    // This console measures in lines, not pixels, so its content height equals its line limit.
    EXPECT_EQ(console.contentHeight(), 100);
    console.setVisibleHeight(10);
    console.setFollow(true);
    for (int i = 0; i < 25; ++i)
        console.addText("line\n");
    EXPECT_EQ(console.visibleBottom(), console.lastLine());
    console.clear();
    EXPECT_EQ(console.visibleTop(), 0);
}

}  // namespace
}  // namespace zq
