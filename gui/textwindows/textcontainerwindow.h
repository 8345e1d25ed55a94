#pragma once
// CTextContainerWindow: a scrolling window over a text line store, with a cursor line, a caret, a
// highlighted line and an optional follow mode that keeps the newest line in view. Every line is
// one font line high. Its view draws line codes ("\d", "\L", ...) as backgrounds and its
// controller moves the cursor line and the caret.

#include <cstdint>

#include "gui/text/textcontainer.h"
#include "gui/windows/window.h"

namespace zq {

class CFont;

class CTextContainerWindow : public CWindow, public CTextContainer {
public:
    // Border 1 and a scroll bar of 5 pixels.
    explicit CTextContainerWindow(const CFont* font) : CTextContainerWindow(font, 1, 5) {}
    CTextContainerWindow(const CFont* font, int16_t border, int16_t scrollBar);

    // Also makes the content as high as the lines.
    void setMaxLines(int32_t n) override;
    void clear() override { CTextContainer::clear(); }

    // The store's addText; then the content widens to the widest line and, in follow mode with the
    // newest lines in view, the window scrolls to keep them there.
    virtual void addText(const char* text);
    virtual void setHighlightLine(int32_t line) { m_highlight = line; }
    // The text of the cursor line; null when out of range.
    virtual const char* currentLineText() const { return lineText(m_cursorLine); }
    virtual void ensureLineVisible(int32_t line);
    virtual void scrollLines(int32_t n);
    // Scrolls the line to the top, x to 0.
    virtual void scrollToLine(int32_t line);
    virtual void setFont(const CFont* font) { m_font = font; }
    virtual const CFont* getFont() const { return m_font; }
    virtual int32_t getCaret() const { return m_caret; }
    virtual int32_t getCursorLine() const { return m_cursorLine; }
    // Clamped to the cursor line; scrolls horizontally to keep the caret in view.
    virtual void setCaret(int32_t position);
    // Clamped to the last line; the caret is clamped to it and the line made visible.
    virtual void setCursorLine(int32_t line);

    // One line's height (at least 1).
    int32_t lineHeight() const;
    // The number of whole lines the visible rectangle shows.
    int32_t linesPerView() const { return visibleHeight() / lineHeight(); }
    int32_t highlightLine() const { return m_highlight; }
    bool isFramed() const { return m_framed != 0; }
    void setFramed(bool framed) { m_framed = framed ? 1 : 0; }
    bool follows() const { return m_follow != 0; }
    void setFollow(bool follow) { m_follow = follow ? 1 : 0; }
    bool isCaretVisible() const { return m_caretVisible != 0; }
    void setCaretVisible(bool visible) { m_caretVisible = visible ? 1 : 0; }

protected:
    uint8_t m_framed = 1;
    const CFont* m_font = nullptr;
    uint8_t m_follow = 0;
    uint8_t m_caretVisible = 0;
    int32_t m_highlight = -1;
    int32_t m_caret = 0;
    int32_t m_cursorLine = 0;
};

class CTextContainerWindowView : public CWindowView {
public:
    // The base drawing, then the caret when it is visible.
    bool draw() override;
    // The visible lines: background, then text.
    bool drawContents() override;
    virtual void drawCaret();
    virtual void drawLineText(int32_t line, int32_t x, int32_t y);
    virtual void drawLineBackground(int32_t line, int32_t left, int32_t top, int32_t right, int32_t bottom);

protected:
    // The visible lines; with chooseStyle the text style is set first.
    bool drawLines(bool chooseStyle);
    CTextContainerWindow* textWindow() const;
    // The line's text without a leading two-character line code; null when out of range.
    const char* visibleText(int32_t line) const;
};

class CTextContainerWindowCtrl : public CWindowCtrl {
public:
    // Page and arrow keys move the cursor line (used); Ctrl with left or right scrolls by 128
    // pixels (used); left and right alone move the caret (not used).
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    CTextContainerWindow* textWindow() const;
};

}  // namespace zq
