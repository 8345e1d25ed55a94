// Killing an object (first form: the kill message, the death voice, the squad's new leader, its
// sounds and the flags) and removing a building's tiles.
#include "behaviour/combat/objectkill.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/events/events.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/effects/objectsounds.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"

namespace zq {

namespace {

constexpr int16_t kVoiceDeath = 295;

// Whether the object leads a squad of two or more: from a leader slot in a formation squad, as its
// first member otherwise.
bool leadsSquad(const _OBJECT* object)
{
    const _OBJECTPTRS* squad = squadListOf(object);
    return squad && squad->lObjectCnt >= 2 && do_squad_isLeaderFree(object);
}

// The surviving member nearest the leader slot takes it (the dead one is already marked).
void passLead(_OBJECT* dead)
{
    _OBJECT* heir = do_squad_pickNewLeader(dead);
    if (!heir)
        return;
    heir->sFormationX = 0;
    heir->sFormationY = 0;
    do_event_fire(heir, kEventTookLeaderSlot, false);
}

}  // namespace

void do_obj_kill(_OBJECT* object, int32_t silent)
{
    if (!object || object->bDestroyed)
        return;
    writeHostObjectMessage(*object, NetMsg<NETMSG_KILLOBJECT>{uint8_t(silent != 0)});
    if (!silent)
        playObjectVoice(object, kVoiceDeath);
    const bool leader = leadsSquad(object);
    stopObjectSounds(object);
    object->bDestroyed = 1;
    object->bDeleted = 1;
    if (leader)
        passLead(object);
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
