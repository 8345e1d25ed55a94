// One-line text windows: title bar, single line and the input line with its history.
#include "gui/textwindows/singlelinewindows.h"

#include <algorithm>
#include <string>

#include "gui/windows/windowpresentation.h"
#include "platform/input/virtualkeys.h"

namespace zq {

// Builds one-line editing on top of the scrolling text window: the height is one font line plus
// both borders, so just one stored line shows at a time. The controller takes key and character
// messages while the window is active and edits the cursor line. Before an edit, takeHistoryLine
// turns an older entry into a new last line, so history lines stay unchanged. Enter passes the
// last line up as a command and then opens an empty line. The fresh-line flag, shared by these
// steps, tells whether the last line is the entry being typed.
CSingleLineWindow::CSingleLineWindow(const CFont* font) : CTextContainerWindow(font, 2, 0)
{
    setHeight(lineHeight() + 2 * m_border);
}

CInputLineWindow::CInputLineWindow(const CFont* font) : CSingleLineWindow(font)
{
    setMaxLines(kHistoryLines);
    // addText widens the content only for a line wider than this, so the horizontal scroll range
    // stays constant for shorter entries.
    setContentWidth(kContentWidth);
    setCaretVisible(true);
}

void CInputLineWindow::scrollToLine(int32_t line)
{
    CSingleLineWindow::scrollToLine(line);
    m_cursorLine = std::max(0, std::min(line, lastLine()));
}

void CInputLineWindow::setCursorLine(int32_t line)
{
    // Must come before setCaret: it sets the cursor line whose length is read next, and it scrolls
    // x to 0, which setCaret then corrects for a long line.
    scrollToLine(line);
    setCaret(lineLength(m_cursorLine));
}

bool CTitleBarWindowView::drawBackground()
{
    IWindowPresentation* p = WindowPresentation();
    if (!m_window || !p)
        return false;
    p->setStyle(m_window->isActive() ? WPS_TITLE_ACTIVE : WPS_BACKGROUND);
    p->fillRect(m_window->outerLeft(), m_window->outerTop(), m_window->outerRight(), m_window->outerBottom());
    return true;
}

CInputLineWindow* CInputLineWindowCtrl::inputLine() const
{
    return dynamic_cast<CInputLineWindow*>(m_window);
}

void CInputLineWindowCtrl::takeHistoryLine(CInputLineWindow& w)
{
    if (w.isFreshLine())
        return;
    const char* text = w.currentLineText();
    // Copied first, because adding lines to the limited store may move or drop the text the
    // pointer refers to.
    const std::string copy = text ? text : "";
    // An empty store needs no line break; adding one would leave a blank first entry.
    if (w.lastLine() > 0 || w.lineLength(0) > 0)
        w.addText("\n");
    w.addText(copy.c_str());
    w.setCursorLine(w.lastLine());
    w.setFreshLine(true);
}

bool CInputLineWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    CInputLineWindow* w = inputLine();
    if (!w || !w->isActive())
        return false;
    if (message == WND_KEYDOWN)
        return onKeyDown(*w, windowHandle, message, wParam, lParam);
    if (message == WND_CHAR)
        return onChar(*w, wParam);
    return false;
}

bool CInputLineWindowCtrl::onKeyDown(CInputLineWindow& w, uint32_t windowHandle, uint32_t message, uint64_t key,
                                     int64_t lParam)
{
    switch (static_cast<int32_t>(key)) {
    case platform::VK_BACK:
        // Has to run before the cursor line and caret are read, since it changes both. Home and
        // End skip it because they only move the caret.
        takeHistoryLine(w);
        if (w.lineLength(w.getCursorLine()) > 0 && w.getCaret() > 0) {
            // Stepping back first makes the caret the index of the character to delete: from caret
            // 5, character 4 goes.
            w.setCaret(w.getCaret() - 1);
            w.deleteChar(w.getCursorLine(), w.getCaret());
        }
        return true;
    case platform::VK_RETURN:
        // Enter on an older entry thus sends a copy of it as the newest one.
        takeHistoryLine(w);
        return enter(w);
    case platform::VK_END:
        w.setCaret(w.lineLength(w.getCursorLine()));
        return true;
    case platform::VK_HOME:
        w.setCaret(0);
        return true;
    case platform::VK_DELETE:
        takeHistoryLine(w);
        w.deleteChar(w.getCursorLine(), w.getCaret());
        return true;
    case platform::VK_UP:
        if (w.isFreshLine() && w.lastLine() >= 1) {
            w.removeLine(w.lastLine());
            w.setFreshLine(false);
        }
        return CTextContainerWindowCtrl::onInput(windowHandle, message, key, lParam);
    case platform::VK_LEFT:
    case platform::VK_RIGHT:
    case platform::VK_DOWN:
        return CTextContainerWindowCtrl::onInput(windowHandle, message, key, lParam);
    default:
        return false;
    }
}

bool CInputLineWindowCtrl::enter(CInputLineWindow& w)
{
    const char* text = w.lineText(w.lastLine());
    // An empty entry uses up the key but sends nothing and adds no history line.
    if (!text || !*text || !w.isFreshLine())
        return true;
    m_command = text;
    w.setCursorLine(w.lastLine());
    onChildCommand(m_command.c_str());
    w.addText("\n");
    w.setCursorLine(w.lastLine());
    w.setFreshLine(true);
    return true;
}

bool CInputLineWindowCtrl::onChar(CInputLineWindow& w, uint64_t character)
{
    // Control codes stay out of the text; Backspace and Enter are handled as key presses instead.
    if (character > 0xFF || character < 0x20)
        return false;
    const auto c = static_cast<uint8_t>(character);
    IWindowPresentation* p = WindowPresentation();
    // A blank is accepted without a glyph; without a presentation it is the only character
    // accepted.
    if (c != ' ' && !(p && p->hasGlyph(w.getFont(), c)))
        return false;
    takeHistoryLine(w);
    const char text[2] = {static_cast<char>(c), 0};
    const int32_t before = w.lineLength(w.getCursorLine());
    w.insertText(w.getCursorLine(), w.getCaret(), text);
    // The caret advances only if the line really grew, so a refused insertion leaves it in place.
    if (w.lineLength(w.getCursorLine()) > before)
        w.setCaret(w.getCaret() + 1);
    return true;
}

}  // namespace zq
