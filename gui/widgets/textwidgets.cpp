// The rich-text, game-log and chat-box widgets: their logs, the chat box's input line and what it
// sends.
#include "gui/widgets/textwidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gui/text/contentbm.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"
#include "net/chatclients.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {

namespace {

// Marked-up text is drawn here through content logs, which are laid out again when the widget's
// size or the shown text changes, while their position is refreshed as they are drawn. The rich
// text and the chat box own their logs; the game log is borrowed through a file-wide pointer. In
// the chat box, key events edit the input line, Enter hands it to the chat client, and later draws
// compare the client's users and text with what was last shown and refill the logs where they
// differ. Each draw runs layout first, because the later steps read the screen rectangle it sets.
constexpr int16_t kGameLogFontChange = -2;
constexpr int32_t kInputFont = 10;
constexpr int32_t kStandardPort = 27960;
constexpr int16_t kUserColorRow = 524;
constexpr int16_t kUserColorColumn = 573;
constexpr int32_t kUserLogHeight = 59;
// The user log above is 59 pixels tall, so the chat log starts 6 pixels below its end.
constexpr int32_t kChatLogTop = 65;

constexpr const char* kPendingRow =
    "<sfh custom=0><cf custom=3 spacing=3 align=tc>[c:AAFFFFFF][f:4][c:FF0000FF]([/c][c:FF8800FF]![/c]"
    "[c:FF0000FF])[/c] Connection\npending...[/f][/c]</cf></sfh>";
constexpr const char* kMasterNotice =
    "<cf varwidth=1>[c:AAFFFFFF](i) Establishing connection to Master Server ...[/c]</cf>\n";
// A marker kept in m_shown while the notice above is on screen. Real chat text, even an empty one,
// differs from it and so replaces the notice.
constexpr const char* kFalseContent = "FALSE CONTENT";
constexpr const char* kUsersRow = "<sfh custom=0><cf custom=3 spacing=3 align=tc>[c:AAFFFFFF][f:4]%d user(s)\nonline"
                                  "[/f][/c]</cf><cf spacing=3 varwidth=1>%s</cf></sfh>";
constexpr const char* kUserName = "[c:%08X]%s[/c], ";
constexpr const char* kOtherPort = "[c:FF0000FF]([/c][c:FF8800FF]![/c][c:FF0000FF])[/c] ";
constexpr const char* kEntry = "<cf varwidth=1>%s>  [c:AAFFFFFF]%s[/c]</cf>\n";
constexpr const char* kEntryFont8 = "<cf varwidth=1>[f:8]%s>[/f]  [c:AAFFFFFF]%s[/c]</cf>\n";

CContentLog* g_guiGameLog = nullptr;
// Both timers belong to all chat boxes together, so an Enter in one box also delays sending from
// another. Empty means not started, which lets the first Enter send at once.
std::optional<int32_t> g_sendTimer;
std::optional<int32_t> g_caretTimer;

int32_t roundPixel(float value)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int32_t(std::lround(value));
}

void setDefaultFont(GuiFontDef& font)
{
    font.id = 4;
    font.color.count = 1;
    font.color.colors[0] = 0xFF00FF00;
    font.blend = 0;
}

// The screen the widget's logs draw on: the GUI's engine at its size.
void aimScreen(CHudScreen& screen)
{
    // Without an engine the screen keeps the size it had before.
    screen.drawEngine = g_guiState.gfx;
    if (g_guiState.gfx) {
        screen.screenWidth = g_guiState.gfx->screenWidth();
        screen.screenHeight = g_guiState.gfx->screenHeight();
    }
}

std::string formatted(const char* format, const std::string& a, const std::string& b)
{
    // The first call writes nothing and returns the length needed, and the second fills a string
    // of that size. A negative result, which means a format error, counts as length 0.
    const int32_t size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(size_t(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

GuiEvent focusEvent(int32_t type)
{
    // Just the type is set, so the event carries no pointer position. ChatBoxWidget::handleEvent
    // keeps such events away from the base's hit test for that reason.
    GuiEvent event;
    event.type = type;
    return event;
}

}  // namespace

void GuiSetGameLog(CContentLog* log)
{
    // The pointer is kept, not owned: the log must outlive its use here or be replaced with null
    // first.
    g_guiGameLog = log;
}

// ---- rich text ----

RTFWidget::RTFWidget(const std::string& name, float x, float y, float width, float height, const char* text)
    : Widget(name, x, y, width, height)
{
    setDefaultFont(m_font);
    // The log points at this object's own screen member, so a widget copied or moved to another
    // address would leave its log drawing through the old one.
    m_log.screen = &m_screen;
    setText(text);
}

void RTFWidget::setText(const char* text)
{
    m_text = text ? text : "";
    // Two characters shrink to one, so the search goes on one place after the new line break. The
    // four characters a, backslash, n, b become three.
    for (size_t at = m_text.find("\\n"); at != std::string::npos; at = m_text.find("\\n", at + 1))
        m_text.replace(at, 2, "\n");
    m_log.clear();
    // A null text leaves the log without a row, while an empty string still adds one.
    if (text)
        m_log.addRow(m_text.c_str());
    // Zeroed sizes make the next draw see a size change and lay out the new text.
    m_lastWidth = 0;
    m_lastHeight = 0;
}

bool RTFWidget::handleEvent(const GuiEvent& event)
{
    // The base's answer is dropped and the event goes on, so a click on this text does not keep it
    // from other widgets.
    Widget::handleEvent(event);
    return true;
}

void RTFWidget::draw(PanelWidget* parent)
{
    layout(parent);
    aimScreen(m_screen);
    const int32_t width = roundPixel(m_screenWidth);
    const int32_t height = roundPixel(m_screenHeight);
    m_log.setRect(roundPixel(m_screenX), roundPixel(m_screenY), width, height);
    // Moving the widget just changes the rectangle above; the costlier rebuild waits for a new
    // width or height.
    if (width != m_lastWidth || height != m_lastHeight) {
        m_log.rebuild();
        ++m_layouts;
        m_lastWidth = int16_t(width);
        m_lastHeight = int16_t(height);
    }
    // Drawn before the log, so the elements lie behind the text.
    drawGfxElements(0, 0, 0);
    if (g_guiState.gfx)
        m_log.draw(0);
}

// ---- game log ----

GameLogWidget::GameLogWidget(const std::string& name, float x, float y, float width, float height)
    : Widget(name, x, y, width, height)
{
    setDefaultFont(m_font);
}

bool GameLogWidget::handleEvent(const GuiEvent& event)
{
    Widget::handleEvent(event);
    return true;
}

void GameLogWidget::draw(PanelWidget* parent)
{
    layout(parent);
    CContentLog* log = g_guiGameLog;
    if (log && g_guiState.gfx) {
        aimScreen(m_screen);
        // The log is shared, so it borrows this widget's screen for the one draw and gets its own
        // back at the end. Left in place, the pointer would dangle once the widget is destroyed.
        CHudScreen* saved = log->screen;
        log->screen = &m_screen;
        const int32_t width = roundPixel(m_screenWidth);
        const int32_t height = roundPixel(m_screenHeight);
        log->setRect(roundPixel(m_screenX), roundPixel(m_screenY), width, height);
        if (width != m_lastWidth || height != m_lastHeight) {
            // The smaller font is in force just for this block, so the rebuild lays the rows out
            // with it and the drawing below runs after it has ended.
            ScopedFontDelta smaller(kGameLogFontChange);
            log->rebuild();
            m_lastWidth = int16_t(width);
            m_lastHeight = int16_t(height);
        }
        // The newest rows end at the bottom.
        log->sScroll = std::max(0, log->getHeight() - log->sHeight);
        log->draw(0);
        log->screen = saved;
    }
    // Unlike in the rich-text widget, the elements come after the log and so lie over its text.
    drawGfxElements(0, 0, 0);
}

// ---- chat box ----

ChatBoxWidget::ChatBoxWidget(const std::string& name, float x, float y, float width, float height, bool lobby)
    : Widget(name, x, y, width, height), m_lobby(lobby)
{
    setDefaultFont(m_font);
    m_userLog.screen = &m_screen;
    m_chatLog.screen = &m_screen;
}

void ChatBoxWidget::resetTimers()
{
    g_sendTimer.reset();
    g_caretTimer.reset();
}

CUSHChatClient* ChatBoxWidget::client() const
{
    return g_chatClients[m_lobby ? 0 : 1];
}

std::string ChatBoxWidget::userRow(const CUSHChatClient& client)
{
    std::string names;
    for (const ChatUser& user : client.users()) {
        // A user on another port gets the coloured (!) mark in front of the name.
        if (user.address.port != kStandardPort)
            names += kOtherPort;
        const uint32_t argb = uint32_t(g_itemDb.getLong(kUserColorRow, kUserColorColumn,
                                                        int16_t(user.info[ChatInfoFields::kJoined])));
        // The table's colour has alpha first and the markup wants it last, so the bytes rotate:
        // 0xFF112233 becomes 0x112233FF.
        const uint32_t rgba = (argb << 8) | (argb >> 24);
        const int32_t size = std::snprintf(nullptr, 0, kUserName, unsigned(rgba), user.name.c_str());
        std::string entry(size_t(std::max(size, 0)), '\0');
        std::snprintf(entry.data(), entry.size() + 1, kUserName, unsigned(rgba), user.name.c_str());
        names += entry;
    }
    const int32_t count = int32_t(client.users().size());
    const int32_t size = std::snprintf(nullptr, 0, kUsersRow, int(count), names.c_str());
    std::string row(size_t(size), '\0');
    std::snprintf(row.data(), row.size() + 1, kUsersRow, int(count), names.c_str());
    return row;
}

std::string ChatBoxWidget::chatRow(const std::string& log)
{
    // Splits at each semicolon, and text after the last one is dropped because it is not closed
    // yet. For example "Ann;hi;Bob;+yo;" gives four fields and so two entries.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end = log.find(';'); end != std::string::npos; end = log.find(';', start)) {
        fields.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    std::string row;
    // Name and text pairs; an unpaired last field is left out.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        std::string text = fields[i + 1];
        // Leading plus signs choose the format and are cut off: "hi" uses kEntry, while "+yo"
        // becomes "yo" with its name in font 8. A text of nothing but pluses, or an empty one,
        // also takes font 8 and ends up empty.
        const size_t plus = text.find_first_not_of('+');
        const bool font8 = plus != 0;
        text.erase(0, plus == std::string::npos ? text.size() : plus);
        std::string safe;
        for (char c : text) {
            // The percent sign gets a backslash for the reader of the finished row. The formatting
            // below passes the text as an argument, so it needs no escape itself.
            if (c == '%')
                safe += "\\%";
            else
                safe += c;
        }
        row += formatted(font8 ? kEntryFont8 : kEntry, fields[i], safe);
    }
    return row;
}

void ChatBoxWidget::typeChar(int32_t c)
{
    const int32_t size = int32_t(m_input.size());
    switch (c) {
    case 13: {
        const int32_t now = g_guiState.clock;
        // The gap is counted from the last Enter, not from the last message sent, since the timer
        // restarts on refused presses too. After a send at 0 ms, presses at 400 and 800 are both
        // refused, and one at 1300 sends.
        const bool waited = !g_sendTimer || now - *g_sendTimer >= kSendGapMs;
        if (!m_input.empty() && waited) {
            // Without a client the typed line stays in the box, so nothing is lost.
            if (CUSHChatClient* chat = client()) {
                // The extra byte sends the terminating zero along with the text.
                chat->send(ZQP_C_US_CHAT_SAY, reinterpret_cast<const uint8_t*>(m_input.c_str()), m_input.size() + 1);
                m_input.clear();
                m_cursor = 0;
            }
        }
        g_sendTimer = now;
        return;
    }
    case 9: return;
    case 8:
        if (m_input.empty())
            return;
        // At the end the last character goes and the clamp below pulls the cursor back: "abc" with
        // cursor 3 becomes "ab" with cursor 2. Inside the text the cursor steps back here, and at
        // 0 there is nothing to delete.
        if (m_cursor >= size) {
            m_input.pop_back();
        } else if (m_cursor > 0) {
            m_input.erase(size_t(m_cursor - 1), 1);
            --m_cursor;
        }
        break;
    default:
        // Control characters (Ctrl+C and the like) are no text.
        if (c < 32)
            return;
        if (m_cursor >= size)
            m_input.push_back(char(c));
        else
            m_input.insert(size_t(std::max<int16_t>(m_cursor, 0)), 1, char(c));
        ++m_cursor;
        break;
    }
    // Keeps the cursor between 0 and the length, the range the insert and erase positions rely on.
    m_cursor = int16_t(std::clamp<int32_t>(m_cursor, 0, int32_t(m_input.size())));
}

void ChatBoxWidget::typeKey(int32_t key)
{
    // The codes are Windows virtual keys: End, Home, Left, Right and Delete. The arrows may step
    // one place outside the text, and the clamp after the switch brings them back.
    switch (key) {
    case 35: m_cursor = int16_t(m_input.size()); break;
    case 36: m_cursor = 0; break;
    case 37: --m_cursor; break;
    case 39: ++m_cursor; break;
    case 46:
        if (m_cursor >= 0 && size_t(m_cursor) < m_input.size())
            m_input.erase(size_t(m_cursor), 1);
        break;
    default: break;
    }
    m_cursor = int16_t(std::clamp<int32_t>(m_cursor, 0, int32_t(m_input.size())));
}

bool ChatBoxWidget::handleEvent(const GuiEvent& event)
{
    // Focus events hold no pointer position, so the base would set the hover state from
    // meaningless coordinates.
    const bool focusChange = event.type == GUI_EV_FOCUS_LOST || event.type == GUI_EV_FOCUS_GAINED;
    if (!focusChange)
        Widget::handleEvent(event);
    if (!m_visible)
        return true;
    bool goOn = true;
    const bool focused = g_guiState.focused() == this;
    switch (event.type) {
    case GUI_EV_DOWN:
        // A press outside gives up the focus. The lost-focus event goes first, so its action runs
        // while this box still counts as focused.
        if (focused && !contains(float(event.a), float(event.b))) {
            handleEvent(focusEvent(GUI_EV_FOCUS_LOST));
            g_guiState.setFocused(nullptr);
        }
        break;
    case GUI_EV_CLICK:
        GuiPlaySound(GUI_SOUND_CLICK);
        goOn = false;
        [[fallthrough]];
    case GUI_EV_FOCUS_GAINED:
        // The old holder hears of the loss before the focus moves here. A click arrives by
        // fall-through, so clicking and gaining focus share this step.
        if (Widget* old = g_guiState.focused())
            old->handleEvent(focusEvent(GUI_EV_FOCUS_LOST));
        g_guiState.setFocused(this);
        break;
    case GUI_EV_ENTER: GuiPlaySound(GUI_SOUND_ENTER); break;
    case GUI_EV_AWAY: GuiPlaySound(GUI_SOUND_AWAY); break;
    case GUI_EV_CHAR:
        if (focused) {
            typeChar(event.a & 0xFF);
            goOn = false;
        }
        break;
    case GUI_EV_KEY:
        if (focused) {
            typeKey(event.a);
            goOn = false;
        }
        break;
    default: break;
    }
    // Runs after the switch, so a click's script already finds the focus on this box.
    runActions(event);
    return goOn;
}

void ChatBoxWidget::refreshLogs(CUSHChatClient* chat)
{
    const int32_t x = roundPixel(m_screenX);
    const int32_t y = roundPixel(m_screenY);
    const int32_t w = roundPixel(m_screenWidth);
    const int32_t h = roundPixel(m_screenHeight);
    const int32_t line = g_guiState.font(kInputFont) ? g_guiState.font(kInputFont)->getLineHeight() : 0;
    // The lobby box stacks the user list, the chat and the input line: with a height of 300 and a
    // line of 16, the chat gets 300 - 65 - 16 = 219 pixels. A session box has no user list and
    // gets 279.
    if (m_lobby) {
        m_userLog.setRect(x, y, w, kUserLogHeight);
        m_chatLog.setRect(x, y + kChatLogTop, w, h - kChatLogTop - line);
    } else {
        m_chatLog.setRect(x, y, w, h - 5 - line);
    }
    if (w != m_logWidth || h != m_logHeight) {
        m_logWidth = int16_t(w);
        m_logHeight = int16_t(h);
        m_userLog.rebuild();
        m_chatLog.rebuild();
    }
    if (!chat)
        return;
    // An empty user list is taken as not connected yet. The shown row is remembered so that the
    // log is not refilled at each draw.
    if (chat->users().empty()) {
        if (m_userRowShown != kPendingRow) {
            m_userLog.clear();
            m_userLog.addRow(kPendingRow);
            m_userRowShown = kPendingRow;
        }
        if (m_lobby && m_shown != kFalseContent) {
            m_chatLog.clear();
            m_chatLog.addRow(kMasterNotice);
            m_shown = kFalseContent;
        }
    } else {
        // The row is built at each draw and compared as a whole, so a changed name, colour or
        // count refills the list.
        const std::string users = userRow(*chat);
        if (users != m_userRowShown) {
            m_userLog.clear();
            m_userLog.addRow(users.c_str());
            m_userRowShown = users;
        }
        if (chat->text != m_shown) {
            m_shown = chat->text;
            m_chatLog.clear();
            m_chatLog.addRow(chatRow(chat->text).c_str());
        }
    }
    // Scrolls to the newest rows: content 400 high in a view of 219 scrolls by 181, and shorter
    // content stays at 0.
    m_chatLog.sScroll = std::max(0, m_chatLog.getHeight() - m_chatLog.sHeight);
}

void ChatBoxWidget::drawInputLine(bool focused)
{
    // The engine must not be null here; draw checks that before calling.
    CGfxEngine& gfx = *g_guiState.gfx;
    const CFont* font = g_guiState.font(kInputFont);
    const int32_t line = font ? font->getLineHeight() : 0;
    const int32_t x = roundPixel(m_screenX);
    const int32_t w = roundPixel(m_screenWidth);
    const int32_t bottom = roundPixel(m_screenY + m_screenHeight);
    const int32_t top = bottom - line;
    gfx.pushViewport(x, top, w, line, 0);
    gfx.setBlendFx(51);
    if (focused)
        gfx.setColors4(0xFF558888, 0xFF558888, 0xFF224444, 0xFF224444);
    else
        gfx.setColors4(0xFF224444, 0xFF224444, 0xFF112222, 0xFF112222);
    gfx.drawRect(x, top, x + w - 1, bottom - 1);
    if (font) {
        int32_t shift = 0;
        const int32_t before = font->getTextWidth(m_cursor, m_input.c_str());
        // Moves the text left in steps of 10 until the cursor lies within the width less 10. With
        // a width of 200 and 215 pixels before the cursor, the shift ends at 30 and the caret
        // stands 187 pixels from the left edge.
        while (before - shift >= w - 10)
            shift += 10;
        gfx.setFont(font);
        gfx.setBlendFx(5);
        gfx.setColor(0xFFFFFFFF);
        gfx.drawText(m_input.c_str(), x + 2 - shift, top);
        if (!g_caretTimer)
            g_caretTimer = g_guiState.clock;
        // The caret shows in the odd half periods: hidden from 0 to 499 ms, shown from 500 to 999
        // ms, and so on.
        if (focused && ((g_guiState.clock - *g_caretTimer) / kCaretHalfPeriodMs) % 2 == 1) {
            gfx.setBlendFx(112);
            gfx.setColor(0xFF505050);
            const int32_t caretX = x + 2 - shift + before;
            gfx.drawRect(caretX, top + 1, caretX + 1, bottom - 2);
        }
    }
    gfx.popViewport(0);
    gfx.resetBlendFx();
    gfx.setBlendFx(110);
}

void ChatBoxWidget::draw(PanelWidget* parent)
{
    layout(parent);
    // Done before the engine check, so the cursor is valid even when nothing is drawn.
    m_cursor = int16_t(std::clamp<int32_t>(m_cursor, 0, int32_t(m_input.size())));
    CGfxEngine* gfx = g_guiState.gfx;
    if (!gfx)
        return;
    if (!g_caretTimer)
        g_caretTimer = g_guiState.clock;
    aimScreen(m_screen);
    const bool focused = g_guiState.focused() == this;
    const int32_t x = roundPixel(m_screenX);
    const int32_t y = roundPixel(m_screenY);
    const int32_t w = roundPixel(m_screenWidth);
    const int32_t h = roundPixel(m_screenHeight);
    const CFont* font = g_guiState.font(kInputFont);
    const int32_t line = font ? font->getLineHeight() : 0;
    gfx->setBlendFx(112);
    gfx->setColor(0xFF808080);
    gfx->drawRect(x, y, x + w - 1, y + h - 1);
    gfx->setBlendFx(111);
    gfx->setColor(0xFF112222);
    gfx->drawRect(x, y + h - line, x + w - 1, y + h - 1);
    if (focused) {
        gfx->setBlendFx(51);
        gfx->setColors4(0xFF224444, 0, 0, 0);
        gfx->drawRect(x, y + h - line, x + w - 1, y + h - 1);
    }
    // A new size waits a frame, so the logs are laid out once the layout has settled.
    if (w != m_lastWidth || h != m_lastHeight) {
        m_lastWidth = int16_t(w);
        m_lastHeight = int16_t(h);
        return;
    }
    // Refills and scrolls the logs before they are drawn below. The client may be null, and then
    // they keep their last content.
    refreshLogs(client());
    drawGfxElements(0, 0, 0);
    if (m_lobby)
        m_userLog.draw(0);
    m_chatLog.draw(0);
    drawInputLine(focused);
}

}  // namespace zq
