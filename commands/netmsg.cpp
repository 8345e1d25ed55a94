// The program's game-message layer and the netmsg* functions that reach it.
#include "commands/netmsg.h"

#include "commands/input/hostrequests.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/effectmessages.h"
#include "commands/replication/worldmessages.h"
#include "commands/session/sessionmessages.h"

namespace zq {

namespace {

constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;

CNetMsgLayer& createLayer()
{
    static CNetMsgLayer layer;
    installSessionMessages(layer);
    installHostRequests(layer);
    installWorldMessages(layer);
    installEffectMessages(layer);
    return layer;
}

}  // namespace

CNetMsgLayer& netmsgLayer()
{
    static CNetMsgLayer& layer = createLayer();
    return layer;
}

bool netmsgBegin(uint16_t opcode) { return netmsgLayer().begin(kS, opcode); }
bool netmsgBeginImm(uint16_t opcode) { return netmsgLayer().begin(kI, opcode); }
void netmsgSetLength(int16_t length) { netmsgLayer().setLength(kS, length); }
void netmsgSetLengthImm(int16_t length) { netmsgLayer().setLength(kI, length); }
int32_t netmsgPutChar(int8_t value) { return netmsgLayer().putChar(kS, value); }
int32_t netmsgPutCharImm(int8_t value) { return netmsgLayer().putChar(kI, value); }
int32_t netmsgPutUChar(uint8_t value) { return netmsgLayer().putUChar(kS, value); }
int32_t netmsgPutUCharImm(uint8_t value) { return netmsgLayer().putUChar(kI, value); }
int32_t netmsgPutShort(int16_t value) { return netmsgLayer().putShort(kS, value); }
int32_t netmsgPutShortImm(int16_t value) { return netmsgLayer().putShort(kI, value); }
int32_t netmsgPutUShort(uint16_t value) { return netmsgLayer().putUShort(kS, value); }
int32_t netmsgPutUShortImm(uint16_t value) { return netmsgLayer().putUShort(kI, value); }
int32_t netmsgPutLong(int32_t value) { return netmsgLayer().putLong(kS, value); }
int32_t netmsgPutLongImm(int32_t value) { return netmsgLayer().putLong(kI, value); }
int32_t netmsgPutFloat(float value) { return netmsgLayer().putFloat(kS, value); }
int32_t netmsgPutFloatImm(float value) { return netmsgLayer().putFloat(kI, value); }
int32_t netmsgPutBytes(const void* data, int32_t count) { return netmsgLayer().putBytes(kS, data, count); }
int32_t netmsgPutBytesImm(const void* data, int32_t count) { return netmsgLayer().putBytes(kI, data, count); }
void netmsgAdvance(int16_t n) { netmsgLayer().advance(kS, n); }
void netmsgAdvanceImm(int16_t n) { netmsgLayer().advance(kI, n); }
int32_t netmsgSelectObject(int16_t objnr) { return netmsgLayer().selectObject(kS, objnr); }
int32_t netmsgSelectObjectImm(int16_t objnr) { return netmsgLayer().selectObject(kI, objnr); }
void netmsgForgetObjects() { netmsgLayer().forgetObjects(); }
void netmsgReset() { netmsgLayer().reset(kS); }
void netmsgResetImm() { netmsgLayer().reset(kI); }
void netmsgFlush() { netmsgLayer().flush(kS); }
void netmsgFlushImm() { netmsgLayer().flush(kI); }

bool netmsgReceive(const uint8_t* data, int32_t length, int16_t senderSlot)
{
    return netmsgLayer().receive(data, length, senderSlot);
}

void netmsgClearQueue() { netmsgLayer().clearQueue(); }
bool netmsgProcessQueue(bool onePackage) { return netmsgLayer().processQueue(onePackage); }
bool netmsgExecutePackage() { return netmsgLayer().executePackage(); }
void netmsgDump(const uint8_t* msg, int32_t length) { netmsgLayer().dump(msg, length); }
void netmsgSendPlayerInfo() { sendPlayerInfo(netmsgLayer()); }

}  // namespace zq
