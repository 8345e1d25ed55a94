// Receivers of the session and control messages.
#include "commands/sessionmessages.h"

#include "commands/netmsgcodec.h"

namespace zq {

void sendPlayerInfo(CNetMsgLayer& layer)
{
    NetMsg<NETMSG_PLAYERINFO> msg;
    netPlayerTableEncode(layer.session().players, msg.players.data());
    if (netmsgWrite(layer, NetStream::Immediate, msg))
        layer.flush(NetStream::Immediate);
}

void installSessionMessages(CNetMsgLayer&)
{
}

}  // namespace zq
