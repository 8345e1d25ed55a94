// The host-path part of the default unit update: timers, toxin, aiming, avoidance, command and
// upkeep steps, firing, the state steps, and the once-a-second checks with the micro-AI step.
#include "behaviour/units/objectupdate.h"

#include "behaviour/units/collisionavoidance.h"
#include "behaviour/combat/battleestimate.h"
#include "behaviour/orders/commandstepping.h"
#include "behaviour/events/eventlistactive.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/events/events.h"
#include "behaviour/drawing/groundtint.h"
#include "behaviour/units/microai.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/party/party.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/weapons/weapons.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/motion/aiming.h"
#include "objects/orders/commandlists.h"
#include "objects/records/gpetable.h"
#include "objects/orders/groupcmd.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/movementstep.h"
#include "objects/processing/objectentry.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/objectsteering.h"
#include "objects/world/objectworld.h"
#include "objects/records/objext.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Takes the host's decisions for a unit at each update and holds the slower checks that follow on
// a ticker. do_obj_tickBehaviour advances timers and toxin first, ends there for a destroyed unit,
// then aims, avoids, steps commands, fires and runs the state step. do_obj_tickChecks is called
// from do_obj_tick and refreshes shield, storage and attack markers. The micro-AI passes through a
// flag in the extension record: tickMicroAi sets it when the ticker runs out, and runMicroAi
// clears it, picks a destination and restarts the ticker.
constexpr uint32_t kAttr3Suspended = (1u << 25) | (1u << 26);
constexpr uint32_t kAttr3NoFiring = kAttr3Carried | kAttr3Suspended;
constexpr uint32_t kPartyStorageFull = 1u << 29;
constexpr int16_t kColArmed = 108;
constexpr int16_t kColIdleAcross = 363;
constexpr int16_t kColIdleAgainst = 424;
constexpr int16_t kColCarrierHeight = 21;
constexpr int16_t kColParkedLands = 245;
constexpr int16_t kColHeightBase = 30;
constexpr int16_t kColHeightAlternate = 425;
constexpr int16_t kStorageTypes[] = {25, 339, 691};
constexpr float kShieldRadius = 400.0f;
constexpr int16_t kAttackMarker = 10000;
constexpr int16_t kAttackMarkerDecay = 1000;

bool isArmedLeader(const _OBJECT& object)
{
    return typeLong(object.sGroup, kColArmed) != 0 && do_squad_isLeader(&object);
}

// Step 4 of the behaviour step: aiming, avoidance, commands, regeneration, upkeep and facing.
void stepActive(_OBJECT& object, int32_t elapsed)
{
    if (object.lObjAttribs3 & kAttr3AimAtTarget)
        turnAimToTarget(object, elapsed);
    else
        turnAimDirection(object, elapsed);
    do_obj_tickAnimRequests(&object);
    do_obj_avoidCollisions(&object);
    do_obj_stepCommands(&object);
    do_obj_regenerate(&object);
    do_obj_upkeepStep(&object);
    do_obj_updateHeightWanted(&object);
    do_obj_idleFacing(&object);
}

void stepState(_OBJECT& object, int32_t elapsed)
{
    switch (object.sState) {
    case kStateEntering:
        runEntryStep(object);
        break;
    case kStateReentering:
        object.lDisplayFlags |= kDisplayRebuilding;
        // Both counters are reset on every step of this state, so each entry step here begins with
        // no rebuild progress.
        object.cRebuildProgress = 0;
        object.lRebuildAccumulator = 0;
        runEntryStep(object);
        break;
    case kStateActiveUnit:
        stepWaitCommand(object, elapsed);
        break;
    case kStateActiveAgain:
        stepRebuild(object, elapsed);
        break;
    default:
        break;
    }
}

// Keeps the squad's shield flag in step with the distance between the squad's centre and the
// member found by findSquadMemberWithCol102. Only the leader writes it; a squad without such a
// member in its type or extension flags is left untouched.
void updateShield(_OBJECT& object)
{
    const _OBJEXT* ext = objExtOf(&object);
    const bool col102 = typeLong(object.sGroup, kColThreeFloats) != 0 || (ext && (ext->lFlags & kObjExtHasCol102Member));
    if (!col102 || !do_squad_isLeader(&object))
        return;
    const _OBJECT* member = findSquadMemberWithCol102(&object);
    bool near = false;
    if (member) {
        float cx = 0.0f;
        float cy = 0.0f;
        do_squad_getCenter(&object, cx, cy);
        // The limit itself is outside: a member 240 across and 320 down from the centre is exactly
        // 400 away and gives no shield. When no member is found, near stays false and the flag is
        // written as off.
        near = std::hypot(objectMapX(*member) - cx, objectMapY(*member) - cy) < kShieldRadius;
    }
    do_squad_setShieldFlag(&object, near);
}

void updateStorage(_OBJECT& object)
{
    if (std::find(std::begin(kStorageTypes), std::end(kStorageTypes), object.sGroup) == std::end(kStorageTypes))
        return;
    const _PARTY* party = partyRecord(object.sParty);
    const bool full = party && (party->lPartyFlags & kPartyStorageFull);
    // An event is fired only when the party's flag and the state of the on-list disagree, not at
    // every check. A missing party record counts as not full.
    const bool active = do_event_isListActive(&object, kEventStorageOn);
    if (full && !active)
        do_event_fire(&object, kEventStorageOn, false);
    else if (!full && active)
        do_event_fire(&object, kEventStorageOff, false);
}

// One member with a live target or a path still to drive is enough to call the whole squad
// engaged.
bool squadIsEngaged(_OBJECT& object)
{
    for (const _OBJECT* member : squadMembersOrSelf(&object)) {
        if (getRefObjectLive(member->targetObject) || pathPointIndex(*member) > 0)
            return true;
    }
    return false;
}

// Step 5 of the checks: an offensive squad with nothing to fight and nowhere to go falls back to
// the defensive delay; the ticker marks the micro-AI step due.
void tickMicroAi(_OBJECT& object, int32_t elapsed)
{
    // Only the leader goes on, so the members do not each run a ticker for the same squad.
    if (!isArmedLeader(object))
        return;
    _OBJEXT* ext = objExtOf(&object);
    if (!ext)
        return;
    // The mode is read from the ticker's period, so this restart also turns the reported mode to
    // defensive, and the next check does not restart it again.
    if (do_obj_getMicroAiMode(&object) == kMicroAiOffensive && !squadIsEngaged(object))
        ext->microAiTicker.start(ext->lDefensiveDelay, true);
    if (ext->microAiTicker.advance(elapsed) > 0)
        ext->lFlags |= kObjExtMicroAiDue;
}

// The normalised sum of the unit vectors of the members' drive directions.
_vector2D squadHeading(_OBJECT& object)
{
    _vector2D h{0.0f, 0.0f};
    for (const _OBJECT* member : squadMembersOrSelf(&object)) {
        h.x += CDirection32::dirX32(member->sDriveDirection);
        h.y += CDirection32::dirY32(member->sDriveDirection);
    }
    const float length = std::hypot(h.x, h.y);
    return length > 0.0f ? _vector2D{h.x / length, h.y / length} : h;
}

bool squadFollowsPath(_OBJECT& object)
{
    for (const _OBJECT* member : squadMembersOrSelf(&object)) {
        if (pathPointIndex(*member) > 0)
            return true;
    }
    return false;
}

// Column 129 of a weapon type: the shortest and the longest range.
float weaponRange(int32_t weaponType, int32_t value)
{
    return weaponType > 0 ? float(typeLong(weaponType, kColRange, value)) : 0.0f;
}

// Step 6 of the checks: the squad moves against its micro-AI target, to its own weapon's mean range
// when the battle looks won, else out to one and a half times the target's longest range.
void runMicroAi(_OBJECT& object)
{
    _OBJEXT* ext = objExtOf(&object);
    if (!ext)
        return;
    // Cleared ahead of the early returns, so a step that comes to nothing is still used up and
    // must be marked due again.
    ext->lFlags &= ~kObjExtMicroAiDue;
    if (ext->lTime > getGameTime())
        return;  // the reaction delay runs
    _OBJECT* target = ext->lWord124 != -1 ? findObjectByOpsId(ext->lWord124) : nullptr;
    if (!target) {
        do_squad_stop(&object);
        return;
    }
    _vector2D a{};
    _vector2D b{};
    do_squad_getCenter(&object, a.x, a.y);
    do_squad_getCenter(target, b.x, b.y);
    _vector2D d{b.x - a.x, b.y - a.y};
    const float length = std::hypot(d.x, d.y);
    // With both centres on the same spot d stays zero, and the destination below becomes the
    // target's centre itself.
    if (length > 0.0f)
        d = {d.x / length, d.y / length};
    const _vector2D h = squadHeading(object);
    // A negative dot product means the squad heads more than 90 degrees off the target. Headings
    // that cancel out give 0 and so do not hold the step back.
    if (squadFollowsPath(object) && h.x * d.x + h.y * d.y < 0.0f) {
        ext->lTime = 0;  // moving away from the target: wait for the next turn
        return;
    }
    const bool won = do_squad_estimateBattle(&object, target);
    // The squad's range comes from this object's weapon, not from each member's. Own ranges of 100
    // and 300 give 200 for a battle that looks won; a target reaching 300 gives 450 otherwise.
    const float distance = won ? (weaponRange(object.sWeaponType, 0) + weaponRange(object.sWeaponType, 1)) / 2.0f
                               : 1.5f * weaponRange(target->sWeaponType, 1);
    // The point lies on the line from the target back toward the squad. With the squad at x 0, the
    // target at x 1000 and a distance of 200 it is x 800; a distance of 1200 gives x -200, so the
    // squad backs away.
    CGroupCmdUtils::addNewDestination(&object, 0, int32_t(b.x - d.x * distance), int32_t(b.y - d.y * distance),
                                      kDestJoinable, -1);
    if (won)
        ext->sWord120 = target->sGroup;
    // The delay chosen here is also what do_obj_getMicroAiMode reports as the mode until the
    // ticker is started anew.
    ext->microAiTicker.start(won ? ext->lOffensiveDelay : ext->lDefensiveDelay, true);
}

// Runs in the same check that sets a marker, so a party under attack ends that check at 9000.
// Without a new target of that party, nine more checks bring it to 0, where it stops.
void decayAttackMarkers(_OBJECT& object)
{
    for (int16_t& marker : object.sAlert)
        marker = int16_t(std::max(0, marker - kAttackMarkerDecay));
}

// The order of the tests is the priority: a carried unit follows its carrier, a parked one may
// land, and only then does the operating mode count. A carrier that is gone gives height 0.
int32_t chooseHeightWanted(const _OBJECT& object)
{
    const int32_t type = object.sGroup;
    if (object.lObjAttribs3 & kAttr3Carried) {
        const _OBJECT* carrier = getRefObjectLive(object.guardRef);
        return carrier ? typeLong(carrier->sGroup, kColCarrierHeight, 2) : 0;
    }
    if (object.fSpeed == 0.0f && typeLong(type, kColParkedLands) != 0)
        return 0;
    const uint32_t boarding = (object.lObjAttribs3 & kAttr3BoardingBits) >> 2;
    // Other boarding values yield -1, which matches neither mode and falls through to the present
    // height.
    const int32_t form = (boarding == 0 || boarding == 5 || boarding == 6) ? object.sOperatingMode : -1;
    if (form == 0)
        return typeLong(type, kColHeightBase);
    if (form == 1) {
        const int32_t alternate = typeLong(type, kColHeightAlternate);
        return alternate != 0 ? alternate : typeLong(type, kColHeightBase);
    }
    // Handing back the present height makes the caller see no change, so nothing is sent.
    return object.sHeightWanted;
}

bool standsIdle(_OBJECT& object, int16_t column)
{
    if (typeLong(object.sGroup, column) == 0 || !do_obj_isIdle(&object) || object.targetObject.isSet())
        return false;
    const _GROUPCMD* cmd = currentCmdOf(&object);
    // A lone no-op command with nothing queued behind it counts as having no command.
    return !cmd || (cmd->sCode == GROUPCMD_NOP && cmd->hNext == 0);
}

void faceAt(_OBJECT& object, int32_t turn)
{
    // The second modulo brings negative sums into 0 to 359: heading 300 turned by 90 gives 30, and
    // a sum of -10 gives 350.
    const int32_t angle = ((object.sHeading + turn) % 360 + 360) % 360;
    do_obj_setDriveDirectionWanted(&object, CDirection32::angleToDir32(float(angle)), true);
}

}  // namespace

void do_obj_tickBehaviour(_OBJECT* object)
{
    if (!object || objectsOnClient())
        return;
    const int32_t elapsed = getGameTimeElapsed();
    do_timer_advanceAll(object, elapsed);
    do_obj_tickToxin(object);
    // Tested after the toxin step, so a unit that toxin has just destroyed takes no further
    // decisions.
    if (object->bDestroyed)
        return;
    if (!(object->lObjAttribs3 & kAttr3Suspended))
        stepActive(*object, elapsed);
    do_event_fire(object, kEventEachTickHost, false);
    // The weapon step comes last in the condition, so it does not run for an unarmed, carried or
    // suspended unit.
    if (typeLong(object->sGroup, kColArmed) != 0 && !(object->lObjAttribs3 & kAttr3NoFiring) &&
        do_obj_weaponStep(object))
        do_obj_fireShot(object);
    gpeAgeTables(object);
    stepState(*object, elapsed);
}

void do_obj_tickChecks(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t elapsed = getGameTimeElapsed();
    if (object->timers[kGroupMoveTicker].isRunning())
        object->timers[kGroupMoveTicker].advance(elapsed);
    object->timers[kFirstCheckTimer].advance(elapsed);
    // A long update may finish several periods, yet the checks below still run once.
    if (object->timers[kSecondCheckTimer].advance(elapsed) == 0)
        return;
    updateShield(*object);
    if (pathPointIndex(*object) > 0 && !do_obj_isAirborne(object))
        do_obj_updateGroundTint(object);
    if (const _OBJECT* target = getRefObjectLive(object->targetObject)) {
        // The party number indexes the marker array, so the range test above must stay with it.
        if (target->sParty >= 0 && target->sParty < int32_t(std::size(object->sAlert)))
            object->sAlert[target->sParty] = kAttackMarker;
    }
    updateStorage(*object);
    tickMicroAi(*object, elapsed);
    // Tested after tickMicroAi, so a ticker that has just run out is acted on in this same check.
    if (const _OBJEXT* ext = objExtOf(object); ext && (ext->lFlags & kObjExtMicroAiDue))
        runMicroAi(*object);
    decayAttackMarkers(*object);
}

void do_obj_updateHeightWanted(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t old = object->sHeightWanted;
    const int32_t wanted = chooseHeightWanted(*object);
    if (wanted == old)
        return;
    object->sHeightWanted = int16_t(wanted);
    // The message holds half the height in one byte: 75 goes out as 37, and only heights from 0 to
    // 511 fit.
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJHEIGHTWANTED>{uint8_t(wanted / 2)});
}

void do_obj_idleFacing(_OBJECT* object)
{
    if (!object)
        return;
    if (standsIdle(*object, kColIdleAcross))
        faceAt(*object, 90);
    if (standsIdle(*object, kColIdleAgainst))
        faceAt(*object, 180);
}

}  // namespace zq
