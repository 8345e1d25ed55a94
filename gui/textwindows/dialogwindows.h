#pragma once
// The in-game dialog windows: level scripts show short texts in up to six slots, four corner
// dialogs with an icon square beside them and two wide message windows near the top and bottom.
// CDialogWindow wraps its text at blanks; CDialogWindows keeps the slots, places the open windows
// every frame and draws them with their icons in the local party's colour.

#include <array>
#include <cstdint>
#include <memory>

#include "gfx/sprites/puregfx.h"
#include "gui/textwindows/textcontainerwindow.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

class CGfxEngine;

class CDialogWindow : public CTextContainerWindow {
public:
    static constexpr int32_t kLines = 50;

    // Border 5, no scroll bars, 50 lines, placed at 5, 105 with 235 by 160 pixels.
    CDialogWindow(const CFont* font, CGfxEngine& engine);

    // Wraps the text after its last blank before the window's width; a word wider than the window
    // breaks at its last character that fits.
    void addText(const char* text) override;
};

class CDialogWindowView : public CTextContainerWindowView {
public:
    explicit CDialogWindowView(CGfxEngine& engine) : m_engine(engine) {}
    // The base window drawing, without a caret.
    bool draw() override { return CWindowView::draw(); }
    // Shadow, party-coloured gradient and frame, only for a framed window.
    bool drawBackground() override;
    bool drawContents() override { return drawLines(false); }
    // Shadowed light-grey text.
    void drawLineText(int32_t line, int32_t x, int32_t y) override;

private:
    CGfxEngine& m_engine;
};

class CDialogWindows {
public:
    static constexpr int32_t kSlots = 6;
    static constexpr int16_t kIconSize = 128;
    static constexpr int16_t kMargin = 5;

    CDialogWindows(CGfxEngine& engine, const CFont* font);
    CDialogWindows(const CDialogWindows&) = delete;
    CDialogWindows& operator=(const CDialogWindows&) = delete;

    // Slots outside 0 to 5 are ignored everywhere. open replaces a window already open.
    void open(int32_t slot);
    // Turns every backslash-n pair into a line break; nothing on a dedicated server.
    void write(int32_t slot, const char* text);
    void clear(int32_t slot);
    void close(int32_t slot);
    // Places and draws every open window, the corner ones with their icon squares.
    void layout();

    CDialogWindow* window(int32_t slot) const;
    void setFont(const CFont* font) { m_font = font; }

private:
    // Sets the slot's window to its size and place on the screen.
    void place(int32_t slot, CDialogWindow& window) const;
    void drawIcon(int32_t left, int32_t top);
    PUREGFX* icon();

    CGfxEngine& m_engine;
    const CFont* m_font;
    CResString m_icon{"GUI_DialogIcon"};
    std::array<std::unique_ptr<CDialogWindow>, kSlots> m_slots;
};

// The program's dialog windows, on the in-game panels' engine (made at the first use). The game
// frame lays them out; leaving a game closes them.
CDialogWindows& GameDialogWindows();
// Closes every slot of the program's dialog windows.
void CloseGameDialogWindows();

// The local party's colour from the party colour table; 0 for a party outside it.
uint32_t LocalPartyColor();

}  // namespace zq
