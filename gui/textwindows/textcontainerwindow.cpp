// Text windows: scrolling, cursor line and caret, drawing of lines and the caret, line keys.
#include "gui/textwindows/textcontainerwindow.h"

#include <algorithm>

#include "gui/windows/windowenvironment.h"
#include "gui/windows/windowpresentation.h"
#include "platform/input/virtualkeys.h"

namespace zq {

namespace {

// Lets a cursor line and a caret move over stored lines of equal height, so line numbers and
// pixels convert through lineHeight. Keys reach the controller, which calls setCursorLine and
// setCaret; these clamp their values and then scroll. The view works back from the scroll position
// to the first line, paints each line's background and text, and adds the caret last. Text is
// measured through the presentation; while there is none, widths are 0, lines are 1 pixel high and
// nothing is drawn here.
constexpr int32_t kCaretMargin = 32;
constexpr int32_t kCtrlScroll = 128;

// Null text gives 0, so the result of lineText can be passed unchecked. The callers pass -1 as
// length to measure the whole text.
int32_t textWidth(const CFont* font, const char* text, int32_t length)
{
    IWindowPresentation* p = WindowPresentation();
    return p && text ? p->textWidth(font, text, length) : 0;
}

// The background style of a line code letter; -1 for none.
int16_t lineCodeStyle(char code)
{
    switch (code) {
    case 'D':
    case 'S':
        return WPS_CODE_D;
    case 'L':
        return WPS_CODE_L;
    case 'd':
    case 's':
        return WPS_HIGHLIGHT;
    case 'l':
        return WPS_CODE_l;
    default:
        return -1;
    }
}

}  // namespace

CTextContainerWindow::CTextContainerWindow(const CFont* font, int16_t border, int16_t scrollBar)
    : CWindow(border, scrollBar), m_font(font)
{
}

int32_t CTextContainerWindow::lineHeight() const
{
    IWindowPresentation* p = WindowPresentation();
    // The minimum of 1 matters because other methods divide by this height.
    return std::max(1, p ? p->fontHeight(m_font) : 1);
}

void CTextContainerWindow::setMaxLines(int32_t n)
{
    // The store must take the new limit first, since capacity() is read for the content height.
    CTextContainer::setMaxLines(n);
    setContentHeight(lineHeight() * capacity());
}

void CTextContainerWindow::addText(const char* text)
{
    CTextContainer::addText(text);
    // Starting from the present width means the content only grows here; it does not shrink after
    // clear.
    int32_t widest = contentWidth();
    for (int32_t i = 0; i <= lastLine(); ++i)
        widest = std::max(widest, textWidth(m_font, lineText(i), -1));
    if (widest != contentWidth())
        setContentWidth(widest);
    const int32_t h = lineHeight();
    // With lines of 10 pixels, a height of 100 and lastLine() at 20, a top of 100 or more scrolls
    // to 220 - 100 = 120, leaving one line of room below the newest. A reader who has scrolled
    // further up stays there.
    if (m_follow && visibleTop() >= h * lastLine() - outerHeight())
        scrollTo(visibleLeft(), h * (lastLine() + 2) - outerHeight());
}

void CTextContainerWindow::ensureLineVisible(int32_t line)
{
    const int32_t h = lineHeight();
    const int32_t v = visibleHeight() / h;
    // Views of up to four lines are too small for a margin, so the line goes to the top.
    if (v <= 4) {
        scrollToLine(line);
        return;
    }
    const int32_t margin = v / 4;
    const int32_t first = visibleTop() / h;
    if (line >= first && line < first + v - margin)
        return;
    scrollTo(visibleLeft(), (line - margin) * h);
}

void CTextContainerWindow::scrollLines(int32_t n)
{
    scrollY(n * lineHeight());
}

void CTextContainerWindow::scrollToLine(int32_t line)
{
    scrollTo(0, line * lineHeight());
}

void CTextContainerWindow::setCaret(int32_t position)
{
    // The line's length itself is allowed; it is the place behind the last character.
    m_caret = std::clamp(position, 0, lineLength(m_cursorLine));
    const int32_t w = textWidth(m_font, lineText(m_cursorLine), m_caret);
    // Keeps 32 pixels free to the right of the caret. In a view of 200 pixels, 190 pixels of text
    // before the caret scroll x to 22, while 150 pixels fit and bring x back to 0.
    const int32_t left = visibleWidth() < w + kCaretMargin ? w - visibleWidth() + kCaretMargin : 0;
    scrollTo(left, visibleTop());
}

void CTextContainerWindow::setCursorLine(int32_t line)
{
    // Needs lastLine() to be at least 0, as std::clamp requires ordered bounds. It precedes
    // setCaret, which clamps against the new line: caret 20 becomes 5 on a line of five characters
    // and stays 5 on the next longer one.
    m_cursorLine = std::clamp(line, 0, lastLine());
    setCaret(m_caret);
    ensureLineVisible(m_cursorLine);
}

CTextContainerWindow* CTextContainerWindowView::textWindow() const
{
    return dynamic_cast<CTextContainerWindow*>(m_window);
}

const char* CTextContainerWindowView::visibleText(int32_t line) const
{
    const char* text = textWindow()->lineText(line);
    // A lone backslash is not a code and stays visible; "\dHello" shows as "Hello". Codes without
    // a style are cut off too.
    if (text && text[0] == '\\' && text[1])
        return text + 2;
    return text;
}

bool CTextContainerWindowView::draw()
{
    CTextContainerWindow* w = textWindow();
    IWindowPresentation* p = WindowPresentation();
    if (!w || !p || !CWindowView::draw())
        return false;
    if (!w->isCaretVisible())
        return true;
    // The caret is painted after the base drawing, so it needs its own clip; otherwise a caret
    // scrolled out of view could be painted outside the client area.
    p->setClip(w->clientX(), w->clientY(), w->visibleWidth(), w->visibleHeight());
    drawCaret();
    p->resetClip();
    return true;
}

bool CTextContainerWindowView::drawContents()
{
    return drawLines(true);
}

bool CTextContainerWindowView::drawLines(bool chooseStyle)
{
    CTextContainerWindow* w = textWindow();
    IWindowPresentation* p = WindowPresentation();
    if (!w || !p)
        return false;
    const int32_t h = w->lineHeight();
    const int32_t first = w->visibleTop() / h;
    const int32_t count = w->visibleHeight() / h + 2;
    p->setFont(w->getFont());
    if (chooseStyle)
        p->setStyle(WPS_TEXT);
    const int32_t x = w->clientX() - w->visibleLeft();
    int32_t y = w->clientY() - w->visibleTop() % h;
    // Lines past the last one have null text, which the drawing methods skip.
    for (int32_t line = first; line < first + count; ++line) {
        drawLineBackground(line, x, y, x + w->outerWidth(), y + h - 1);
        drawLineText(line, x, y);
        y += h;
    }
    return true;
}

void CTextContainerWindowView::drawLineBackground(int32_t line, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    IWindowPresentation* p = WindowPresentation();
    const char* text = textWindow()->lineText(line);
    if (text && text[0] == '\\') {
        const int16_t style = lineCodeStyle(text[1]);
        if (style >= 0) {
            p->setStyle(style);
            p->fillRect(left, top, right, bottom);
        }
    }
    // Painted after the line code, so the highlight covers it. The initial value -1 matches no
    // line.
    if (line == textWindow()->highlightLine()) {
        p->setStyle(WPS_HIGHLIGHT);
        p->fillRect(left, top, right, bottom);
    }
}

void CTextContainerWindowView::drawLineText(int32_t line, int32_t x, int32_t y)
{
    const char* text = visibleText(line);
    if (!text || !*text)
        return;
    IWindowPresentation* p = WindowPresentation();
    // Set for each line, because the background drawing may have left another style.
    p->setStyle(WPS_TEXT);
    p->drawText(text, x, y);
}

void CTextContainerWindowView::drawCaret()
{
    // Relies on draw having checked the window and the presentation.
    CTextContainerWindow* w = textWindow();
    IWindowPresentation* p = WindowPresentation();
    const int32_t cursor = w->getCursorLine();
    const char* text = w->lineText(cursor);
    const int32_t caret = w->getCaret();
    const int32_t x = w->clientX() - w->visibleLeft() + (text ? p->textWidth(w->getFont(), text, caret) : 0);
    const bool onCharacter = text && caret < w->lineLength(cursor);
    // Behind the last character there is nothing to measure, so the caret takes the width of an
    // "A".
    const int32_t width = onCharacter ? p->textWidth(w->getFont(), text + caret, 1) : p->textWidth(w->getFont(), "A", -1);
    const int32_t top = w->lineHeight() * cursor + w->clientY() - w->visibleTop();
    p->setStyle(WPS_CARET);
    p->fillRect(x, top, x + width - 1, top + w->lineHeight() - 2);
}

CTextContainerWindow* CTextContainerWindowCtrl::textWindow() const
{
    return dynamic_cast<CTextContainerWindow*>(m_window);
}

bool CTextContainerWindowCtrl::onInput(uint32_t, uint32_t message, uint64_t wParam, int64_t)
{
    CTextContainerWindow* w = textWindow();
    if (!w || !w->isActive() || message != WND_KEYDOWN)
        return false;
    const int32_t cursor = w->getCursorLine();
    switch (static_cast<int32_t>(wParam)) {
    case platform::VK_PRIOR:
        // The target may lie outside the text; setCursorLine clamps it. The call is virtual, so an
        // input line also puts its caret at the end.
        w->setCursorLine(cursor - w->linesPerView());
        return true;
    case platform::VK_NEXT:
        w->setCursorLine(cursor + w->linesPerView());
        return true;
    case platform::VK_UP:
        w->setCursorLine(cursor - 1);
        return true;
    case platform::VK_DOWN:
        w->setCursorLine(cursor + 1);
        return true;
    case platform::VK_LEFT:
    case platform::VK_RIGHT: {
        const int32_t direction = wParam == platform::VK_LEFT ? -1 : 1;
        if (IsCtrlHeld()) {
            w->scrollX(direction * kCtrlScroll);
            return true;
        }
        w->setCaret(w->getCaret() + direction);
        return false;
    }
    default:
        return false;
    }
}

}  // namespace zq
