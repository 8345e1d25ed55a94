// The host's mirrors of resource networks and of a unit's drive target, and the network-log line.
#include "commands/replication/networkupdate.h"

#include "behaviour/economy/resnetworks.h"
#include "commands/gameshell.h"
#include "objects/messages/groupmessages.h"

namespace zq {

// Turns the present state of a resource network or an object into a host message, or a network
// into a log line. The update by key walks the network table and sends each match through the
// single-network update, which fetches the stock itself.
void netmsgNwUpdate(int16_t networkIndex)
{
    const CResNetwork* network = resNetworks().network(networkIndex);
    if (!network)
        return;
    const _PRICE& stock = network->stock;
    writeHostMessage(NetMsg<NETMSG_NW_UPDATE>{networkIndex, stock.fGreen, stock.fRed, stock.fBlue, stock.fYellow});
}

void netmsgNwUpdateByKey(int16_t key)
{
    const CResNetworks& networks = resNetworks();
    for (int32_t number = 0; number < networks.size(); ++number) {
        const CResNetwork* network = networks.network(number);
        // A number without a network gives null and is passed over.
        if (network && network->sParty == key)
            netmsgNwUpdate(network->sNr);
    }
}

void netmsgDriveToDestination(const _OBJECT& object)
{
    writeHostObjectMessage(object, NetMsg<NETMSG_DRIVETODESTINATION>{object.sRouteX, object.sRouteY});
}

void netmsgLogNetwork(int16_t networkIndex)
{
    // Tested first, so no text is built while the log is off.
    if (gameShell().netLogMode() == 0)
        return;
    gameShell().netLog(resNetworks().logText(networkIndex).c_str());
}

}  // namespace zq
