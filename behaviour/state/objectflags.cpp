// Object flags, locks, presence on the map, group operations, shield and bonus, and activity.
#include "behaviour/state/objectflags.h"

#include "behaviour/events/events.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectpredicates.h"
#include "map/level/currentlevel.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/locklist.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// Changes the state held in an object's record and passes it on to other machines. The bit setters
// that fire events first compare the wanted state with the stored one, so repeating a call fires
// nothing new; then they write the bit, fire the event and, except for bit 26 of lObjAttribs4,
// send the packed attribute word. Squad operations run the same step over squadMembersOrSelf,
// which covers a lone object too. Party changes and removal from the map also drop links between
// objects, and grid membership is worked out from the attribute bits at the time of the call.
constexpr uint32_t kAttr3Bit24 = 1u << 24;
constexpr uint32_t kAttr3Bit5 = 1u << 5;
constexpr uint32_t kAttr3Bit16 = 1u << 16;
constexpr uint32_t kAttribs4WireMask = 0xF8;
constexpr uint32_t kGuardGroundBit = 0x400000;
constexpr int32_t kOpsIdNoGuardCheck = 1 << 30;
constexpr uint8_t kGpeKey4 = 4;
constexpr uint8_t kGpeConversionKey = 128;
constexpr int16_t kKey4Period = 2000;
constexpr int32_t kColKey4Time = 531;
constexpr int32_t kColBonusKind0 = 976;
constexpr int32_t kColBonusKind1 = 978;
constexpr int32_t kColBonusKind2 = 980;
constexpr int32_t kEventBit24On = 393;
constexpr int32_t kEventBit24Off = 394;
constexpr int32_t kEventBit26On = 457;
constexpr int32_t kEventBit26Off = 458;
constexpr int32_t kEventBit28On = 439;
constexpr int32_t kEventBit29On = 448;
constexpr int32_t kEventBit29Off = 449;
constexpr int32_t kEventLinkReleased = 382;

void setBit(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? word | bit : word & ~bit;
}

bool hasBit(uint32_t word, uint32_t bit)
{
    return (word & bit) != 0;
}

bool onClientOnly()
{
    return objectsOnClient();
}

bool isNetworkClient()
{
    return objectMessages()->isClient();
}

void sendAttribs3(const _OBJECT& object)
{
    writeHostObjectMessage(object, NetMsg<NETMSG_SETATTRS3>{attribs3Wire(object)});
}

void sendAttribs4(const _OBJECT& object)
{
    writeHostObjectMessage(object, NetMsg<NETMSG_SETATTRS4>{attribs4Wire(object)});
}

void sendObjectLong(const _OBJECT& object, uint8_t code, int32_t value)
{
    writeHostObjectMessage(object, NetMsg<NETMSG_SETOBJECTLONG>{code, value});
}

// The lock-party setter: deselects the object when the local player had locked it; 102 on the host.
void setMemberLockParty(_OBJECT* object, int16_t party)
{
    // The deselect comes first, so unlockObject still sees the lock party that was in force before
    // this call.
    if (object->bSelected)
        unlockObject(object);
    object->sLockParty = party;
    writeHostObjectMessage(*object, NetMsg<NETMSG_LOCKOBJECT>{party});
}

void setLockedBit(_OBJECT* object, bool on)
{
    for (_OBJECT* member : squadMembersOrSelf(object))
        setBit(member->lObjAttribs2, kAttr2Locked, on);
}

// The resource networks take the object out and in again so that peers see its new state.
void refileInResourceNetwork(_OBJECT* object)
{
    refileInResNetworks(object);
}

// Files the object in, or takes it out of, up to four grids. The same attribute bits and type
// column choose the grids in both directions, so they must hold the same values at removal as at
// insertion, or an entry stays behind in a grid.
void fileOnMap(_OBJECT* object, bool file)
{
    CObjectWorld& world = objectWorld();
    const bool further = hasBit(object->lObjAttribs3, kAttr3InFurtherGrid);
    const bool opsId = hasBit(object->lObjAttribs3, kAttr3InOpsIdGrid);
    const bool terrain = typeLong(object->sGroup, kColTerrainGrid) != 0;
    auto apply = [&](CSectors& grid) {
        file ? sectorsInsertObject(grid, object) : sectorsRemoveObject(grid, object);
    };
    // Only objects the store files in their party's grid (bit 15) go in and out of it.
    CPartyObjectSectors* party = world.partySectors(object->sParty);
    if (party && hasBit(object->lObjAttribs3, kAttr3InPartyGrid))
        apply(*party);
    if (further)
        apply(world.ssectors);
    if (opsId)
        file ? opsIdSectorsInsertObject(world.osectors, object) : opsIdSectorsRemoveObject(world.osectors, object);
    if (terrain)
        apply(world.tsectors);
}

// Maps an activity code to the event it fires. 0 means that the activity has no event, which
// do_obj_setActivity tests before firing.
int32_t activityEvent(int16_t activity)
{
    switch (activity) {
    case 3:
        return 297;
    case 4:
        return 302;
    case 5:
        return 298;
    case 30:
        return 386;
    case 31:
        return 387;
    case 1010:
        return 309;
    case 1015:
        return 301;
    default:
        return 0;
    }
}

// Q's link to the object is released (event 382 when Q attacked it).
void releaseLinkOf(_OBJECT* q, const _OBJECT* object)
{
    const _OBJECT* target = getRefObjectLive(q->targetObject);
    // Targets are compared by sOpsId and not by pointer. Either bit 5 or bit 16 is enough to
    // release the link, but only bit 5 fires the event.
    if (target && target->sOpsId == object->sOpsId && hasBit(q->lObjAttribs3, kAttr3Bit5 | kAttr3Bit16)) {
        // The event runs before the bits and the link are cleared, so its handlers still find the
        // target on q.
        if (hasBit(q->lObjAttribs3, kAttr3Bit5))
            do_event_fire(q, kEventLinkReleased, false);
        q->lObjAttribs3 &= ~(kAttr3Bit5 | kAttr3Bit16);
        dropLinkedObject(q);
    }
    _OBJEXT* ext = objExtOf(q);
    // In a squad of two or more only a member that passes do_squad_isLeaderFree gives up lWord124;
    // a lone object always does. -1 marks the field as empty.
    if (ext && ext->lWord124 == object->sOpsId && (squadBlockGetSize(q) < 2 || do_squad_isLeaderFree(q)))
        ext->lWord124 = -1;
}

}  // namespace

uint8_t attribs4Wire(const _OBJECT& object)
{
    // The mask keeps bits 27 to 31 of the word. Bit 28 alone travels as 0x10, while bit 26 would
    // be 0x04 and is masked out, so this message never carries it.
    return uint8_t((object.lObjAttribs4 >> 24) & kAttribs4WireMask);
}

// Locks or unlocks the whole squad on two levels: the lock party of each member, and the locked
// bit. The lock parties are rewritten on every call, but the bit and its message change only when
// the passed object's own bit differs from the wanted state.
void do_obj_setLocked(_OBJECT* object, bool lock)
{
    if (!object)
        return;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    if (lock) {
        // This runs before the early return, so a squad that is already locked still gets the
        // script's lock party back if another party had replaced it.
        for (_OBJECT* member : members)
            setMemberLockParty(member, kScriptLockParty);
        if (hasBit(object->lObjAttribs2, kAttr2Locked))
            return;
        // One message for the passed object stands for the squad here, while setLockedBit writes
        // the bit into every member's local record.
        sendObjectLong(*object, kLongLocked, 1);
        setLockedBit(object, true);
        return;
    }
    for (_OBJECT* member : members) {
        writeHostMessage(NetMsg<NETMSG_UNLOCKOBJECT>{member->sHostObjNr, member->lUniqueId});
        // -1 means that no party holds the lock.
        member->sLockParty = -1;
    }
    if (!hasBit(object->lObjAttribs2, kAttr2Locked))
        return;
    sendObjectLong(*object, kLongLocked, 0);
    setLockedBit(object, false);
}

// Sets the lock party of this one record. Unlike do_obj_setLocked it leaves the squad, the
// selection and the locked bit as they are.
void do_obj_setLockPartySingle(_OBJECT* object, int16_t party)
{
    if (!object)
        return;
    object->sLockParty = party;
    writeHostObjectMessage(*object, NetMsg<NETMSG_LOCKOBJECT>{party});
}

void do_squad_setScriptThread(int32_t threadId, _OBJECT* object)
{
    // Only the passed object is compared, so when it already carries the thread id the other
    // members are not visited.
    if (!object || object->lLockedForThreadId == threadId)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object))
        member->lLockedForThreadId = threadId;
}

void do_obj_setFlag88Bit24(_OBJECT* object, bool on)
{
    // Returning on an unchanged bit lets do_obj_syncFlag88Bit24 run repeatedly without firing 393
    // or 394 again.
    if (!object || hasBit(object->lObjAttribs3, kAttr3Bit24) == on)
        return;
    setBit(object->lObjAttribs3, kAttr3Bit24, on);
    if (on && !onClientOnly())
        do_event_fire(object, kEventBit24On, false);
    else if (!on && !object->bDestroyed && objectsOnHostPath())
        do_event_fire(object, kEventBit24Off, false);
    if (!object->bDeleted)
        sendAttribs3(*object);
}

void do_obj_setFlag88Bit25(_OBJECT* object, bool on)
{
    if (!object)
        return;
    setBit(object->lObjAttribs3, kAttr3NoProcess, on);
    sendAttribs3(*object);
}

// Keeps bit 26 and timed-effect key 4 in step. The first call sets the bit and adds the key, a
// stronger value replaces the running entry, and switching off removes both.
void do_obj_setFlag92Bit26(_OBJECT* object, bool on, int32_t value)
{
    if (!object)
        return;
    if (!on) {
        if (!hasBit(object->lObjAttribs4, kAttr4Bit26))
            return;
        // The bit is cleared before the event and the key removal, so a nested call that switches
        // the state off finds it clear and returns without a second event.
        object->lObjAttribs4 &= ~kAttr4Bit26;
        do_event_fire(object, kEventBit26Off, false);
        gpeRemove(object, kGpeKey4);
        return;
    }
    const int32_t time = settingsLong(kColKey4Time);
    if (!hasBit(object->lObjAttribs4, kAttr4Bit26)) {
        object->lObjAttribs4 |= kAttr4Bit26;
        do_event_fire(object, kEventBit26On, false);
        gpeAdd(object, kGpeKey4, time, value, kKey4Period);
        return;
    }
    // With 30 running, a value of 20 or 30 leaves the entry and its remaining time alone; 50 goes
    // on to replace it.
    if (gpeGetValue(object, kGpeKey4) >= value)
        return;
    gpeOnRemove(object, kGpeKey4);
    // The table is loaded after gpeOnRemove has run, so changes made there to the stored table are
    // in the copy that is written back.
    GpeTable table = loadGpeTable(*object);
    gpeErase(table, kGpeKey4);
    storeGpeTable(*object, table);
    // The end of key 4 cleared the bit: the replacing entry keeps the object in the state.
    object->lObjAttribs4 |= kAttr4Bit26;
    gpeAdd(object, kGpeKey4, time, value, kKey4Period);
    do_event_fire(object, kEventBit26On, false);
}

void do_obj_setFlag92Bit28(_OBJECT* object, bool on)
{
    if (!object || hasBit(object->lObjAttribs4, kAttr4Bit28) == on)
        return;
    setBit(object->lObjAttribs4, kAttr4Bit28, on);
    // Only switching on has an event for this bit; switching off just sends the word and refiles
    // the object.
    if (on)
        do_event_fire(object, kEventBit28On, false);
    sendAttribs4(*object);
    refileInResourceNetwork(object);
}

void do_obj_setFlag92Bit29(_OBJECT* object, bool on)
{
    if (!object || hasBit(object->lObjAttribs4, kAttr4Bit29) == on)
        return;
    setBit(object->lObjAttribs4, kAttr4Bit29, on);
    do_event_fire(object, on ? kEventBit29On : kEventBit29Off, false);
    sendAttribs4(*object);
    // Refiling comes after the bit is written, because it is the new state that the peers are to
    // see.
    refileInResourceNetwork(object);
}

void do_obj_setOnMap(_OBJECT* object, bool on, bool mirror)
{
    // The stored bit means off the map, so it is the inverse of the argument. For an object on the
    // map the bit is clear: on = true gives false != true and returns, while on = false gives
    // equal values and goes ahead.
    if (!object || hasBit(object->lObjAttribs3, kAttr3Inactive) != on)
        return;
    setBit(object->lObjAttribs3, kAttr3Inactive, !on);
    fileOnMap(object, on);
    if (!on) {
        // An object that leaves the map gives up its order target and its own link; links that
        // others hold to it are not touched here.
        object->orderTarget.clear();
        dropLinkedObject(object);
    }
    if (mirror)
        sendAttribs3(*object);
}

bool do_obj_isCapturedKind(const _OBJECT* object, int32_t kind)
{
    if (!object || !hasBit(object->lObjAttribs4, kAttr4Captured))
        return false;
    const int32_t value = objExtOf(object) ? gpeGetValue(object, kGpeConversionKey) : 0;
    // The kind sits in the top four bits. Shifting as unsigned keeps the sign out: 0xA0000000
    // gives 10, where a signed shift would give -6. Without an extension record the value is 0, so
    // only kind 0 matches.
    return int32_t(uint32_t(value) >> 28) == kind;
}

int16_t do_obj_getStance(const _OBJECT* object)
{
    if (!object)
        return 0;
    if (!hasBit(object->lObjAttribs3, kAttr3BoardingBits))
        return object->sOperatingMode;
    // While boarding bits are set the mode is folded into two further stances: 3 for a non-zero
    // mode, 2 for mode 0.
    return object->sOperatingMode != 0 ? 3 : 2;
}

void do_squad_setNullSupply(_OBJECT* object)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        // The bit records that the member's supply was already handed in, so a second call does
        // not pass the same amount to the party again.
        if (hasBit(member->lObjAttribs4, kAttr4NoSupply))
            continue;
        do_party_setSupply(member->sParty, -typeLong(member->sGroup, kColSupply));
        member->lObjAttribs4 |= kAttr4NoSupply;
    }
}

void do_squad_gpeAdd(_OBJECT* object, uint8_t key, int32_t time, int32_t value)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object))
        gpeAdd(member, key, time, value, 0);
}

void do_squad_gpeRemove(_OBJECT* object, uint8_t key)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object))
        gpeRemove(member, key, true);
}

void do_squad_setParty(_OBJECT* object, int32_t party)
{
    if (!object)
        return;
    // A running conversion counts as a change even when the party is the same, so that setting the
    // current party again ends the conversion.
    const bool converting = objExtOf(object) && gpeHasKey(object, kGpeConversionKey);
    if (object->sParty == party && !converting)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        // The conversion key goes before the party is set, so the new party is not assigned with
        // that effect still in the table.
        if (objExtOf(member) && gpeHasKey(member, kGpeConversionKey))
            gpeRemove(member, kGpeConversionKey);
        do_obj_setParty(member, party, true);
    }
    do_obj_releaseLinksTo(object);
}

void do_obj_releaseLinksTo(_OBJECT* object)
{
    if (!object)
        return;
    forEachObjectPtr(&objectWorld().partyList, [object](_OBJECT* q) {
        releaseLinkOf(q, object);
        return 0;
    });
}

void do_squad_setShieldFlag(_OBJECT* object, bool on)
{
    if (!object)
        return;
    if (!onClientOnly()) {
        const _OBJEXT* existing = objExtOf(object);
        // A missing extension record counts as shield off, so switching off an object without one
        // ends here. A client skips this comparison and just stores the flag.
        if ((existing && hasBit(existing->lFlags, kObjExtShield)) == on)
            return;
        sendObjectLong(*object, kLongShield, on ? 1 : 0);
    }
    if (_OBJEXT* ext = getObjExt(object))
        setBit(ext->lFlags, kObjExtShield, on);
}

bool do_squad_hasShieldFlag(const _OBJECT* object)
{
    const _OBJEXT* ext = objExtOf(object);
    return ext && hasBit(ext->lFlags, kObjExtShield);
}

void do_squad_clearBonusKind(_OBJECT* object)
{
    if (_OBJEXT* ext = getObjExt(object))
        ext->lFlags &= ~kObjExtBonusBits;
}

float do_obj_getBonusFactor(const _OBJECT* object, int32_t weaponKind)
{
    const _OBJEXT* ext = objExtOf(object);
    const uint32_t bonus = ext ? ext->lFlags & kObjExtBonusBits : 0;
    // The bonus bits are compared for equality, so the factor is non-zero only when a single kind
    // is set and the weapon matches it: 0x20000 with kind 1 reads column 978, but with kind 2 it
    // gives 0.
    if (bonus == 0x20000 && weaponKind == 1)
        return settingsFloat(kColBonusKind1);
    if (bonus == 0x40000 && weaponKind == 2)
        return settingsFloat(kColBonusKind2);
    if (bonus == 0x80000 && weaponKind == 0)
        return settingsFloat(kColBonusKind0);
    return 0.0f;
}

// Stores the activity with its period and restarts the counter. Note that the next activity comes
// before the new one in the arguments. A network client stores only the activity code.
int32_t do_obj_setActivity(int16_t next, int16_t activity, _OBJECT* object, int32_t period)
{
    if (!object)
        return period;
    if (isNetworkClient()) {
        object->sActivity = activity;
        return period;
    }
    if (activity == 0)
        object->sNextActivity = next == -1 ? object->sActivity : next;
    sendObjectLong(*object, kLongActivity, activity);
    // A return through 0 to the same activity is silent: 3, then 0, leaves sPrevActivity at 3, so
    // setting 3 again fires nothing, while 4 fires event 302. The test needs the old fields, so
    // they are updated afterwards.
    if (activity != object->sActivity && (object->sActivity != 0 || activity != object->sPrevActivity)) {
        if (const int32_t event = activityEvent(activity))
            do_event_fire(object, event, false);
    }
    object->sPrevActivity = object->sActivity;
    object->lActivityPeriod = period;
    object->lActivityCounter = 0;
    object->sActivity = activity;
    return period;
}

void do_obj_setHandlerWord(_OBJECT* object, int16_t value)
{
    if (!object)
        return;
    object->sHandlerWord = value;
    sendObjectLong(*object, kLongHandlerWord, value);
}

// Compares the stored bit with what do_obj_isSelectable says now and goes through the setter,
// which fires the matching event and sends the word.
void do_obj_syncFlag88Bit24(_OBJECT* object)
{
    if (!object)
        return;
    const bool ready = do_obj_isSelectable(object);
    const bool set = hasBit(object->lObjAttribs3, kAttr3Bit24);
    if (ready != set)
        do_obj_setFlag88Bit24(object, ready);
}

void do_obj_checkGuardGround(_OBJECT* object)
{
    if (!object || !object->guardRef.isSet() || (object->sOpsId & kOpsIdNoGuardCheck))
        return;
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid)
        return;
    // Map points become grid cells of 16 units, so x = 100 falls in column 6.
    const int32_t column = int32_t(objectMapX(*object)) / 16, row = int32_t(objectMapY(*object)) / 16;
    // The guard reference is dropped only on a known cell that lacks the bit; a position outside
    // the grid leaves it in place.
    if (grid->isInside(column, row) && !(grid->get(column, row) & kGuardGroundBit))
        do_obj_setGuardRef(object, nullptr);
}

bool do_obj_isStandingStill(const _OBJECT* object)
{
    // The wanted speed and the pending route requests are included so that an object about to move
    // does not count as standing.
    return object && object->fSpeed == 0.0f && object->fWantedSpeed == 0.0f && object->sPathIndex == 0 &&
           routeServer().pendingCount(object->sObjNr) == 0;
}

bool do_obj_hasPendingCommand(_OBJECT* object)
{
    const _GROUPCMD* command = object ? getCurrentCmd(object) : nullptr;
    if (!command)
        return false;
    // A NOP at the head of the list counts as pending only when another command follows it.
    return command->sCode != GROUPCMD_NOP || command->hNext != 0;
}

}  // namespace zq
