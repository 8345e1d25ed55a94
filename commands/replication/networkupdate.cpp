// The host's mirror of one resource network's stored amounts, and its network-log line.
#include "commands/replication/networkupdate.h"

#include "behaviour/economy/resnetworks.h"
#include "commands/gameshell.h"
#include "objects/messages/groupmessages.h"

namespace zq {

void netmsgNwUpdate(int16_t networkIndex)
{
    const CResNetwork* network = resNetworks().network(networkIndex);
    if (!network)
        return;
    const _PRICE& stock = network->stock;
    writeHostMessage(NetMsg<NETMSG_NW_UPDATE>{networkIndex, stock.fGreen, stock.fRed, stock.fBlue, stock.fYellow});
}

void netmsgLogNetwork(int16_t networkIndex)
{
    if (gameShell().netLogMode() == 0)
        return;
    gameShell().netLog(resNetworks().logText(networkIndex).c_str());
}

}  // namespace zq
