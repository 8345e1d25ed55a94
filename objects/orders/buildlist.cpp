// Build lists: queueing and taking off unit types, the queries and the refund on deletion.
#include "objects/orders/buildlist.h"

#include "commands/replication/networkupdate.h"

#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/input/markers.h"
#include "behaviour/party/partysupply.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/replication/networkupdate.h"
#include "hud/screenfader.h"
#include "objects/messages/groupmessages.h"
#include "objects/processing/objectentry.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

#include <memory>

namespace zq {

namespace {

constexpr int16_t kColBuildCount = 27;

// The sign test comes first because a negative type cast to size_t would become a huge index; a
// row inside the table may still be null.
bool isItemRow(int16_t type)
{
    return type > 0 && size_t(type) < g_itemDb.items.size() && g_itemDb.items[size_t(type)];
}

_BUILDLIST* ensureBuildList(_OBJECT* object)
{
    CObjectWorld& world = objectWorld();
    if (_BUILDLIST* list = buildListOf(object))
        return list;
    // The new list is value-initialised, so every type is 0 and all 16 entries count as free.
    object->hBuildList = world.buildLists.add(std::make_unique<_BUILDLIST>());
    return world.buildLists.get(object->hBuildList);
}

// The handle is zeroed along with the removal, so buildListOf no longer looks up the old list.
// Pointers to the list that a caller still holds are dead after this.
void freeBuildList(_OBJECT* object)
{
    objectWorld().buildLists.remove(object->hBuildList);
    object->hBuildList = 0;
}

// Removes entry i, moving the later entries down with all their fields.
void removeEntry(_BUILDLIST& list, int32_t i)
{
    for (int32_t j = i; j + 1 < kBuildListEntries; ++j) {
        list.sTypes[j] = list.sTypes[j + 1];
        list.sCounts[j] = list.sCounts[j + 1];
        list.sValues[j] = list.sValues[j + 1];
        list.lTags[j] = list.lTags[j + 1];
    }
    // The last slot has no successor to copy from and is cleared by hand. Removing entry 2 moves
    // entries 3 to 15 into 2 to 14 and zeroes 15, which keeps the used entries packed at the
    // front.
    const int32_t last = kBuildListEntries - 1;
    list.sTypes[last] = list.sCounts[last] = list.sValues[last] = 0;
    list.lTags[last] = 0;
}

// The first entry of the type with a count, whatever its tag; -1 when none.
int32_t buildListFirstOfType(const _BUILDLIST* list, int16_t type)
{
    for (int32_t i = 0; list && type != 0 && i < kBuildListEntries; ++i) {
        if (list->sTypes[i] == type && list->sCounts[i] > 0)
            return i;
    }
    return -1;
}

bool anyQueued(const _BUILDLIST& list)
{
    for (int32_t i = 0; i < kBuildListEntries; ++i) {
        if (list.sTypes[i] && list.sCounts[i] > 0)
            return true;
    }
    return false;
}

}  // namespace

_BUILDLIST* buildListOf(const _OBJECT* object)
{
    return object ? objectWorld().buildLists.get(object->hBuildList) : nullptr;
}

// A unit type with the same tag shares one entry and only raises its count; another tag opens a
// new entry. The list is created on first use, and the host message is written only while commands
// are being recorded.
bool addUnit2BuildList(int16_t type, _OBJECT* object, int32_t tag, int16_t value)
{
    if (!object)
        return false;
    if (!isItemRow(type)) {
        logWarning(1, "build list: type %d is no item-database row", type);
        return false;
    }
    _BUILDLIST* list = ensureBuildList(object);
    if (!list)
        return false;
    int32_t i = buildListFind(list, type, tag);
    if (i < 0) {
        i = buildListFirstFree(list);
        if (i < 0)
            return false;
        list->sCounts[i] = 0;
    }
    if (g_cmdRecording)
        writeHostMessage(NetMsg<NETMSG_ADDUNIT2BUILDLIST>{object->sHostObjNr, type});
    list->sTypes[i] = type;
    list->lTags[i] = tag;
    // Also overwrites the value of an existing entry, so the latest value applies to all units
    // counted there.
    list->sValues[i] = value;
    ++list->sCounts[i];
    // A supply of 2 and a build count of 3 reserve 6 for the party; cancelBuildListUnit passes the
    // same product with a minus sign.
    do_party_setSupplyBound(object->sParty, typeLong(type, kColSupply) * typeLong(type, kColBuildCount));
    return true;
}

// May free the whole list, so callers must copy what they need from it beforehand. A missing list
// needs no test of its own, because buildListFind answers -1 for null.
void subUnitFromBuildList(int16_t type, int32_t tag, _OBJECT* object)
{
    _BUILDLIST* list = buildListOf(object);
    const int32_t i = buildListFind(list, type, tag);
    if (i < 0)
        return;
    writeHostMessage(NetMsg<NETMSG_SUBUNITFROMBUILDLIST>{object->sHostObjNr, type});
    if (list->sCounts[i] > 0)
        --list->sCounts[i];
    if (list->sCounts[i] == 0)
        removeEntry(*list, i);
    // Entries without a count do not keep the list alive.
    if (!anyQueued(*list))
        freeBuildList(object);
}

// Matches type and tag without looking at the count, unlike buildListFirstOfType, which ignores
// the tag but wants a count.
int32_t buildListFind(const _BUILDLIST* list, int16_t type, int32_t tag)
{
    if (!list || type == 0)
        return -1;
    for (int32_t i = 0; i < kBuildListEntries; ++i) {
        if (list->sTypes[i] == type && list->lTags[i] == tag)
            return i;
    }
    return -1;
}

int32_t buildListFirstFree(const _BUILDLIST* list)
{
    if (!list)
        return -1;
    for (int32_t i = 0; i < kBuildListEntries; ++i) {
        if (list->sTypes[i] == 0)
            return i;
    }
    return -1;
}

int32_t buildListCountOfType(const _BUILDLIST* list, int16_t type)
{
    int32_t count = 0;
    for (int32_t i = 0; list && i < kBuildListEntries; ++i) {
        if (list->sTypes[i] == type)
            count += list->sCounts[i];
    }
    return count;
}

int32_t buildListFirstQueued(const _BUILDLIST* list, int16_t& type, int32_t& tag, int16_t& value)
{
    for (int32_t i = 0; list && i < kBuildListEntries; ++i) {
        if (list->sTypes[i] && list->sCounts[i] > 0) {
            type = list->sTypes[i];
            tag = list->lTags[i];
            value = list->sValues[i];
            return i;
        }
    }
    return -1;
}

// Takes the first entry with a count into production and removes one unit of it from the list.
bool do_obj_buildListStep(_OBJECT* object)
{
    if (!object || !(object->lObjAttribs2 & kAttr2ProducesFromList))
        return false;
    int16_t type = 0;
    int32_t tag = 0;
    int16_t value = 0;
    // The entry is copied into locals because subUnitFromBuildList below can free the list.
    if (buildListFirstQueued(buildListOf(object), type, tag, value) < 0)
        return false;
    object->sState = kStateProducing;
    writeRecordView(*object, kProducedType, type);
    writeRecordView(*object, kProducedValue, value);
    // Only the low 16 bits are kept, so a tag of 70000 is stored as 4464. The removal below uses
    // the full tag and still finds the entry.
    writeRecordView(*object, kProducedTag, int16_t(tag));
    subUnitFromBuildList(type, tag, object);
    if (object->bSelected)
        g_interfaceRefresh |= kMouseRefreshBit;
    return true;
}

void buildListRotate(_BUILDLIST* list)
{
    // A full list has no free entry, so all 16 count as used. A null list also yields 16 here and
    // is caught by the next test.
    const int32_t used = buildListFirstFree(list) < 0 ? kBuildListEntries : buildListFirstFree(list);
    if (!list || used < 2)
        return;
    const int16_t type = list->sTypes[0], count = list->sCounts[0], value = list->sValues[0];
    const int32_t tag = list->lTags[0];
    // The entry was saved above because this shifts the rest down. With A, B, C used is 3: the
    // shift leaves B, C and A is written back at index 2.
    removeEntry(*list, 0);
    list->sTypes[used - 1] = type;
    list->sCounts[used - 1] = count;
    list->sValues[used - 1] = value;
    list->lTags[used - 1] = tag;
}

int32_t cancelBuildListUnit(_OBJECT* building, int16_t type)
{
    if (!building || building->sResNetIndex == -1)
        return 0;
    const _BUILDLIST* list = buildListOf(building);
    // Any tag will do here; the tag of the entry found is passed on below so that the removal hits
    // the same type and tag.
    const int32_t i = buildListFirstOfType(list, type);
    if (i < 0)
        return 0;
    if (objectMessages()->isClient())
        writeClientRequest(NetMsg<NETMSG_SUBUNITFROMBUILDLIST>{building->sHostObjNr, type});
    if (objectsOnClient())
        return 1;
    // The list may be freed by this call. The tag is read before it as an argument, and nothing
    // below uses the list again.
    subUnitFromBuildList(type, list->lTags[i], building);
    // The refund goes into the building's own network, not capped by its capacity.
    if (CResNetwork* network = resNetworks().network(building->sResNetIndex)) {
        network->stock = _PRICE::sum(network->stock, getTypePrice(g_itemDb, type));
        // Sent after the stock has changed, so the update follows the refund.
        netmsgNwUpdate(network->sNr);
    }
    if (!(building->lObjAttribs4 & kAttr4NoSupply))
        do_party_setSupplyBound(building->sParty, -typeLong(type, kColSupply) * typeLong(type, kColBuildCount));
    return 1;
}

void refundAndFreeBuildList(_OBJECT* object)
{
    const _BUILDLIST* list = buildListOf(object);
    if (!list) {
        // A handle that no longer leads to a list is still reset.
        if (object)
            object->hBuildList = 0;
        return;
    }
    for (int32_t i = 0; i < kBuildListEntries; ++i) {
        if (list->sTypes[i] && list->sCounts[i] > 0) {
            // Three queued units priced 100 each give back 300. The refund goes to the party as a
            // whole, not to one network's stock as in cancelBuildListUnit.
            _PRICE refund = _PRICE::scaled(getTypePrice(g_itemDb, list->sTypes[i]), float(list->sCounts[i]));
            resNetworks().addToParty(object->sParty, refund);
        }
    }
    freeBuildList(object);
}

}  // namespace zq
