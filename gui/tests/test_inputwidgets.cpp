// The text input (selection by Shift and keys, typing over a selection, the length limit, Enter,
// the clipboard, focus) and the slider (pointer values, dragging, the degenerate ranges).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/tests/widgettest.h"
#include "gui/widgets/inputwidgets.h"
#include "gui/widgets/panelwidget.h"

namespace zq::test {
namespace {

// Feeds synthetic events to a text input and a slider and checks the state they leave behind.
// Movement and deletion go in as key events; text, Enter, backspace and the clipboard commands go
// in as character events. The input reacts while it holds the focus in the shared g_guiState, so
// tests set that first. The fixture helpers build a fresh widget per call and destroy the previous
// one, so a reference from an earlier call must not be used afterwards.
constexpr int32_t kCtrl = 1;
constexpr int32_t kShift = 4;
// Key codes and character codes are separate number ranges told apart by the event type: 46 is
// Delete as GUI_EV_KEY but a full stop as GUI_EV_CHAR.
constexpr int32_t kHome = 36;
constexpr int32_t kEnd = 35;
constexpr int32_t kLeft = 37;
constexpr int32_t kRight = 39;
constexpr int32_t kDelete = 46;

class TextInputTest : public WidgetTest {
protected:
    // The fixture keeps ownership and the focus gets a raw pointer. Call this before key(), type()
    // or selection(), which dereference m_input.
    TextInputWidget& focusedInput(const char* text, int32_t limit = 20)
    {
        m_input = std::make_unique<TextInputWidget>("name", 10, 10, 200, 20, text, limit);
        m_input->layout(nullptr);
        g_guiState.setFocused(m_input.get());
        return *m_input;
    }
    void key(int32_t code, int32_t modifiers = 0) { m_input->handleEvent(ev(GUI_EV_KEY, code, 0, modifiers)); }
    void type(int32_t c, int32_t modifiers = 0) { m_input->handleEvent(ev(GUI_EV_CHAR, c, 0, modifiers)); }
    void type(const std::string& text)
    {
        for (char c : text)
            type(c);
    }
    std::pair<int32_t, int32_t> selection() const { return {m_input->selectionStart(), m_input->selectionEnd()}; }

    std::unique_ptr<TextInputWidget> m_input;
};

TEST_F(TextInputTest, ShiftWithTheKeysExtendsTheSelectionFromItsAnchor)
{
    TextInputWidget& input = focusedInput("abcdefgh");
    input.setCursor(2);
    // The rows build on each other, with the anchor staying at 2. Shift+Home from cursor 4 flips
    // the selection to the other side of the anchor, and the pair stays ordered: {0, 2}, cursor 0.
    // Left without Shift clears it to {-1, -1} and still moves, from 8 to 7.
    const struct {
        int32_t key;
        int32_t modifiers;
        int32_t start;
        int32_t end;
        int32_t cursor;
    } steps[] = {
        {kRight, kShift, 2, 3, 3}, {kRight, kShift, 2, 4, 4}, {kRight, kShift, 2, 5, 5},
        {kLeft, kShift, 2, 4, 4},  {kHome, kShift, 0, 2, 0},  {kEnd, kShift, 2, 8, 8},
        {kLeft, 0, -1, -1, 7},
    };
    for (const auto& s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(selection(), std::make_pair(s.start, s.end)) << "key " << s.key << " to cursor " << s.cursor;
        EXPECT_EQ(input.cursor(), s.cursor) << "key " << s.key;
    }
    // Back onto the anchor: the selection collapses there.
    input.setCursor(4);
    key(kRight, kShift);
    key(kLeft, kShift);
    EXPECT_EQ(input.getSelectedText(), "");
}

TEST_F(TextInputTest, TypingOverAWholeSelectionDeletesItAndDropsTheCharacter)
{
    TextInputWidget& input = focusedInput("hello");
    key(kHome);
    key(kEnd, kShift);
    EXPECT_EQ(input.getSelectedText(), "hello");
    // This character is spent on the deletion, so only the 'y' that follows lands and the cursor
    // ends at 1.
    type('x');
    EXPECT_EQ(input.text(), "");
    type('y');
    EXPECT_EQ(input.text(), "y");
    EXPECT_EQ(input.cursor(), 1);
}

TEST_F(TextInputTest, AtTheLimitPrintableCharactersAreIgnoredButBackspaceAndEnterWork)
{
    TextInputWidget& input = focusedInput("", 3);
    input.setAction(ACTION_TEXT_ENTER, "a();");
    type("abcd");
    EXPECT_EQ(input.text(), "abc");
    type(8);
    EXPECT_EQ(input.text(), "ab");
    type("z");
    EXPECT_EQ(input.text(), "abz");
    type(13);
    EXPECT_EQ(runs("a"), 1);
    // Without keep-focus Enter gives the focus up.
    EXPECT_EQ(g_guiState.focused(), nullptr);
    // Text set by code is cut to the limit of 3 as well, spaces included.
    input.setText("a much longer text");
    EXPECT_EQ(input.text(), "a m");
}

TEST_F(TextInputTest, EnterWithKeepFocusRunsTheActionAndKeepsTheFocus)
{
    TextInputWidget& input = focusedInput("say");
    input.keepFocus = true;
    input.setAction(ACTION_TEXT_ENTER, "a();");
    input.setAction(ACTION_LOST_FOCUS, "b();");
    // Away from the end of "say", so a cursor that jumped to 3 on Enter would show.
    input.setCursor(1);
    type(13);
    EXPECT_EQ(runs("a"), 1);
    EXPECT_EQ(runs("b"), 0);
    EXPECT_EQ(g_guiState.focused(), &input);
    EXPECT_EQ(input.cursor(), 1);
}

TEST_F(TextInputTest, CtrlCCopiesAndCtrlXCutsThroughTheClipboard)
{
    TextInputWidget& input = focusedInput("copy that");
    input.setCursor(0);
    for (int32_t i = 0; i < 4; ++i)
        key(kRight, kShift);
    // The Ctrl key itself arrives as a key and leaves the selection alone.
    key(17, kCtrl);
    // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, X is 24. Copying
    // also drops the selection.
    type(3, kCtrl);
    EXPECT_EQ(clipboard.getText(), std::optional<std::string>("copy"));
    EXPECT_EQ(input.text(), "copy that");
    EXPECT_EQ(input.getSelectedText(), "");

    key(kEnd);
    for (int32_t i = 0; i < 5; ++i)
        key(kLeft, kShift);
    // Five steps left from 9 put the cursor at 4, so the cut takes the space too.
    type(24, kCtrl);
    EXPECT_EQ(clipboard.getText(), std::optional<std::string>(" that"));
    EXPECT_EQ(input.text(), "copy");
    // Without Ctrl the codes are no commands.
    key(kHome);
    key(kEnd, kShift);
    // With the whole text selected, a cut or a deletion by typing would leave it empty.
    type(24);
    EXPECT_EQ(input.text(), "copy");
}

TEST_F(TextInputTest, DeleteAndBackspaceRemoveAroundTheCursor)
{
    TextInputWidget& input = focusedInput("abcd");
    input.setCursor(1);
    key(kDelete);
    EXPECT_EQ(input.text(), "acd");
    type(8);
    EXPECT_EQ(input.text(), "cd");
    EXPECT_EQ(input.cursor(), 0);
    type(8);
    EXPECT_EQ(input.text(), "cd");
}

TEST_F(TextInputTest, AClickIntoTheFocusedInputLosesAndRetakesTheFocusWithTheCursorAtTheEnd)
{
    PanelWidget panel("panel", 0, 0, 400, 300);
    panel.addChild(std::make_unique<TextInputWidget>("name", 10, 10, 200, 20, "player", 20));
    panel.layoutTree(nullptr);
    // The panel owns this input and m_input stays null, so key() and type() cannot be used here.
    auto& input = static_cast<TextInputWidget&>(*panel.getChild(0));
    input.setAction(ACTION_LOST_FOCUS, "b();");
    click(panel, 20, 15);
    EXPECT_EQ(g_guiState.focused(), &input);
    // Moved off the end so that the jump back to 6, the length of "player", is visible.
    input.setCursor(2);
    click(panel, 20, 15);
    EXPECT_EQ(runs("b"), 1);
    EXPECT_EQ(input.cursor(), 6);
    EXPECT_EQ(g_guiState.focused(), &input);
    // A press elsewhere gives the focus up, with the lost-focus action.
    panel.handleEvent(ev(GUI_EV_DOWN, 300, 200));
    EXPECT_EQ(g_guiState.focused(), nullptr);
    EXPECT_EQ(runs("b"), 2);
    // Keys reach no input without the focus.
    input.handleEvent(ev(GUI_EV_CHAR, 'x'));
    EXPECT_EQ(input.text(), "player");
}

TEST_F(WidgetTest, UpperCaseInputsMakeTypedLettersUpperCase)
{
    TextInputWidget input("code", 0, 0, 100, 20, "", 8);
    input.upperCase = true;
    g_guiState.setFocused(&input);
    for (char c : std::string("ab1"))
        input.handleEvent(ev(GUI_EV_CHAR, c));
    EXPECT_EQ(input.text(), "AB1");
}

// ---- slider ----

class SliderTest : public WidgetTest {
protected:
    // The left edge is at x 100. The knob's centre can travel width - controller pixels, starting
    // half a knob in: for 200 and 20 that is x 110 to 290.
    SliderWidget& slider(int32_t width, int32_t controller, int32_t minimum, int32_t maximum)
    {
        m_slider = std::make_unique<SliderWidget>("volume", 100, 50, float(width), 16);
        m_slider->controllerWidth = controller;
        m_slider->minimum = minimum;
        m_slider->maximum = maximum;
        m_slider->value = minimum;
        m_slider->layout(nullptr);
        return *m_slider;
    }
    std::unique_ptr<SliderWidget> m_slider;
};

TEST_F(SliderTest, APressSetsThePointersValueWithinTheRange)
{
    SliderWidget& s = slider(200, 20, 0, 100);
    s.setAction(ACTION_SELECTION_CHANGE, "a();");
    // Value = (x - 110) / 180 * 100, clamped: x 200 gives 90 / 180, so 50, while 299 and 100 lie
    // past the ends of the travel.
    const struct {
        int32_t x;
        int32_t value;
    } presses[] = {{110, 0}, {200, 50}, {290, 100}, {299, 100}, {100, 0}};
    for (const auto& p : presses) {
        EXPECT_FALSE(s.handleEvent(ev(GUI_EV_DOWN, p.x, 55))) << p.x;
        EXPECT_EQ(s.value, p.value) << p.x;
        s.handleEvent(ev(GUI_EV_UP, p.x, 55));
    }
    // The action runs once per press even when the value stays the same, as in the first press (0
    // to 0) and the fourth (100 to 100).
    EXPECT_EQ(runs("a"), 5);
    EXPECT_EQ(s.pointerValue(900), 100);
    EXPECT_EQ(s.pointerValue(-900), 0);
}

TEST_F(SliderTest, ADragGoesOnOutsideTheSliderUntilTheRelease)
{
    SliderWidget& s = slider(200, 20, 0, 100);
    s.handleEvent(ev(GUI_EV_DOWN, 200, 55));
    s.handleEvent(ev(GUI_EV_MOVE, 600, 400));
    EXPECT_EQ(s.value, 100);
    // Only x counts during a drag, so y 0 above the slider is fine: (155 - 110) / 180 of 100 is
    // 25.
    s.handleEvent(ev(GUI_EV_MOVE, 155, 0));
    EXPECT_EQ(s.value, 25);
    s.handleEvent(ev(GUI_EV_UP, 155, 0));
    EXPECT_FALSE(s.isDragging());
    s.handleEvent(ev(GUI_EV_MOVE, 290, 55));
    EXPECT_EQ(s.value, 25);
    EXPECT_EQ(s.knobOffset(), 45);
}

TEST_F(SliderTest, ARangeOfOneValueOrAKnobAsWideAsTheTrackDividesByNothing)
{
    // Maximum minus minimum is 0 here, which the knob position must not divide by.
    SliderWidget& single = slider(200, 20, 5, 5);
    single.value = 5;
    EXPECT_EQ(single.knobOffset(), 0);
    EXPECT_EQ(single.pointerValue(250), 5);
    // Here the travel is 0 (20 - 20), so pointer positions give the minimum. This call also
    // destroys the slider behind single.
    SliderWidget& full = slider(20, 20, 0, 100);
    EXPECT_EQ(full.pointerValue(110), 0);
    EXPECT_EQ(full.pointerValue(500), 0);
}

}  // namespace
}  // namespace zq::test
