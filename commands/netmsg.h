#pragma once
// The program's game-message layer and the netmsg* functions on it: resetting and flushing the
// scheduled stream and its immediate twin (suffix Imm), and the receive queue. Messages are written
// as typed records (netmsgWrite, commands/protocol/netmsgcodec.h) through netmsgLayer().

#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"

#include <cstdint>

namespace zq {

// The program's layer.
CNetMsgLayer& netmsgLayer();

void netmsgReset();
void netmsgResetImm();
void netmsgFlush();
void netmsgFlushImm();

// Queues the package of one game-session datagram; senderSlot is the peer's player slot (-1 for
// the host). False when the datagram was dropped.
bool netmsgReceive(const uint8_t* data, int32_t length, int16_t senderSlot);
bool netmsgProcessQueue(bool onePackage);

// NETMSG_PLAYERINFO with the whole player table, flushed at once.
void netmsgSendPlayerInfo();

}  // namespace zq
