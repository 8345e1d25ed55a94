// The host's mirror of one resource network's stored amounts.
#include "commands/replication/networkupdate.h"

#include "behaviour/economy/resnetworks.h"
#include "objects/messages/groupmessages.h"

namespace zq {

void netmsgNwUpdate(int16_t networkIndex)
{
    const _PRICE* stock = resNetworkStock(networkIndex);
    if (!stock)
        return;
    writeHostMessage(NetMsg<NETMSG_NW_UPDATE>{networkIndex, stock->fGreen, stock->fRed, stock->fBlue, stock->fYellow});
}

}  // namespace zq
