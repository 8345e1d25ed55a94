#pragma once
// The widgets that show marked-up text through a content log: RTFWidget (one rich text),
// GameLogWidget (the persistent game log of the last game) and ChatBoxWidget (the users and
// messages of a chat client, with an input line that sends).

#include <cstdint>
#include <string>

#include "gui/text/contentlog.h"
#include "gui/text/hudscreen.h"
#include "gui/widgets/widget.h"

namespace zq {

class CUSHChatClient;

class RTFWidget : public Widget {
public:
    RTFWidget(const std::string& name, float x, float y, float width, float height, const char* text);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_RTF; }

    // Null empties it; the two characters backslash and n become a line break.
    void setText(const char* text);
    const std::string& text() const { return m_text; }
    const CContentLog& log() const { return m_log; }
    // Layouts of the log so far (a size change lays it out again, nothing else does).
    int32_t layoutCount() const { return m_layouts; }

    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;

private:
    CContentLog m_log;
    CHudScreen m_screen;
    int16_t m_lastWidth = 0;
    int16_t m_lastHeight = 0;
    std::string m_text;
    int32_t m_layouts = 0;
};

class GameLogWidget : public Widget {
public:
    GameLogWidget(const std::string& name, float x, float y, float width, float height);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_GAMELOG; }

    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;

private:
    CHudScreen m_screen;
    int16_t m_lastWidth = 0;
    int16_t m_lastHeight = 0;
};

// The log the game-log widgets show (the game's persistent log); null shows nothing.
void GuiSetGameLog(CContentLog* log);

class ChatBoxWidget : public Widget {
public:
    static constexpr int32_t kSendGapMs = 500;
    static constexpr int32_t kCaretHalfPeriodMs = 500;

    ChatBoxWidget(const std::string& name, float x, float y, float width, float height, bool lobby);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_CHATBOX; }

    // The lobby's client for a lobby box, else the session's; null when there is none.
    CUSHChatClient* client() const;
    bool isLobby() const { return m_lobby; }
    const std::string& input() const { return m_input; }
    int32_t cursor() const { return m_cursor; }
    const CContentLog& userLog() const { return m_userLog; }
    const CContentLog& chatLog() const { return m_chatLog; }

    // The user list's row for the users and the chat log's row for the log text.
    static std::string userRow(const CUSHChatClient& client);
    static std::string chatRow(const std::string& log);
    // Forgets when Enter was last pressed and when the caret started (tests).
    static void resetTimers();

    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;

private:
    void typeChar(int32_t c);
    void typeKey(int32_t key);
    void refreshLogs(CUSHChatClient* client);
    void drawInputLine(bool focused);

    CContentLog m_userLog;
    CContentLog m_chatLog;
    CHudScreen m_screen;
    int16_t m_chatScroll = 0;
    std::string m_input;
    std::string m_shown;
    std::string m_userRowShown;
    int16_t m_cursor = 0;
    int16_t m_logWidth = 0;
    int16_t m_logHeight = 0;
    int16_t m_lastWidth = 0;
    int16_t m_lastHeight = 0;
    bool m_lobby;
};

}  // namespace zq
