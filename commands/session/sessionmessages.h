#pragma once
// The session and control messages: their receivers in the host and the client family, and the
// senders the layer offers (the player table).

#include <cstdint>

namespace zq {

class CNetMsgLayer;

// Registers the receivers of the session and control messages with the layer's dispatcher.
void installSessionMessages(CNetMsgLayer& layer);

// NETMSG_PLAYERINFO with the whole player table in the immediate package, flushed at once.
void sendPlayerInfo(CNetMsgLayer& layer);

// Runs "net_process" of the game script for a custom message: the data in a serial buffer named
// by its script handle, a and b as the message carries them.
void runCustomMessage(CNetMsgLayer& layer, bool hostFamily, int16_t a, int16_t b, const uint8_t* data, int32_t n);

// Sets the level of the level list: object definitions, "CurrLevel" in the settings, the local
// player moved to the lowest enabled party when its own is not enabled; the host tells everybody.
void setLevel(CNetMsgLayer& layer, int32_t index);

}  // namespace zq
