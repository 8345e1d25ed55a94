// Silos and silo rockets, refining, conversion progress and the party queries over resource
// networks and objects.
#include "behaviour/party/partyresources.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/replication/networkupdate.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <cstdint>

namespace zq {

namespace {

// Spends and converts the stock of a party's main network, looks up its silos and gathers
// conversion progress. The silo queries share forEachSilo and differ only in what their callback
// keeps and when it stops. For purchases and refining a client just sends a request; elsewhere the
// stock is changed first, then netmsgNwUpdate is called for the network, and the object is dealt
// with last. Conversion progress is kept in an entry on the object being converted, so it builds
// up over successive calls.
constexpr float kNearlyFullMargin = 200.0f;
constexpr int32_t kRefiningCounter = 1;
constexpr int32_t kEventRefined = 356;
constexpr uint8_t kGpeConversion = 128;
constexpr int32_t kColConversionStep = 346;
constexpr int32_t kColConversionTime = 348;
constexpr int32_t kColStrongConversion = 468;
// The entry's value holds the progress in its low 24 bits and the two party numbers above them.
constexpr uint32_t kConversionProgressMask = 0xFFFFFF;
constexpr int32_t kConversionFactor = 100;
constexpr int32_t kStrongConversionFactor = 200;

// The silos of the party's main network that resolve, in network order, each until fn answers
// false.
template <typename Fn>
void forEachSilo(int32_t party, Fn&& fn)
{
    const CResNetwork* network = partyRecord(party) ? resNetworks().mainOfParty(int16_t(party)) : nullptr;
    if (!network)
        return;
    for (const _REFOBJ& ref : network->members.entries()) {
        _OBJECT* object = getRefObjectLive(ref);
        // Members that are not silos are skipped without ending the walk; only fn's false ends it.
        if (object && object->sGroup == kTypeSilo && !fn(object))
            return;
    }
}

int16_t countSilos(int32_t party, int16_t state)
{
    int16_t count = 0;
    forEachSilo(party, [&count, state](_OBJECT* silo) {
        // State 0 stands for every silo, so silos whose state word is 0 cannot be counted
        // separately.
        if (state == 0 || silo->sHandlerWord == state)
            ++count;
        return true;
    });
    return count;
}

_OBJECT* firstSilo(int32_t party, int16_t state)
{
    _OBJECT* found = nullptr;
    forEachSilo(party, [&found, state](_OBJECT* silo) {
        if (silo->sHandlerWord == state)
            found = silo;
        return found == nullptr;
    });
    return found;
}

// Any number other than 0 and 1 reads green, so the caller has to check the range first, as
// do_obj_refine does. The same holds for slotOf.
float stockOf(const _PRICE& price, int32_t resource)
{
    switch (resource) {
    case 0: return price.fBlue;
    case 1: return price.fRed;
    default: return price.fGreen;
    }
}

float& slotOf(_PRICE& price, int32_t resource)
{
    switch (resource) {
    case 0: return price.fBlue;
    case 1: return price.fRed;
    default: return price.fGreen;
    }
}

int64_t squadSupply(_OBJECT* object)
{
    int64_t sum = 0;
    for (_OBJECT* member : squadMembersOrSelf(object))
        sum += typeLong(member->sGroup, kColSupplyPoints);
    return sum;
}

int64_t squadSize(_OBJECT* object)
{
    const _OBJECTPTRS* squad = squadListOf(object);
    // An object without a squad, or with an empty list, counts as one.
    return squad && squad->lObjectCnt > 0 ? squad->lObjectCnt : 1;
}

}  // namespace

int16_t do_party_countIdleSilos(int32_t party)
{
    return countSilos(party, kSiloIdle);
}

int16_t do_party_countLoadedSilos(int32_t party)
{
    return countSilos(party, kSiloLoaded);
}

int16_t do_party_countSilos(int32_t party)
{
    return countSilos(party, 0);
}

_OBJECT* do_party_getIdleSilo(int32_t party)
{
    return firstSilo(party, kSiloIdle);
}

_OBJECT* do_party_getLoadedSilo(int32_t party)
{
    return firstSilo(party, kSiloLoaded);
}

void do_party_getSiloStates(int32_t party, std::vector<int16_t>& out)
{
    out.clear();
    forEachSilo(party, [&out](_OBJECT* silo) {
        out.push_back(silo->sHandlerWord);
        // Tested after the push, so the walk ends once the 32nd state is stored.
        return out.size() < size_t(kMaxSiloStates);
    });
}

void do_silo_buyRocket(int32_t party)
{
    // Checked ahead of the client branch, so a client sends no request for an invalid party
    // either.
    if (!partyRecord(party)) {
        dbgLog("do_silo_buyRocket: party %d out of range\n", int(party));
        return;
    }
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_BUYSILOROCKET>{uint16_t(party)});
        return;
    }
    _OBJECT* silo = do_party_getIdleSilo(party);
    CResNetwork* network = resNetworks().mainOfParty(int16_t(party));
    if (!silo || !network)
        return;
    const _PRICE price = getTypePrice(g_itemDb, kTypeSiloRocket);
    // Silo, network and stock are all settled before anything is taken, so a refused purchase
    // costs nothing.
    if (!_PRICE::isAtLeast(network->stock, price))
        return;
    network->stock = _PRICE::difference(network->stock, price);
    netmsgNwUpdate(network->sNr);
    do_obj_request(silo, nullptr, kRequestBuyRocket, 0);
}

bool do_obj_isNetworkNearlyFull(const _OBJECT* object)
{
    const CResNetwork* network = object ? resNetworks().network(object->sResNetIndex) : nullptr;
    if (!network)
        return false;
    const float capacity = float(network->getCapacity());
    const _PRICE& stock = network->stock;
    for (const float amount : {stock.fYellow, stock.fBlue, stock.fRed, stock.fGreen}) {
        // With a capacity of 1000, a stock of 800 in one resource already counts as nearly full.
        if (capacity <= amount + kNearlyFullMargin)
            return true;
    }
    return false;
}

bool do_obj_refine(_OBJECT* object, int32_t resource, int32_t amount)
{
    if (!object || amount <= 0)
        return false;
    if (objectsOnClient()) {
        // The amount travels as a signed 16-bit word: a larger one is sent as the largest, never
        // wrapped to a negative one.
        const auto sent = int16_t(std::min<int32_t>(amount, INT16_MAX));
        writeClientRequest(
            NetMsg<NETMSG_CONVERTRESOURCES>{object->sHostObjNr, object->lUniqueId, uint8_t(resource), sent});
        // On a client true only means that the request went out, not that anything was refined.
        return true;
    }
    CResNetwork* network = partyRecord(object->sParty) ? resNetworks().mainOfParty(object->sParty) : nullptr;
    if (!network || resource < 0 || resource > 2)
        return false;
    const float stock = stockOf(network->stock, resource);
    const bool had = stock > 0.0f;
    // Limits the yield to what is there: with a stock of 30 and an amount of 50, the slot drops to
    // 0 and 30 yellow are added. The resource is used up in full even where the capacity cuts the
    // yellow short.
    const float taken = std::clamp(float(amount), 0.0f, std::max(stock, 0.0f));
    slotOf(network->stock, resource) = std::max(0.0f, stock - float(amount));
    _PRICE yellow;
    yellow.fYellow = taken;
    network->addCapped(yellow);
    netmsgNwUpdate(network->sNr);
    // Uses the state from before the stock was changed, so emptying the stock still counts as
    // refining.
    if (had) {
        do_obj_setScnt(object, kRefiningCounter, int16_t(resource));
        do_event_fire(object, kEventRefined, false);
    }
    return had;
}

int32_t do_obj_addConversion(_OBJECT* a, _OBJECT* b)
{
    if (!a || !b)
        return 0;
    const bool strong = typeLong(a->sGroup, kColStrongConversion) != 0;
    // The threshold grows with the supply of a's whole squad: 6 points need 600 progress, or 1200
    // when a's type has column 468 set.
    const int64_t threshold = squadSupply(a) * (strong ? kStrongConversionFactor : kConversionFactor);
    // Has to be asked before gpeAdd, so that the parties are written and the progress starts at 0
    // only for a new entry.
    const bool had = gpeHasKey(a, kGpeConversion);
    gpeAdd(a, kGpeConversion, typeLong(b->sGroup, kColConversionTime), 0, 0);
    if (!had) {
        // Party 8 reaches the sign bit: the value is built unsigned.
        const uint32_t parties = uint32_t(a->sParty) + 16u * uint32_t(b->sParty);
        // For a of party 2 and b of party 3 the parties are 2 + 48 = 0x32, stored as 0x32000000.
        // Later calls keep them, even when b belongs to another party.
        gpeSetValue(a, kGpeConversion, int32_t(parties << 24));
    }
    const uint32_t value = uint32_t(gpeGetValue(a, kGpeConversion));
    const int64_t progress = value & kConversionProgressMask;
    // Answers without storing progress. A squad with no supply has threshold 0 and ends here at
    // once.
    if (progress >= threshold)
        return 2;
    int64_t gathered = progress + squadSize(b) * int64_t(typeLong(b->sGroup, kColConversionStep));
    int32_t code = 1;
    // Reports the step that reaches half-way: with threshold 1200, going from 580 to 620 answers
    // 117. Both ends are inclusive, so a step that starts at exactly 600 answers it too.
    if (strong && progress <= threshold / 2 && threshold / 2 <= gathered)
        code = 117;
    if (gathered >= threshold) {
        gathered = threshold;
        // 1 becomes 127, and 255 with the extra bit. These bits also cover those of 117, so a
        // single step past both marks answers 255.
        code |= 0x7E;
        if (strong)
            code |= 0x80;
    }
    // Replaces only the progress bits; the party numbers above them are carried over.
    const uint32_t stored = (value & ~kConversionProgressMask) | (uint32_t(gathered) & kConversionProgressMask);
    gpeSetValue(a, kGpeConversion, int32_t(stored));
    return code & 0xFFFF;
}

// Gathers the objects first, so the caller can act on them after the walk over the object list has
// ended. The pointers are not owned by the result.
std::vector<_OBJECT*> do_party_collectObjectsUnderAttack(int32_t party)
{
    std::vector<_OBJECT*> found;
    forEachObjectPtr(&objectWorld().mainUsed, [&found, party](_OBJECT* object) {
        if (object->sParty == party && do_obj_isUnderAttack(object))
            found.push_back(object);
        return 0;
    });
    return found;
}

}  // namespace zq
