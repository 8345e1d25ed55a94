// The chat input line, the chat area's drawing and the lines' expiry.
#include "hud/chatlinewindow.h"

#include <memory>
#include <string>

#include "behaviour/party/partycolors.h"
#include "commands/session/chatline.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gui/text/hudscreen.h"
#include "gui/textwindows/singlelinewindows.h"
#include "hud/gametc.h"
#include "platform/input/virtualkeys.h"

namespace zq {

namespace {

// Connects the chat to the screen. installChatArea registers two callbacks, one that adds chat
// lines to the game text container and one that reads what the player has typed. A single input
// window is created on first need and reused until destroyChatInputLine; while the chat mode is
// open, updateChatInputLine places and draws it and chatLineHandleInput feeds it messages.
// drawChatLines paints the container's lines, and both it and the input line's position depend on
// chatLineCount.
constexpr const char* kGameTextFontName = "fnt_ingame";
constexpr const char* kInputLineFontName = "fnt_ig4";
constexpr int16_t kBandBlend = 0x71;
constexpr int16_t kTextBlend = 4;
constexpr uint32_t kTextColor = 0xFFFFFFFF;
constexpr int32_t kBandBrightnessPercent = 35;

std::unique_ptr<CInputLineWindow> g_inputLine;

void showLine(const char* line)
{
    GameTCAddText(line);
}

std::string typedText()
{
    return chatInputText();
}

int32_t lineHeight(const CFont* font)
{
    return font ? font->getLineHeight() : 0;
}

// The party's colour with red, green and blue scaled down, alpha kept.
uint32_t bandColor(int32_t party)
{
    // The index is not checked here; drawChatLines passes only 0 to 8.
    const uint32_t color = g_partyColors[party];
    // Each channel is scaled in integers and truncated: 0xFFFF8000 gives 89, 44 and 0, so
    // 0xFF592C00.
    uint32_t scaled = color & 0xFF000000u;
    for (int32_t shift : {0, 8, 16})
        scaled |= (((color >> shift) & 0xFFu) * kBandBrightnessPercent / 100) << shift;
    return scaled;
}

}  // namespace

void installChatArea()
{
    setChatSink(&showLine);
    setChatInputText(&typedText);
}

CInputLineWindow* createChatInputLine()
{
    // An existing window is returned untouched, so the typed text survives the call made every
    // frame.
    if (!g_inputLine) {
        g_inputLine = std::make_unique<CInputLineWindow>(gameFont(kInputLineFontName));
        g_inputLine->setView(new CInputLineWindowView);
        g_inputLine->setCtrl(new CInputLineWindowCtrl);
        g_inputLine->setFlags(WF_ACTIVE);
    }
    return g_inputLine.get();
}

void destroyChatInputLine()
{
    // Pointers obtained earlier from createChatInputLine or chatInputLine are invalid after this.
    g_inputLine.reset();
}

CInputLineWindow* chatInputLine()
{
    return g_inputLine.get();
}

const char* chatInputText()
{
    if (!g_inputLine)
        return "";
    const char* text = g_inputLine->lineText(g_inputLine->lastLine());
    // Callers get an empty string instead of null, which typedText needs to build its std::string.
    return text ? text : "";
}

void updateChatInputLine()
{
    if (g_chatMode == kChatClosed)
        return;
    CInputLineWindow* line = createChatInputLine();
    const int32_t screenWidth = g_hudScreen.width();
    line->setFont(gameFont(kInputLineFontName));
    // Width and x together reach the right edge: a screen of 1024 gives x 256 and width 768.
    line->setWidth(screenWidth * 3 / 4);
    line->setX(screenWidth / 4);
    // Uses the chat area's font, not the input line's, because the rows above are spaced by that
    // font. Three lines of height 16 put the input line at y 48.
    line->setY(chatLineCount() * lineHeight(gameFont(kGameTextFontName)));
    if (CWindowView* view = line->view())
        view->draw();
}

bool chatLineHandleInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (g_chatMode == kChatClosed)
        return false;
    CInputLineWindow* line = createChatInputLine();
    if (message == WND_KEYDOWN) {
        // Reported as taken without reaching the input window, so the window never handles Enter
        // itself.
        if (wParam == platform::VK_RETURN)
            return true;
        if (wParam == platform::VK_ESCAPE) {
            // Escape empties the window but keeps it, ready for the next time the chat opens.
            g_chatMode = kChatClosed;
            line->clear();
            line->setCursorLine(0);
            return true;
        }
    }
    CWindowCtrl* ctrl = line->ctrl();
    return ctrl && ctrl->onInput(windowHandle, message, wParam, lParam);
}

int32_t chatLineCount()
{
    // lastLine is an index, and an empty last line is not counted: index 3 gives four lines if it
    // holds text, otherwise three.
    const int32_t last = g_gameTC.lastLine();
    return g_gameTC.lineLength(last) > 0 ? last + 1 : last;
}

void drawChatLines()
{
    drawChatLines(g_hudScreen.engine(), g_hudScreen.width(), gameFont(kGameTextFontName));
}

void drawChatLines(CGfxEngine& gfx, int32_t screenWidth, const CFont* font)
{
    const int32_t count = chatLineCount();
    if (!font || count == 0)
        return;
    const int32_t x = screenWidth / 4;
    const int32_t h = lineHeight(font);
    // The engine's font is left as it was: later drawing in the frame expects its own.
    const CFont* previous = gfx.font();
    gfx.setFont(font);
    for (int32_t i = 0; i < count; ++i) {
        const char* text = g_gameTC.lineText(i);
        // A skipped line still keeps its row, since y comes from the index.
        if (!text)
            continue;
        const int32_t y = i * h;
        // A line of a party: "\<digit>" then its text; other lines (information) show whole.
        if (text[0] == '\\' && text[1] >= '0' && text[1] <= '8') {
            gfx.setBlendFx(kBandBlend);
            gfx.setColor(bandColor(text[1] - '0'));
            // The edges are inclusive, hence the - 1; neighbouring bands touch without
            // overlapping.
            gfx.drawRect(x, y, screenWidth - 1, y + h - 1);
            text += 2;
        } else if (text[0] == '\\' && text[1]) {
            // A backslash with any other character loses its two-character prefix too, but gets no
            // band. A lone backslash is drawn as it is.
            text += 2;
        }
        gfx.setBlendFx(kTextBlend);
        gfx.setColor(kTextColor);
        gfx.drawText(text, x, y);
    }
    gfx.setFont(previous);
}

void expireChatLines(int32_t ms)
{
    GameTCExpire(ms);
}

}  // namespace zq
