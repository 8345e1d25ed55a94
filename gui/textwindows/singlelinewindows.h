#pragma once
// The one-line text windows: the title bar, the plain single line, and the input line that keeps
// a history of its last entries and passes each entered command up to its parents.

#include <cstdint>
#include <string>

#include "gui/textwindows/textcontainerwindow.h"

namespace zq {

// Border 2, no scroll bars, one line high.
class CSingleLineWindow : public CTextContainerWindow {
public:
    explicit CSingleLineWindow(const CFont* font);
};

class CTitleBarWindow : public CSingleLineWindow {
public:
    explicit CTitleBarWindow(const CFont* font) : CSingleLineWindow(font) {}
};

// Ten lines of history, 4000 pixels of content, a visible caret. The last line is the entry being
// typed while the fresh-line flag is set; otherwise the cursor line is an older entry, copied to
// the end on the first edit.
class CInputLineWindow : public CSingleLineWindow {
public:
    static constexpr int32_t kHistoryLines = 10;
    static constexpr int32_t kContentWidth = 4000;

    explicit CInputLineWindow(const CFont* font);

    // Always scrolls the line to the top.
    void ensureLineVisible(int32_t line) override { scrollToLine(line); }
    // Also makes the line the cursor line.
    void scrollToLine(int32_t line) override;
    // Moves to the line with the caret at its end.
    void setCursorLine(int32_t line) override;

    bool isFreshLine() const { return m_freshLine != 0; }
    void setFreshLine(bool fresh) { m_freshLine = fresh ? 1 : 0; }

private:
    uint8_t m_freshLine = 1;
};

class CTitleBarWindowView : public CTextContainerWindowView {
public:
    // Style 1 while active, else style 0.
    bool drawBackground() override;
};

class CInputLineWindowView : public CTextContainerWindowView {
};

class CInputLineWindowCtrl : public CTextContainerWindowCtrl {
public:
    // Editing keys, Enter (passes the entry up), the history on Up, and characters that the font
    // can draw.
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    CInputLineWindow* inputLine() const;
    // On a history line: copies it to a new last line, which becomes the entry.
    void takeHistoryLine(CInputLineWindow& w);
    bool onKeyDown(CInputLineWindow& w, uint32_t windowHandle, uint32_t message, uint64_t key, int64_t lParam);
    bool onChar(CInputLineWindow& w, uint64_t character);
    bool enter(CInputLineWindow& w);

    // The command being passed up (its line may change while it is handled).
    std::string m_command;
};

}  // namespace zq
