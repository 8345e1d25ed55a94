#pragma once
// The session and control messages: their receivers in the host and the client family, and the
// senders the layer offers (the player table).

namespace zq {

class CNetMsgLayer;

// Registers the receivers of the session and control messages with the layer's dispatcher.
void installSessionMessages(CNetMsgLayer& layer);

// NETMSG_PLAYERINFO with the whole player table in the immediate package, flushed at once.
void sendPlayerInfo(CNetMsgLayer& layer);

}  // namespace zq
