// Buying upgrades, and the objects of the last complex build in their least form until building
// complexes are built.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/party/party.h"
#include "commands/replication/networkupdate.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {

// A client sends the purchase to the host. Elsewhere: with checkPrice the building's network must
// afford the upgrade's price; an upgrade already queued (or a full queue) is refused; otherwise it
// is queued for the party and paid from the network, which the host mirrors.
bool CGroupCmdUtils::buyUpgrade(int32_t upgrade, _OBJECT* building, bool checkPrice)
{
    if (!building || building->sParty < 0 || building->sParty >= kPartyRecordCount)
        return false;
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_BUYUPGRADE>{building->sHostObjNr, building->lUniqueId, int16_t(upgrade)});
        return true;
    }
    CResNetwork* network = resNetworks().network(building->sResNetIndex);
    _PRICE* stock = network ? &network->stock : nullptr;
    const _PRICE price = getTypePrice(g_itemDb, int16_t(upgrade));
    if (checkPrice && (!stock || !_PRICE::isAtLeast(*stock, price)))
        return false;
    _PARTY& party = g_parties[size_t(building->sParty)];
    if (upgradeQueuePosition(party, int16_t(upgrade)) >= 0)
        return false;
    if (AddUpgradeToQueue(party, int16_t(upgrade)) >= kUpgradeQueueSize)
        return false;
    if (stock) {
        *stock = _PRICE::difference(*stock, price);
        netmsgNwUpdate(building->sResNetIndex);
    }
    return true;
}

const std::vector<_REFOBJ>& CGroupCmdUtils::lastComplexObjects()
{
    static const std::vector<_REFOBJ> none;
    return none;
}

}  // namespace zq
