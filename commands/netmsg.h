#pragma once
// The program's game-message layer behind the netmsg* functions: the writers of the scheduled
// stream and their immediate twins (suffix Imm), flushing, the receive queue and the dispatcher.

#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"

#include <cstdint>

namespace zq {

// The program's layer.
CNetMsgLayer& netmsgLayer();

bool netmsgBegin(uint16_t opcode);
bool netmsgBeginImm(uint16_t opcode);
void netmsgSetLength(int16_t length);
void netmsgSetLengthImm(int16_t length);
int32_t netmsgPutChar(int8_t value);
int32_t netmsgPutCharImm(int8_t value);
int32_t netmsgPutUChar(uint8_t value);
int32_t netmsgPutUCharImm(uint8_t value);
int32_t netmsgPutShort(int16_t value);
int32_t netmsgPutShortImm(int16_t value);
int32_t netmsgPutUShort(uint16_t value);
int32_t netmsgPutUShortImm(uint16_t value);
int32_t netmsgPutLong(int32_t value);
int32_t netmsgPutLongImm(int32_t value);
int32_t netmsgPutFloat(float value);
int32_t netmsgPutFloatImm(float value);
int32_t netmsgPutBytes(const void* data, int32_t count);
int32_t netmsgPutBytesImm(const void* data, int32_t count);
void netmsgAdvance(int16_t n);
void netmsgAdvanceImm(int16_t n);
int32_t netmsgSelectObject(int16_t objnr);
int32_t netmsgSelectObjectImm(int16_t objnr);
void netmsgForgetObjects();
void netmsgReset();
void netmsgResetImm();
void netmsgFlush();
void netmsgFlushImm();

// Queues the package of one game-session datagram; senderSlot is the peer's player slot (-1 for
// the host). False when the datagram was dropped.
bool netmsgReceive(const uint8_t* data, int32_t length, int16_t senderSlot);
void netmsgClearQueue();
bool netmsgProcessQueue(bool onePackage);
bool netmsgExecutePackage();
void netmsgDump(const uint8_t* msg, int32_t length);

// NETMSG_PLAYERINFO with the whole player table, flushed at once.
void netmsgSendPlayerInfo();

}  // namespace zq
