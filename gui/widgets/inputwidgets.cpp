// The text input's editing, focus and caret, and the slider's dragging and knob.
#include "gui/widgets/inputwidgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"
#include "platform/window/clipboard.h"

namespace zq {

// Text editing with a caret and selection, and a draggable slider. A text input works only on the
// characters and keys that reach it while it is the focused widget in g_guiState; insertChar and
// handleKey then change the text, the cursor and the selection, and draw turns these into pixel
// offsets. The slider converts between pointer x and value in pointerValue and back to a knob
// position in knobOffset. The caret clock is shared by the text inputs and advances when a focused
// one draws its caret.
int32_t g_caretClock = 0;

namespace {

constexpr int32_t kModCtrl = 1;
constexpr int32_t kModShift = 4;

int32_t roundPixel(float value)
{
    return int32_t(std::lround(value));
}

GuiEvent focusEvent(int32_t type)
{
    GuiEvent event;
    event.type = type;
    return event;
}

// Gives the element whose size may be changed, or null when the look list is missing, empty or
// starts with something other than a rectangle. Callers then draw the list unsized.
GuiGfxElement* firstRect(Widget& widget, size_t state)
{
    auto& lists = widget.gfxElements();
    if (state >= lists.size() || lists[state].empty())
        return nullptr;
    GuiGfxElement* element = lists[state].front().get();
    return element->kind == GuiGfxElementDef::kRect ? element : nullptr;
}

}  // namespace

// ---- text input ----

TextInputWidget::TextInputWidget(const std::string& name, float x, float y, float width, float height,
                                 const std::string& text, int32_t limit)
    : Widget(name, x, y, width, height), maxLength(int16_t(limit))
{
    setText(text.c_str());
}

void TextInputWidget::setText(const char* text)
{
    if (!text)
        return;
    m_text = text;
    if (maxLength >= 0 && length() >= maxLength)
        m_text.resize(size_t(maxLength));
    // A shorter text may leave the cursor past the end, so it is pulled back. The selection is not
    // touched; hasSelection stops counting it once its end lies beyond the text.
    if (m_cursor > length())
        m_cursor = length();
}

bool TextInputWidget::hasSelection() const
{
    // This also guards the erase and substr calls, which rely on a range inside the text.
    return m_selectionStart >= 0 && m_selectionEnd > m_selectionStart && m_selectionEnd <= length();
}

std::string TextInputWidget::getSelectedText() const
{
    if (m_text.empty() || !hasSelection())
        return std::string();
    return m_text.substr(size_t(m_selectionStart), size_t(m_selectionEnd - m_selectionStart));
}

void TextInputWidget::clearSelection()
{
    m_anchor = -1;
    m_selectionStart = -1;
    m_selectionEnd = -1;
}

// Removes the selected range and puts the cursor at its start. Without a selection it removes the
// character after the cursor: with "abcd" and cursor 2 the result is "abd".
void TextInputWidget::deleteSelection()
{
    if (m_text.empty() || m_cursor < 0 || m_cursor > length())
        return;
    if (hasSelection()) {
        m_text.erase(size_t(m_selectionStart), size_t(m_selectionEnd - m_selectionStart));
        m_cursor = m_selectionStart;
        clearSelection();
    } else if (m_cursor < length()) {
        m_text.erase(size_t(m_cursor), 1);
    }
}

void TextInputWidget::loseFocus(bool tell)
{
    // The event comes back through this widget's handleEvent, so its actions run while it still
    // holds the focus. That event type does not lead to loseFocus again.
    if (tell)
        handleEvent(focusEvent(GUI_EV_FOCUS_LOST));
    clearSelection();
    g_guiState.setFocused(nullptr);
    m_cursor = length();
}

void TextInputWidget::takeFocus()
{
    // The old holder may be this very widget: a click on a focused field sends it the focus-lost
    // event, drops the selection and moves the cursor to the end.
    if (Widget* old = g_guiState.focused()) {
        old->handleEvent(focusEvent(GUI_EV_FOCUS_LOST));
        clearSelection();
        m_cursor = length();
    }
    g_guiState.setFocused(this);
}

void TextInputWidget::insertChar(int32_t c, int32_t modifiers)
{
    const int32_t size = length();
    switch (c) {
    case 8:
        // Character 8 erases backwards: the selection if there is one, otherwise the character
        // before the cursor.
        if (hasSelection()) {
            deleteSelection();
        } else if (!m_text.empty() && m_cursor > 0 && m_cursor <= size) {
            m_text.erase(size_t(m_cursor - 1), 1);
            m_cursor = std::clamp(m_cursor - 1, 0, length());
        }
        return;
    case 13:
        clearSelection();
        runAction(ACTION_TEXT_ENTER);
        // The action may have moved the focus, so it is released only if this widget still has it.
        // No focus-lost event is sent on this path.
        if (!keepFocus && g_guiState.focused() == this) {
            clearSelection();
            g_guiState.setFocused(nullptr);
            m_cursor = length();
        }
        return;
    case 3:
        if (modifiers & kModCtrl) {
            // Code 3 copies and code 24 cuts, both only with Ctrl held. An empty selection leaves
            // the clipboard as it was.
            const std::string selected = getSelectedText();
            if (!selected.empty()) {
                platform::clipboard().setText(selected);
                clearSelection();
            }
        }
        return;
    case 24:
        if (modifiers & kModCtrl) {
            const std::string selected = getSelectedText();
            if (!selected.empty()) {
                platform::clipboard().setText(selected);
                deleteSelection();
            }
        }
        return;
    default: break;
    }
    // Remaining control codes are ignored, and a text already at the limit takes no more
    // characters.
    if (c < 32 || size >= maxLength)
        return;
    if (hasSelection()) {
        // Typing over a selection takes the selection away; the character itself is dropped.
        deleteSelection();
        return;
    }
    if (m_cursor < 0 || m_cursor > size)
        return;
    // handleEvent masks the code to 0 to 255, a range std::toupper accepts.
    const char typed = char(upperCase ? std::toupper(c) : c);
    m_text.insert(size_t(m_cursor), 1, typed);
    ++m_cursor;
}

void TextInputWidget::handleKey(int32_t key, int32_t modifiers)
{
    // The position before the move becomes the anchor if this key starts a selection.
    const int32_t before = m_cursor;
    switch (key) {
    case 35:
    case 40: m_cursor = length(); break;
    case 36:
    case 38: m_cursor = 0; break;
    case 37: m_cursor = std::max(m_cursor - 1, 0); break;
    case 39: m_cursor = std::min(m_cursor + 1, length()); break;
    case 46: deleteSelection(); break;
    default: return;  // the modifier keys themselves among them: a selection stays for Ctrl+C
    }
    if (!(modifiers & kModShift)) {
        clearSelection();
        return;
    }
    if (key == 46)
        return;
    // The anchor stays put while a selection grows. From cursor 3, Shift with key 37 gives 2 to 3;
    // a second press keeps anchor 3 and gives 1 to 3. Moving back onto the anchor leaves an empty
    // range, which counts as no selection.
    if (!hasSelection())
        m_anchor = before;
    m_selectionStart = std::min(m_anchor, m_cursor);
    m_selectionEnd = std::max(m_anchor, m_cursor);
    if (m_selectionStart == m_selectionEnd)
        m_selectionStart = m_selectionEnd = m_anchor;
}

bool TextInputWidget::handleEvent(const GuiEvent& event)
{
    // Focus events come from the focus walk and other widgets, not from the pointer.
    const bool focusChange = event.type == GUI_EV_FOCUS_LOST || event.type == GUI_EV_FOCUS_GAINED;
    bool goOn = focusChange ? true : Widget::handleEvent(event);
    if (!m_visible)
        return goOn;
    // The base class's answer matters only for an invisible field. A visible one passes events on,
    // except clicks and the characters it takes while focused.
    goOn = true;
    const bool focused = g_guiState.focused() == this;
    switch (event.type) {
    case GUI_EV_DOWN:
        // A press elsewhere ends the editing; the event itself still goes on to its target.
        if (!contains(float(event.a), float(event.b)) && focused)
            loseFocus(true);
        break;
    case GUI_EV_CLICK:
        GuiPlaySound(GUI_SOUND_CLICK);
        goOn = false;
        takeFocus();
        break;
    case GUI_EV_FOCUS_GAINED: takeFocus(); break;
    case GUI_EV_ENTER: GuiPlaySound(GUI_SOUND_ENTER); break;
    case GUI_EV_AWAY: GuiPlaySound(GUI_SOUND_AWAY); break;
    case GUI_EV_CHAR:
        if (focused) {
            insertChar(event.a & 0xFF, event.c);
            goOn = false;
        }
        break;
    case GUI_EV_KEY:
        if (focused)
            handleKey(event.a, event.c);
        break;
    default: break;
    }
    runActions(event);
    return goOn;
}

int32_t TextInputWidget::drawCaretAndSelection()
{
    const CFont* font = g_guiState.font(m_font.id);
    if (!font || m_cursor < 0 || m_cursor > length())
        return 0;
    int32_t caret = font->getTextWidth(m_cursor, m_text.c_str()) + 4;
    // With a period of 800, clock values 0 to 400 show list 3 and 401 to 799 show list 2.
    const size_t caretList = (g_caretClock % kCaretPeriodMs) <= kCaretPeriodMs / 2 ? 3 : 2;
    g_caretClock += g_guiState.frameMs;
    int32_t shift = 0;
    if (float(caret) > m_screenWidth - 8.0f) {
        // Scrolls the text left so the caret stays visible. In a field 100 wide a caret at 124
        // passes the limit of 92, so the shift is -32 and the caret lands on 92. The caller moves
        // the caption by the same shift.
        shift = roundPixel((m_screenWidth - 8.0f) - float(caret));
        caret += shift;
    }
    if (hasSelection()) {
        const char* start = m_text.c_str() + m_selectionStart;
        if (GuiGfxElement* rect = firstRect(*this, 4))
            rect->width = font->getTextWidth(m_selectionEnd - m_selectionStart, start);
        const int32_t before = font->getTextWidth(m_selectionStart, m_text.c_str());
        drawGfxElements(4, float(before + shift + 4), 0);
    }
    // Drawn after the selection so the caret lies on top of it.
    drawGfxElements(caretList, float(caret), 0);
    return shift;
}

void TextInputWidget::draw(PanelWidget* parent)
{
    layout(parent);
    const bool focused = g_guiState.focused() == this;
    drawGfxElements(m_hover && !focused ? 1 : 0, 0, 0);
    CGfxEngine* gfx = g_guiState.gfx;
    if (!gfx)
        return;
    gfx->pushViewport(roundPixel(m_screenX + 4.0f), roundPixel(m_screenY), roundPixel(m_screenWidth - 4.0f),
                      roundPixel(m_screenHeight), 0);
    const int32_t shift = focused ? drawCaretAndSelection() : 0;
    drawCaption(m_text.c_str(), alignment, roundPixel(m_screenX) + shift, roundPixel(m_screenY), 0, false);
    gfx->popViewport(0);
}

// ---- slider ----

SliderWidget::SliderWidget(const std::string& name, float x, float y, float width, float height)
    : Widget(name, x, y, width, height)
{
}

// Places the knob's centre under the pointer and scales its left edge to the range. With the track
// at 0, width 115, knob 15 and range 0 to 100, pointer 57 gives 57 - 7 = 50 of 100 pixels, so the
// value is 50.
int32_t SliderWidget::pointerValue(int32_t pointerX) const
{
    const float room = m_screenWidth - float(controllerWidth);
    // A knob as wide as the track has nowhere to go: the minimum.
    if (room == 0.0f)
        return minimum;
    const float along = float(pointerX - controllerWidth / 2) - m_screenX;
    const float value = along * float(maximum - minimum) / room + float(minimum);
    const int32_t rounded = int32_t(std::lround(value));
    // Ordering the bounds keeps std::clamp valid when minimum is greater than maximum.
    return std::clamp(rounded, std::min(minimum, maximum), std::max(minimum, maximum));
}

int32_t SliderWidget::knobOffset() const
{
    // A range of one value leaves the knob at the left edge.
    if (maximum == minimum)
        return 0;
    // The reverse of pointerValue: value 50 in 0 to 100 with 100 pixels of travel gives offset 50.
    const float offset =
        (m_screenWidth - float(controllerWidth)) * float(value - minimum) / float(maximum - minimum);
    return int16_t(std::lround(offset));
}

bool SliderWidget::handleEvent(const GuiEvent& event)
{
    Widget::handleEvent(event);
    if (!m_visible)
        return true;
    switch (event.type) {
    case GUI_EV_DOWN:
        if (contains(float(event.a), float(event.b))) {
            m_dragging = true;
            // The value is set before the action runs, so the action reads the new one.
            value = pointerValue(event.a);
            runAction(ACTION_SELECTION_CHANGE);
            runActions(event);
            return false;
        }
        break;
    case GUI_EV_MOVE:
        // A drag goes on outside the widget, since pointerValue holds the result within the range.
        // The action runs for each move, even when the value stays the same.
        if (m_dragging) {
            value = pointerValue(event.a);
            runAction(ACTION_SELECTION_CHANGE);
        }
        break;
    case GUI_EV_UP: m_dragging = false; break;
    default: break;
    }
    runActions(event);
    return true;
}

void SliderWidget::draw(PanelWidget* parent)
{
    layout(parent);
    drawGfxElements(0, 0, 0);
    drawGfxElements(1, 0, 0);
    // Each knob look gets the current width, so a change of state does not change the knob's size.
    for (size_t state : {size_t(2), size_t(3), size_t(4)}) {
        if (GuiGfxElement* rect = firstRect(*this, state))
            rect->width = controllerWidth;
    }
    drawGfxElements(m_dragging ? 4 : m_hover ? 3 : 2, float(knobOffset()), 0);
}

}  // namespace zq
