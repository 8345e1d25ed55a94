// The in-game dialog windows: wrapping, placing, drawing and the icon squares.
#include "gui/textwindows/dialogwindows.h"

#include <string>

#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/hudscreen.h"
#include "gui/windows/windowenvironment.h"
#include "gui/windows/windowpresentation.h"

namespace zq {

namespace {

// Gives each slot a window of its own: open creates it, write converts the text and has it
// wrapped, and layout places and draws whatever is open. Text wraps at the width the window has
// when it is written; lines already stored are not wrapped again when place changes that width.
// The slot array owns the windows, and writing to or clearing an empty slot does nothing. Drawing
// goes from back to front: shadow, gradient and frame, then text, then the icon square beside a
// corner window.
constexpr uint32_t kShadowGrey = 0xFF3C3C3C;
constexpr uint32_t kDarkGrey = 0x00404040;
constexpr uint32_t kIconGrey = 0xFF505050;
constexpr uint32_t kTextGrey = 0xFFA0A0A0;
constexpr const char* kDialogFontName = "fnt_dialog";

// Without a presentation every width is 0, so addText finds no overflow and stores the text with
// only its own line breaks.
int32_t charWidth(const CFont* font, char c)
{
    IWindowPresentation* p = WindowPresentation();
    const char text[2] = {c, 0};
    return p ? p->textWidth(font, text, 1) : 0;
}

}  // namespace

uint32_t LocalPartyColor()
{
    const int32_t party = WindowEnvironment().localParty();
    return party >= 0 && party < kGfxPartyCount ? g_gfxPartyColors.colors[party] : 0;
}

CDialogWindow::CDialogWindow(const CFont* font, CGfxEngine& engine) : CTextContainerWindow(font, 5, 0)
{
    // The content height is computed here from the current font's line height; setFont only swaps
    // the pointer and does not compute it again.
    setMaxLines(kLines);
    setView(new CDialogWindowView(engine));
    setWidth(235);
    setHeight(160);
    setX(5);
    setY(105);
}

void CDialogWindow::addText(const char* text)
{
    if (!text)
        return;
    const std::string s = text;
    const int32_t limit = visibleWidth();
    // Width a continued piece starts with instead of 0: the width of 'A' rounded down to an even
    // number, so 9 pixels count as 8. Pieces after a break therefore hold slightly less than the
    // first.
    const int32_t restart = charWidth(m_font, 'A') & ~1;
    int32_t width = 0;
    size_t pieceStart = 0;
    size_t lastBlank = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        width += charWidth(m_font, s[i]);
        // A line break in the text restarts the measuring but not the piece; it stays inside the
        // piece and the line store splits there.
        if (s[i] == '\n') {
            width = 0;
            lastBlank = std::string::npos;
            continue;
        }
        if (width <= limit) {
            if (s[i] == ' ')
                lastBlank = i;
            continue;
        }
        // Break after the last blank of the piece, else before the character that overflows
        // (a lone character wider than the window gets a line of its own).
        size_t end = lastBlank != std::string::npos && lastBlank >= pieceStart ? lastBlank + 1 : i;
        // Guarantees progress: with an empty piece, the loop would come back to the same character
        // forever.
        if (end == pieceStart)
            end = i + 1;
        // The qualified call reaches the base version; an unqualified one would call this override
        // again.
        CTextContainerWindow::addText((s.substr(pieceStart, end - pieceStart) + "\n").c_str());
        pieceStart = end;
        lastBlank = std::string::npos;
        width = restart;
        // The loop's ++i continues at the new piece's first character, so characters after the
        // blank are measured again. With 10 pixels per character and a limit of 50, "abc defg"
        // overflows at 'e', stores "abc " and goes on from 'd'.
        i = end - 1;
    }
    CTextContainerWindow::addText(s.substr(pieceStart).c_str());
}

bool CDialogWindowView::drawBackground()
{
    const auto* w = dynamic_cast<const CDialogWindow*>(m_window);
    // An unframed window, such as the one in slot 5, gets neither shadow nor gradient.
    if (!w || !w->isFramed())
        return false;
    const uint32_t party = LocalPartyColor();
    const int32_t l = w->outerLeft();
    const int32_t t = w->outerTop();
    const int32_t r = w->outerRight();
    const int32_t b = w->outerBottom();
    m_engine.setBlendFx(112);
    m_engine.setColor(kDarkGrey);
    // The shadow is drawn first, 3 pixels to the right and down, so that the gradient covers all
    // but its right and lower edge.
    m_engine.drawRect(l + 3, t + 3, r + 3, b + 3);
    m_engine.setBlendFx(51);
    m_engine.setColors4(kDarkGrey, kDarkGrey, party, party);
    m_engine.drawRect(l, t, r, b);
    m_engine.setBlendFx(111);
    m_engine.setLineWidth(1);
    m_engine.setColor(kDarkGrey);
    m_engine.drawFrame(l, t, r, b, 0);
    return true;
}

void CDialogWindowView::drawLineText(int32_t line, int32_t x, int32_t y)
{
    const char* text = visibleText(line);
    if (!text || !*text)
        return;
    m_engine.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
    m_engine.setBlendFx(4);
    m_engine.setColor(kTextGrey);
    m_engine.drawText(text, x, y);
    // Switches the shadow effect off again, because the engine is shared and later drawing would
    // otherwise inherit it.
    m_engine.setPureGfxEffect(0, 0);
}

CDialogWindows::CDialogWindows(CGfxEngine& engine, const CFont* font) : m_engine(engine), m_font(font) {}

CDialogWindow* CDialogWindows::window(int32_t slot) const
{
    // An empty slot and a slot out of range both give null, so callers need a single test.
    return slot >= 0 && slot < kSlots ? m_slots[static_cast<size_t>(slot)].get() : nullptr;
}

void CDialogWindows::open(int32_t slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    auto window = std::make_unique<CDialogWindow>(m_font, m_engine);
    const IWindowEnvironment& env = WindowEnvironment();
    // One row holds two icons, two windows and five margins. A screen 1024 wide leaves (1024 - 256
    // - 25) / 2 = 371 pixels for each window. The width is set already here because write may wrap
    // text before the first layout.
    const int32_t w = (env.screenWidth() - 2 * kIconSize - 5 * kMargin) / 2;
    window->setWidth(slot == 5 ? env.screenWidth() - 200 : w);
    window->setHeight(kIconSize);
    // The assignment destroys a window already in the slot, together with its text.
    m_slots[static_cast<size_t>(slot)] = std::move(window);
}

void CDialogWindows::write(int32_t slot, const char* text)
{
    CDialogWindow* w = window(slot);
    if (!w || !text || WindowEnvironment().isDedicatedServer())
        return;
    std::string copy;
    for (const char* c = text; *c; ++c) {
        // Reading c[1] is within bounds, since c[0] is not the terminator. Other backslash pairs
        // are copied unchanged, so line codes still reach the view.
        if (c[0] == '\\' && c[1] == 'n') {
            copy += '\n';
            ++c;
        } else {
            copy += *c;
        }
    }
    w->addText(copy.c_str());
}

void CDialogWindows::clear(int32_t slot)
{
    if (CDialogWindow* w = window(slot))
        w->clear();
}

void CDialogWindows::close(int32_t slot)
{
    if (slot >= 0 && slot < kSlots)
        m_slots[static_cast<size_t>(slot)].reset();
}

void CDialogWindows::place(int32_t slot, CDialogWindow& w) const
{
    const IWindowEnvironment& env = WindowEnvironment();
    const int32_t screenW = env.screenWidth();
    const int32_t screenH = env.screenHeight();
    const int32_t e = env.screenEdgeOffset();
    const int32_t s = kIconSize;
    const int32_t m = kMargin;
    const int32_t width = (screenW - 2 * s - 5 * m) / 2;
    const bool right = slot == 1 || slot == 3;
    const bool bottom = slot == 2 || slot == 3;
    if (slot < 4) {
        w.setWidth(width);
        w.setHeight(s);
        // On a screen 1024 wide the left window starts at 138 and ends at 509; the right one
        // starts at 514, one margin further on.
        w.setX(right ? width + 3 * m + s : s + 2 * m);
        w.setY(bottom ? screenH - m - e - s : m + e);
        return;
    }
    w.setWidth(screenW - 200);
    // lastLine() is an index, so + 2 gives one line more than the text has: a single line of 12
    // pixels makes the window 24 high.
    w.setHeight(w.lineHeight() * (w.lastLine() + 2));
    w.setX(slot == 4 ? 150 : 100);
    w.setY(slot == 4 ? 50 : screenH - 95);
    if (slot == 5)
        w.setFramed(false);
}

void CDialogWindows::layout()
{
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        CDialogWindow* w = window(slot);
        if (!w)
            continue;
        // Placing before each drawing lets the windows follow a changed screen size and the wide
        // ones grow with their text.
        place(slot, *w);
        if (w->view())
            w->view()->draw();
        if (slot >= 4)
            continue;
        const bool right = slot == 1 || slot == 3;
        // Continues the example in place: the left icon starts at 138 - 5 - 128 = 5, the right one
        // at 514 + 5 + 371 = 890.
        drawIcon(right ? w->outerLeft() + kMargin + w->outerWidth() : w->outerLeft() - kMargin - kIconSize, w->outerTop());
    }
}

PUREGFX* CDialogWindows::icon()
{
    const auto* list = dynamic_cast<const CPureGfxList*>(m_icon.getGfx(false));
    return list ? list->getAt(0) : nullptr;
}

void CDialogWindows::drawIcon(int32_t left, int32_t top)
{
    const int32_t s = kIconSize;
    m_engine.setBlendFx(112);
    m_engine.setColor(kShadowGrey);
    m_engine.drawRect(left + 2, top + 2, left + s + 2, top + s + 2);
    const uint32_t party = LocalPartyColor();
    m_engine.setBlendFx(111);
    m_engine.setColors4(party, party, kDarkGrey, kDarkGrey);
    m_engine.drawRect(left, top, left + s, top + s);
    PUREGFX* sprite = icon();
    // Without a sprite the square keeps its shadow and gradient.
    if (!sprite)
        return;
    m_engine.setBlendFx(5);
    m_engine.setColor(kIconGrey);
    // The sprite is drawn twice, first one pixel to the right and down with another blend, then at
    // its place on top.
    m_engine.drawPureGfx(sprite, static_cast<float>(left + 1), static_cast<float>(top + 1), 0);
    m_engine.setBlendFx(4);
    m_engine.setColor(kIconGrey);
    m_engine.drawPureGfx(sprite, static_cast<float>(left), static_cast<float>(top), 0);
}

CDialogWindows& GameDialogWindows()
{
    // Built at the first call with the engine of that moment. The null font does not last, since
    // the next statement sets the font on every call.
    static CDialogWindows windows(g_hudScreen.engine(), nullptr);
    // The fonts are bound after the first frames; the windows take the font of their opening.
    windows.setFont(gameFont(kDialogFontName));
    return windows;
}

void CloseGameDialogWindows()
{
    for (int32_t slot = 0; slot < CDialogWindows::kSlots; ++slot)
        GameDialogWindows().close(slot);
}

}  // namespace zq
