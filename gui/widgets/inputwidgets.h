#pragma once
// TextInputWidget (a one-line text field with a caret, a shift selection, the clipboard, a length
// limit and an action on Enter) and SliderWidget (a knob dragged between a minimum and a maximum).

#include <cstdint>
#include <string>

#include "gui/widgets/widget.h"

namespace zq {

class TextInputWidget : public Widget {
public:
    static constexpr int32_t kCaretPeriodMs = 800;

    TextInputWidget(const std::string& name, float x, float y, float width, float height, const std::string& text,
                    int32_t maxLength);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_TEXTINPUT; }

    // Null changes nothing; a text of the maximum length or longer keeps its first characters.
    void setText(const char* text);
    const std::string& text() const { return m_text; }
    std::string getSelectedText() const;
    void deleteSelection();
    void clearSelection();
    void insertChar(int32_t c, int32_t modifiers);
    void handleKey(int32_t key, int32_t modifiers);

    int32_t cursor() const { return m_cursor; }
    int32_t selectionStart() const { return m_selectionStart; }
    int32_t selectionEnd() const { return m_selectionEnd; }
    void setCursor(int32_t cursor) { m_cursor = cursor; }

    int16_t maxLength;
    bool keepFocus = false;
    bool upperCase = false;
    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;

private:
    int32_t length() const { return int32_t(m_text.size()); }
    bool hasSelection() const;
    void loseFocus(bool tell);
    void takeFocus();
    int32_t drawCaretAndSelection();

    int32_t m_cursor = 0;
    int32_t m_anchor = 0;
    int32_t m_selectionStart = 0;
    int32_t m_selectionEnd = 0;
    std::string m_text;
};

// The clock of every text input's caret blinking; it grows by the frame time as carets draw.
extern int32_t g_caretClock;

class SliderWidget : public Widget {
public:
    SliderWidget(const std::string& name, float x, float y, float width, float height);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_SLIDER; }

    // The value under a pointer x, kept within the minimum and the maximum.
    int32_t pointerValue(int32_t pointerX) const;
    // The knob's offset from the left edge for the value.
    int32_t knobOffset() const;
    bool isDragging() const { return m_dragging; }

    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t controllerWidth = 15;

private:
    bool m_dragging = false;
};

}  // namespace zq
