// Killing an object in its nineteen steps, and removing a building's tiles.
#include "behaviour/combat/objectkill.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "sound/soundnet.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kEventDeath = 295;
constexpr int16_t kVoiceDeath = 295;
constexpr int16_t kVoiceChannel = 40;
// The voice notice of a lost object; the alert kinds 1 to 5 and the notices 6 and 7 are others'.
constexpr int32_t kVoiceObjectLost = 0;
constexpr int32_t kColSquadSpecial = 102;
constexpr int32_t kColMainBuilding = 107;
constexpr uint32_t kAttr3MemberLeftMark = 1u << 6;
constexpr int32_t kCarriedVector = 0;

// The objects whose kill is under way, innermost last: a carry cycle meets its own start here.
std::vector<const _OBJECT*> g_killsUnderWay;

bool killUnderWay(const _OBJECT* object)
{
    return std::find(g_killsUnderWay.begin(), g_killsUnderWay.end(), object) != g_killsUnderWay.end();
}

// Step 3: the party's supply, or its bound supply for an object that replaced another.
void returnSupply(const _OBJECT& object)
{
    if (object.sParty == 0 || (object.lObjAttribs4 & kAttr4NoSupply))
        return;
    const int32_t supply = -typeLong(object.sGroup, kColSupply);
    if (object.sOpsId & kOpsIdBoundSupply)
        do_party_setSupplyBound(object.sParty, supply);
    else
        do_party_setSupply(object.sParty, supply);
}

// Step 5: whether the object leads a squad of two or more.
_OBJECTPTRS* squadItLeads(const _OBJECT* object)
{
    _OBJECTPTRS* squad = squadListOf(object);
    return squad && squad->lObjectCnt >= 2 && do_squad_isLeaderFree(object) ? squad : nullptr;
}

// Step 6: the extension record lets the object go; the last member frees it.
void leaveExtensionRecord(_OBJECT* object, bool silent)
{
    _OBJEXT* ext = objExtOf(object);
    if (!ext)
        return;
    objExtReleaseMember(ext, object);
    if (ext->sMemberCount > 0) {
        if (!silent && (object->lObjAttribs3 & kAttr3MemberLeftMark))
            ext->lFlags |= kObjExtMemberLeft;
        if (typeLong(object->sGroup, kColSquadSpecial) != 0) {
            ext->lFlags &= ~kObjExtHasCol102Member;
            do_squad_clearBonusKind(object);
        }
    } else {
        freeObjExt(object);
    }
    object->hObjExt = 0;
}

// Step 8: out of the sector grids it is in.
void leaveSectorGrids(CObjectWorld& world, _OBJECT* object)
{
    if (object->lObjAttribs3 & kAttr3InPartyGrid) {
        object->lObjAttribs3 &= ~kAttr3InPartyGrid;
        if (CPartyObjectSectors* grid = world.partySectors(object->sParty))
            sectorsRemoveObject(*grid, object);
    }
    if (object->lObjAttribs3 & kAttr3InOpsIdGrid) {
        object->lObjAttribs3 &= ~kAttr3InOpsIdGrid;
        opsIdSectorsRemoveObject(world.osectors, object);
    }
    if (object->lObjAttribs3 & kAttr3InFurtherGrid) {
        object->lObjAttribs3 &= ~kAttr3InFurtherGrid;
        sectorsRemoveObject(world.ssectors, object);
    }
    if (do_type_isCol96Set(object))
        sectorsRemoveObject(world.tsectors, object);
}

// Step 9: the object's key passes to the first live member of its squad (to none without one).
void passOpsId(CObjectWorld& world, _OBJECT* object)
{
    const int32_t key = object->sOpsId;
    if (world.opsIds.find(key) != object)
        return;
    world.opsIds.erase(key, object);
    const _OBJECTPTRS* squad = squadListOf(object);
    const int32_t was = object->bDestroyed;
    object->bDestroyed = 1;  // the object itself is no heir
    forEachObjectPtr(squad, [&](_OBJECT* member) {
        if (member->bDestroyed || world.opsIds.find(key))
            return 0;
        world.opsIds.insert(key, member);
        return 1;
    });
    object->bDestroyed = was;
}

// Step 15: the survivor nearest the leader slot takes it.
void passLead(_OBJECTPTRS* squad)
{
    _OBJECT* heir = do_squad_pickNewLeader(getFirstObjectPtr(squad));
    if (!heir)
        return;
    heir->sFormationX = 0;
    heir->sFormationY = 0;
    do_event_fire(heir, kEventTookLeaderSlot, false);
}

// Step 16: the death event, and the remove flag when the body has no death to play.
void die(_OBJECT* object, bool silent, bool building)
{
    if (silent) {
        object->bDestroyed = 1;
        object->bDeleted = 1;
        return;
    }
    const bool pureClient = objectsOnClient();
    if (building) {
        if (!pureClient)
            do_event_fire(object, kEventDeath, false);
        return;
    }
    if (g_itemDb.getCount(object->sGroup, kEventDeath) > 0) {
        // A body off the map (one that died carried) is neither drawn nor updated: whatever its
        // death event starts would never run out, so it goes at once like one without a death.
        const bool offMap = (object->lObjAttribs3 & kAttr3Inactive) != 0;
        if (!pureClient && (!do_event_fire(object, kEventDeath, false) || offMap))
            object->bDeleted = 1;
        return;
    }
    object->bDeleted = 1;
    do_event_fire(object, kEventDeath, false);
}

// Step 17: what the object carries dies with it, in vector order; the vector may change meanwhile.
void killCarried(_OBJECT* object, int32_t silent)
{
    const CObjectVector* carried = do_obj_getCol(object, kCarriedVector);
    if (!carried)
        return;
    const std::vector<_REFOBJ> entries = carried->entries();
    for (const _REFOBJ& ref : entries) {
        _OBJECT* passenger = getRefObjectLive(ref);
        if (passenger && !killUnderWay(passenger))
            do_obj_kill(passenger, silent);
    }
}

void runKill(_OBJECT* object, int32_t silent)
{
    CObjectWorld& world = objectWorld();
    const bool quiet = silent != 0;
    writeHostObjectMessage(*object, NetMsg<NETMSG_KILLOBJECT>{uint8_t(quiet)});
    do_obj_setFlag92Bit26(object, false);
    returnSupply(*object);
    if (!quiet) {
        _message::getInstance().postValues(kVoiceChannel, kVoiceObjectLost, object->sParty);
        playObjectVoice(object, kVoiceDeath);
    }
    _OBJECTPTRS* ledSquad = squadItLeads(object);
    leaveExtensionRecord(object, quiet);
    if (object->hCmdList) {
        const _OBJECTPTRS* squad = squadListOf(object);
        if (!squad || squad->lObjectCnt <= 1)
            freeCmdList(object);
    }
    leaveSectorGrids(world, object);
    passOpsId(world, object);
    leaveKillLists(object);
    object->hSquad = 0;
    object->hCmdList = 0;
    object->hCurrentCmd = 0;
    if (typeLong(object->sGroup, kColMainBuilding) != 0) {
        if (_PARTY* party = partyRecord(object->sParty))
            party->sMainBuilding = -1;
    }
    if (object->sResNetIndex != -1)
        resNetworks().removeObject(object);
    stopObjectSounds(object);
    const int32_t cls = getTypeClass(object->sGroup);
    const bool building = cls == 4 || cls == 5;
    if (building) {
        for (int32_t channel = 0; channel < 3; ++channel)
            do_tg_removeChannelFrame(object, false, channel);
    }
    if (ledSquad)
        passLead(ledSquad);
    die(object, quiet, building);
    if (!objectsOnClient())
        killCarried(object, silent);
    object->bDestroyed = 1;
    object->bSelectable = 0;
    if (object->bSelected)
        unlockObject(object);
    releaseFromCmdGroup(object);
}

}  // namespace

void do_obj_kill(_OBJECT* object, int32_t silent)
{
    if (!object || killUnderWay(object))
        return;
    g_killsUnderWay.push_back(object);
    runKill(object, silent);
    g_killsUnderWay.pop_back();
}

void do_obj_deleteTileGroup(_OBJECT* object)
{
    if (!object)
        return;
    do_obj_getControlPoint("c_delete", object, object->sGroup, 0);
    for (int32_t channel = 0; channel < 3; ++channel)
        do_tg_removeChannelFrame(object, false, channel);
    writeHostObjectMessage(*object, NetMsg<NETMSG_DELETEALLTILES>{});
}

}  // namespace zq
