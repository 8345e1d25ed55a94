// Buying and cancelling a party's upgrades, paid from and refunded into a building's network.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/party/party.h"
#include "commands/replication/networkupdate.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {

namespace {

// Queues and withdraws a party's upgrades against the stock of the given building's network. Both
// methods first make sure that the building's party indexes a record in g_parties. On a client
// they only write a request, so true there means sent, not done; otherwise they change queue and
// stock themselves.
bool hasPartyRecord(const _OBJECT* building)
{
    return building && building->sParty >= 0 && building->sParty < kPartyRecordCount;
}

}  // namespace

bool CGroupCmdUtils::buyUpgrade(int32_t upgrade, _OBJECT* building, bool checkPrice)
{
    if (!hasPartyRecord(building) || getItemEnableState(upgrade, building->sParty) != kItemStateOff)
        return false;
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_BUYUPGRADE>{building->sHostObjNr, building->lUniqueId, int16_t(upgrade)});
        return true;
    }
    CResNetwork* network = resNetworks().network(building->sResNetIndex);
    _PRICE* stock = network ? &network->stock : nullptr;
    const _PRICE price = getTypePrice(g_itemDb, int16_t(upgrade));
    // With checkPrice off, a missing network or a short stock does not stop the purchase; the
    // price is still taken if there is a stock.
    if (checkPrice && (!stock || !_PRICE::isAtLeast(*stock, price)))
        return false;
    _PARTY& party = g_parties[size_t(building->sParty)];
    if (upgradeQueuePosition(party, int16_t(upgrade)) >= 0)
        return false;
    // A result of kUpgradeQueueSize or more counts as a refusal. The stock is charged after this
    // point, so a refused upgrade costs nothing.
    if (AddUpgradeToQueue(party, int16_t(upgrade)) >= kUpgradeQueueSize)
        return false;
    if (stock) {
        *stock = _PRICE::difference(*stock, price);
        netmsgNwUpdate(building->sResNetIndex);
    }
    return true;
}

bool CGroupCmdUtils::cancelUpgrade(int32_t upgrade, _OBJECT* building)
{
    if (!hasPartyRecord(building))
        return false;
    _PARTY& party = g_parties[size_t(building->sParty)];
    if (upgradeQueuePosition(party, int16_t(upgrade)) < 0)
        return false;
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_CANCELUPGRADE>{building->sHostObjNr, building->lUniqueId, int16_t(upgrade)});
        return true;
    }
    RemoveUpgradeFromQueue(party, int16_t(upgrade));
    // The type's full price goes to the network of the building passed in, whichever building
    // paid; without a network the upgrade is still withdrawn.
    if (CResNetwork* network = resNetworks().network(building->sResNetIndex)) {
        network->stock = _PRICE::sum(network->stock, getTypePrice(g_itemDb, int16_t(upgrade)));
        netmsgNwUpdate(building->sResNetIndex);
    }
    return true;
}

}  // namespace zq
