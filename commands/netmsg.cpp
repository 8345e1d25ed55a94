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

void netmsgReset() { netmsgLayer().reset(kS); }
void netmsgResetImm() { netmsgLayer().reset(kI); }
void netmsgFlush() { netmsgLayer().flush(kS); }
void netmsgFlushImm() { netmsgLayer().flush(kI); }

bool netmsgReceive(const uint8_t* data, int32_t length, int16_t senderSlot)
{
    return netmsgLayer().receive(data, length, senderSlot);
}

bool netmsgProcessQueue(bool onePackage) { return netmsgLayer().processQueue(onePackage); }
void netmsgSendPlayerInfo() { sendPlayerInfo(netmsgLayer()); }

}  // namespace zq
