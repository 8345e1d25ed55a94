// Products and their holders: creation inside the holder, the exit step, research start.
#include "behaviour/buildings/products.h"

#include "behaviour/buildings/buildingupdate.h"

#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "objects/buildings/unitexit.h"
#include "objects/interface/gameevents.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"

#include <algorithm>
#include <cstdint>

namespace zq {

namespace {

// Item-database columns of holder and product types.
constexpr int16_t kColExitPoint = 21;         // holder: exit x, y and height
constexpr int16_t kColProductionBuilding = 104;
constexpr int16_t kColProductDme = 341;       // holder: the dme cell given to new products
constexpr int16_t kColProductDirection = 385; // holder: drive direction of new products
constexpr int16_t kColBulkCount = 27;         // product: how many a carrier makes at once
constexpr int16_t kColResearchTime = 4;       // upgrade: seconds of research
constexpr int16_t kColQueueLookAhead = 534;   // settings row: the front of vector 2

// The state word of a product inside its holder.
constexpr int16_t kStateInsideHolder = 40;
// The activity code of a researching lab.
// lObjAttribs4 bit 15: the building works (produces or researches).
constexpr uint32_t kAttr4Working = 1u << 15;
// lObjAttribs2 bit 29: products are asked for.
constexpr uint32_t kAttr2ProductsAsked = 1u << 29;
constexpr int32_t kEventResearchStarted = 388;

constexpr int32_t kProductTypeCounter = 8;  // special counter kind 8: the product type word
constexpr int16_t kColColumn399 = 399;
constexpr int32_t kExitActivityPeriod = 500;
constexpr int64_t kResearchPeriods = 100;

// The type that a carrier creates in bulk.
int16_t productTypeOf(const _OBJECT& holder)
{
    // Counter kinds count from 1 and the array from 0, so kind 8 is read at index 7.
    return holder.sSpecialCounters[kProductTypeCounter - 1];
}

// The product leaves the opsid map and its key gains the bound-supply bit, refiled in the grid.
void bindKey(_OBJECT& product)
{
    CObjectWorld& world = objectWorld();
    // The flag is read once, before the removal, so that putting the product back does not depend
    // on what the removal does to it. Both the grid removal and the map erase must run while
    // sOpsId still holds the old key; with the new bit already set, the erase would look under a
    // key the product was not stored by.
    const bool filed = (product.lObjAttribs3 & kAttr3InOpsIdGrid) != 0;
    if (filed)
        opsIdSectorsRemoveObject(world.osectors, &product);
    world.opsIds.erase(product.sOpsId, &product);
    product.sOpsId |= kOpsIdBoundSupply;
    if (filed)
        opsIdSectorsInsertObject(world.osectors, &product);
}

_OBJECT* createInside(int16_t party, int16_t type, int32_t x, int32_t y)
{
    CObjectWorld& world = objectWorld();
    const int32_t announce = world.announce;
    // Creation runs with announce at 1 whatever the caller had set, and the earlier value comes
    // back even when the creation returns null.
    world.announce = 1;
    _OBJECT* product = createMainObject(world, party, type, int16_t(x), int16_t(y));
    world.announce = announce;
    return product;
}

// The product's party takes back the supply it was charged at creation: the holder's queue bound it.
void releaseCreationSupply(const _OBJECT& holder, const _OBJECT& product)
{
    // A product with a supply of 2 books -2 here; when it leaves, settleReleased books +2 used and
    // -2 bound. Both places must test the same flag and charge the holder's party, or the party's
    // totals drift.
    if (!(product.lObjAttribs4 & kAttr4NoSupply))
        do_party_setSupply(holder.sParty, -typeLong(product.sGroup, kColSupply));
}

// The product that left: supply moves from bound to used, its squad purpose, its lanes.
void settleReleased(_OBJECT& holder, _OBJECT& product)
{
    if (!(product.lObjAttribs4 & kAttr4NoSupply)) {
        const int32_t supply = typeLong(product.sGroup, kColSupply);
        do_party_setSupply(holder.sParty, supply);
        do_party_setSupplyBound(holder.sParty, -supply);
    }
    if (_OBJEXT* ext = getObjExt(&product)) {
        const _PARTY* party = partyRecord(product.sParty);
        // Only a product whose party has bRevealAll set takes the holder's research item as its
        // squad purpose; the others get 0.
        ext->sq_iPurpose = party && party->bRevealAll ? do_obj_getResearchItem(&holder) : 0;
    }
    do_squad_assignLanes(&product);
}

void clearHeld(_OBJECT& holder)
{
    do_col_clear(&holder, 0, true);
    do_col_clear(&holder, 1, true);
}

bool onMainNetwork(const _OBJECT& object)
{
    const _PARTY* party = partyRecord(object.sParty);
    // The test for -1 matters: without it, an object whose own network index is -1 would count as
    // connected in a party that has no main network.
    return party && party->sMainNetwork != -1 && party->sMainNetwork == object.sResNetIndex;
}

}  // namespace

int32_t do_type_getResearchPeriodMs(int32_t item)
{
    // The product is formed in 64 bits because 3,000,000 seconds times 1000 no longer fits 32. A
    // value of 45 gives 45 * 1000 / 100 = 450 ms, and a negative one ends up as 0.
    const int64_t period = int64_t(typeLong(item, kColResearchTime)) * 1000 / kResearchPeriods;
    return int32_t(std::clamp<int64_t>(period, 0, INT32_MAX));
}

bool do_obj_isRallyTargetLive(const _OBJECT* holder)
{
    const _OBJECT* target = holder ? getRefObjectLive(holder->rallyTarget) : nullptr;
    return target && !target->bDeleted;
}

_OBJECT* do_obj_createProduct(int32_t type, _OBJECT* holder)
{
    // The type is narrowed to 16 bits below, so a larger number would turn into some other type;
    // zero and negative numbers are refused too.
    if (!holder || type <= 0 || type > INT16_MAX)
        return nullptr;
    const int16_t holderType = holder->sGroup;
    // The position is the holder's own, plus its exit offset, minus the product type's column 9
    // value. With fSubX 1000, an exit x of 64 and a column 9 value of 16, the product stands at x
    // 1048; y works the same way with 2 added.
    const auto x = int32_t(holder->fSubX + float(typeLong(holderType, kColExitPoint, 0)) - float(getTypeCol9Value0(type)));
    const auto y =
        int32_t(holder->fSubY + float(typeLong(holderType, kColExitPoint, 1)) - float(getTypeCol9Value1(type)) + 2.0f);
    _OBJECT* product = createInside(holder->sParty, int16_t(type), x, y);
    if (!product)
        return nullptr;
    releaseCreationSupply(*holder, *product);
    do_obj_setGuardRef(product, holder);
    product->sState = kStateInsideHolder;
    bindKey(*product);

    const int32_t height = typeLong(holderType, kColExitPoint, 2);
    // Wanted and current height are set together so that the product starts at the exit height
    // with no difference left to cover. The wanted height travels halved in one byte, which holds
    // heights from 0 to 511 and drops an odd unit (91 is sent as 45); the current height goes out
    // in full.
    product->sHeightWanted = product->sHeight = int16_t(height);
    product->fHeight = float(height);
    do_obj_setFlagBit22(true, product);
    writeHostObjectMessage(*product, NetMsg<NETMSG_SETOBJHEIGHTWANTED>{uint8_t(height / 2)});
    writeHostObjectMessage(*product, NetMsg<NETMSG_LOBJ_SETOBJHEIGHT>{int16_t(height)});
    writeHostObjectMessage(*product, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(*product)});

    do_obj_setDriveDirectionWanted(product, typeLong(holderType, kColProductDirection), true);
    // Copying the wanted direction into the current one makes the product face the exit direction
    // at once. It reads back what the setter stored, not the raw column.
    product->sDriveDirection = product->sDriveDirectionWanted;
    if (typeHas(holderType, kColProductDme))
        do_dme_set(product, kColProductDme, holderType, false, true);
    // Vector 0 is the waiting line that do_obj_releaseNextProduct takes from at index 0, so the
    // product joins it only once it is fully set up.
    do_col_add(holder, 0, product, true);
    return product;
}

void do_obj_setProductType(_OBJECT* holder, int16_t type)
{
    do_obj_setScnt(holder, kProductTypeCounter, type);
}

int32_t do_obj_createAllProducts(_OBJECT* holder)
{
    if (!holder)
        return 0;
    // Old references go first, so that vector 0 does not mix an earlier batch with the new one.
    clearHeld(*holder);
    const int16_t type = productTypeOf(*holder);
    const int32_t wanted = typeLong(type, kColBulkCount);
    int32_t made = 0;
    // A count beyond the pool stops at the first creation that fails.
    while (made < wanted && do_obj_createProduct(type, holder))
        ++made;
    // The request bit and the state change even when fewer products than wanted, or none, were
    // made; the returned count is the only sign of that.
    holder->lObjAttribs2 &= ~kAttr2ProductsAsked;
    holder->sState = 2;
    return made;
}

int32_t do_obj_releaseNextProduct(_OBJECT* holder)
{
    if (!holder)
        return 1;
    // An empty vector 0 ends the exit phase. Clearing also empties vector 1, where the products
    // already released were gathered. A null holder gives 1 as well, so a caller waiting for the
    // end does not wait on it.
    if (do_obj_getColCount(holder, 0) == 0) {
        clearHeld(*holder);
        return 1;
    }
    _OBJECT* product = getRefObjectLive(do_col_get(holder, 0, 0));
    if (!product) {
        // A product that died inside: its reference leaves so that the next one can get out.
        do_col_removeAt(holder, 0, 0);
        if (do_obj_getColCount(holder, 0) == 0)
            do_obj_setActivity(-1, 0, holder, kExitActivityPeriod);
        return 0;
    }
    // A product that is not idle stays at index 0 and holds back those behind it; the call still
    // answers 0, and a later call tries the same product again.
    if (do_obj_isIdle(product)) {
        releaseProducedUnit(holder, product);
        // The product moves from vector 0 to vector 1 before its supply is settled, so each
        // product passes through settleReleased once.
        do_col_remove(holder, 0, product, true);
        do_col_add(holder, 1, product, true);
        settleReleased(*holder, *product);
        // The count is taken after the removal, so the event comes once per batch: with three
        // products held, it is added when the third leaves.
        if (do_obj_getColCount(holder, 0) == 0)
            addGameEventForOpsId(kGameEventProductLeft, product->sOpsId, product->sParty, product->sGroup);
    }
    do_obj_setActivity(-1, 0, holder, kExitActivityPeriod);
    return 0;
}

bool do_obj_holdsAny(const _OBJECT* holder)
{
    return do_obj_getColCount(holder, 0) > 0;
}

int16_t do_obj_getFirstHeld(const _OBJECT* holder)
{
    // The answer -1 covers both an empty vector and a first reference that is dead, so it does not
    // prove that nothing is held.
    if (!do_obj_holdsAny(holder))
        return -1;
    const _OBJECT* first = getRefObjectLive(do_col_get(holder, 0, 0));
    return first ? first->sObjNr : int16_t(-1);
}

bool do_obj_hasProductionWork(const _OBJECT* holder)
{
    if (!holder || !typeHas(holder->sGroup, kColProductionBuilding))
        return false;
    if (do_obj_holdsAny(holder))
        return true;
    const _BUILDLIST* list = buildListOf(holder);
    if (!list)
        return false;
    // A type of 0 ends the list, and entries behind it are not looked at. An entry with a count of
    // 0 is passed over: types 12, 15, 0 with counts 0, 3 answer true at the second entry.
    for (int32_t i = 0; i < kBuildListEntries && list->sTypes[i] != 0; ++i) {
        if (list->sCounts[i] != 0)
            return true;
    }
    return false;
}

void do_obj_startResearch(_OBJECT* object)
{
    _PARTY* party = object ? partyRecord(object->sParty) : nullptr;
    // A lab that is already researching returns here, so a repeated call does not take a second
    // upgrade from the queue.
    if (!party || !onMainNetwork(*object) || !do_obj_isSelectable(object) || object->sActivity == kActivityResearch)
        return;
    const int16_t item = party->upgradeQueue[0];
    if (item == 0)
        return;
    // The event fires while the lab still has its former activity and research item.
    do_event_fire(object, kEventResearchStarted, false);
    object->lObjAttribs4 |= kAttr4Working;
    object->sActivity = kActivityResearch;
    do_obj_setProgressFactor(object, 0.0f);
    do_obj_setResearchItem(object, item);
    object->timers[1].reset();
    setItemEnableState(item, object->sParty, kItemStateAvailable);
    // The upgrade leaves the queue as soon as its research starts, so that another lab of the
    // party does not start the same one. The lab keeps the number through do_obj_setResearchItem.
    RemoveUpgradeFromQueue(*party, item);
}

void do_obj_checkResearchLink(_OBJECT* object)
{
    // A party without a main network also counts as off it, so the link is dropped then too.
    if (object && hasLinkedObject(object) && !onMainNetwork(*object))
        dropLinkedObject(object);
}

void do_col2_refresh(_OBJECT* holder, _OBJECT* object)
{
    if (CObjectVector* queue = do_obj_getCol(holder, 2))
        queue->removeInvalid();
    do_col_add(holder, 2, object, false);
}

void do_col2_removeQuiet(_OBJECT* holder, const _OBJECT* object)
{
    CObjectVector* queue = do_obj_getCol(holder, 2);
    // An object that is not queued is left alone, so the call may be repeated.
    if (queue && object && queue->contains(object))
        queue->remove(object);
}

bool do_col2_isInFront(const _OBJECT* holder, const _OBJECT* object)
{
    const CObjectVector* queue = do_obj_getCol(holder, 2);
    if (!queue || !object)
        return false;
    const int32_t front = settingsLong(kColQueueLookAhead);
    int32_t live = 0;
    // Only live entries use up places. With a front of 2 and the entries dead, A, B, C, the dead
    // one is skipped, A and B are in front, and the loop stops before C. A front of 0 answers
    // false for every object.
    for (const _REFOBJ& ref : queue->entries()) {
        if (live >= front)
            break;
        const _OBJECT* entry = getRefObjectLive(ref);
        if (!entry)
            continue;
        if (entry == object)
            return true;
        ++live;
    }
    return false;
}

int32_t do_type_getCol399(const _OBJECT* object)
{
    return object ? typeLong(object->sGroup, kColColumn399) : 0;
}

}  // namespace zq
