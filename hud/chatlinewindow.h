#pragma once
// The in-game chat on screen: the input line the player types into while the chat mode is open,
// the chat area that shows the game text container's lines at the top of the view (each line of a
// party on a band of that party's colour), and the sink that puts the chat's lines there. A
// dedicated server has none of it: its chat lines go to the log.

#include <cstdint>

namespace zq {

class CFont;
class CGfxEngine;
class CInputLineWindow;

// The chat lines' sink (the game text container) and the text source of the chat line.
void installChatArea();

// The input line: created on demand (the in-game font 4), deleted when the line is sent or left.
CInputLineWindow* createChatInputLine();
void destroyChatInputLine();
CInputLineWindow* chatInputLine();
// What the input line holds (empty without one).
const char* chatInputText();

// Per frame while the chat mode is open: lays the input line out below the chat lines (from a
// quarter of the screen width, three quarters wide) and draws it.
void updateChatInputLine();
// A window message while the chat mode is open: Enter's key-down is taken (the chat key sends);
// Escape closes the chat and empties the line; everything else goes to the input line. True when
// the message was taken.
bool chatLineHandleInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam);

// The chat area from the top of the screen in the game text font: a line "\<party digit>..." gets
// a band of the party's colour at 35 percent brightness from a quarter of the screen width to the
// right edge, and its text after the two-character prefix.
void drawChatLines();
void drawChatLines(CGfxEngine& gfx, int32_t screenWidth, const CFont* font);
// The lines shown (the game text container's lines that hold text).
int32_t chatLineCount();
// Per in-game frame with the game frame time: the oldest line leaves when its period is over.
void expireChatLines(int32_t ms);

}  // namespace zq
