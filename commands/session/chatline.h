#pragma once
// The rules of the in-game chat line: the chat mode, sending a typed line as NETMSG_TALKTO and the
// text of each shown line (a backslash and the party digit that colours it, then the text). The
// lines go to a sink the interface installs (the game text container); without one they go to the
// debug log, as on a dedicated server.

#include "commands/protocol/netplayer.h"

#include <cstdint>
#include <string>

namespace zq {

class CNetMsgLayer;

// The chat mode: no input line, the line goes to the local player's party, or to everybody.
inline constexpr int16_t kChatClosed = 0;
inline constexpr int16_t kChatToParty = 1;
inline constexpr int16_t kChatToAll = 2;
extern int16_t g_chatMode;

// The sound every shown line plays locally.
inline constexpr int32_t kChatLineSound = 107;

// A shown line, formatted and ending in a line break.
using ChatSink = void (*)(const char* line);
// Installs the sink; null restores the debug log.
void setChatSink(ChatSink sink);

// The text being typed; the interface that owns the input line installs it (null: none).
using ChatInputText = std::string (*)();
void setChatInputText(ChatInputText source);

// The line of a sender (slot -1: "\0 text"; a player: "\party<name> text", or "\party<slot> text"
// when the name is empty). A name shows at most its field's bytes.
std::string chatLineText(const NetPlayerTable& players, int16_t senderSlot, const char* text);

// Shows a line with the player table of the layer (the program's without one) and plays the sound.
void chatPrint(const CNetMsgLayer& layer, int16_t senderSlot, const char* text);
void chatPrint(int16_t senderSlot, const char* text);
// Shows "(i) text" and plays the sound.
void chatPrintInfo(const char* text);

// Sends the text in the mode through the layer: nothing outside a session, with the chat closed or
// with no text. A host writes NETMSG_TALKTO into its scheduled stream and shows the line at once; a
// client writes it into its immediate stream and shows it when the host sends it back. True when
// the message was written.
bool chatSend(CNetMsgLayer& layer, int16_t mode, const char* text);
// The typed line in the current mode through the program's layer, once the session objects exist.
void chatSend();

}  // namespace zq
