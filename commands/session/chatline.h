#pragma once
// The lines of the in-game chat as the game's messages show them: a player's line with its sender
// slot, or an information line (slot -1). Until the chat line draws them they go to an installable
// sink (the debug log by default).

#include <cstdint>

namespace zq {

using ChatSink = void (*)(int16_t senderSlot, const char* text);

void chatPrint(int16_t senderSlot, const char* text);
// Installs the sink; null restores the debug log.
void setChatSink(ChatSink sink);

}  // namespace zq
