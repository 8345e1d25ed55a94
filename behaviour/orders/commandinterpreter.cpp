// The command interpreter: one table from command code to the handler that performs what starting
// the command does at once; codes without a handler do nothing.
#include "behaviour/orders/commandinterpreter.h"

#include "behaviour/buildings/buildingcreation.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/groundtargets.h"
#include "commands/orders/groupcmdutils.h"
#include "map/missions/triggers.h"
#include "objects/buildings/footprints.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zq {

namespace {

using Handler = bool (*)(_OBJECT& object, _GROUPCMD& cmd);

// Performs what a command does at the moment it starts. executeGroupCmd finds the handler for the
// command's code by binary search and calls it with the object and the command. Handlers talk to
// each other through the object: sCmdState holds the last result, which the conditional jumps
// compare, kAttr2CmdDone marks a command as finished, and hCurrentCmd is moved by jumps. Commands
// can also prepare others in the same list, reached by an offset, by filling in their destination
// or reference. A handler that neither marks the command done nor jumps leaves its end to code
// outside the handler, such as the completion checks.
constexpr int16_t kStateMoving = 2;
constexpr int16_t kStateBuilding = 42;
constexpr int16_t kStateRepairing = 7;
constexpr int16_t kActivityExtract = 10;
constexpr int16_t kActivityDeliver = 11;
constexpr int16_t kActivityDeconstruct = 20;
constexpr int32_t kQueueVector = 2;
constexpr int32_t kLoadCounter = 1;
constexpr int32_t kColGroundTargetRange = 136;
constexpr uint32_t kAttr3MoveableMode = 1u << 31;
constexpr uint32_t kAttr3BuildingPlaced = 1u << 22;
constexpr int32_t kMostDamagedReach = 512;

int16_t param(const _GROUPCMD& cmd, int32_t i)
{
    return cmd.sParams[i];
}

// The command's object reference, resolved to an object neither removed nor destroyed.
_OBJECT* liveRef(const _GROUPCMD& cmd)
{
    return cmd.ref.isLiveActive() ? getRefObject(cmd.ref) : nullptr;
}

void advance(_OBJECT& object)
{
    // Only marks the current command as done; hCurrentCmd stays where it is, in contrast to
    // jumpTo.
    object.lObjAttribs2 |= kAttr2CmdDone;
}

// The handle of a command of the object's list (0 for null).
uint32_t cmdHandle(const _OBJECT& object, const _GROUPCMD* cmd)
{
    if (!cmd)
        return 0;
    // The handle is read from the link that leads to the command: the predecessor's hNext, or the
    // header's hFirst when there is no predecessor.
    if (const _GROUPCMD* prev = groupCmdOf(cmd->hPrev))
        return prev->hNext;
    const _CMDLISTHEADER* header = cmdListOf(&object);
    return header ? header->hFirst : 0;
}

// Makes the command current; null (a jump past either end) leaves no current command.
bool jumpTo(_OBJECT& object, const _GROUPCMD* target)
{
    object.hCurrentCmd = cmdHandle(object, target);
    return true;
}

float distanceTo(const _OBJECT& object, const _OBJECT& other)
{
    return do_obj_getDistance(&object, &other);
}

// ---- movement and path ----

bool cutPath(_OBJECT& object, _GROUPCMD& cmd)
{
    // The parameter takes the place where the attack check passes its brake time in milliseconds.
    do_obj_stopMoving(object, param(cmd, 0), 0);
    return false;
}

bool movement(_OBJECT& object, _GROUPCMD& cmd)
{
    startMovementCmd(object, cmd);
    return false;
}

// ---- targets from the command's object list ----

void dropFarObjects(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius)
{
    // Works on the command's own list, so a dropped object stays dropped when the command runs
    // again. An object at exactly the radius is kept.
    forEachObjectPtr(list, [&](_OBJECT* member) {
        if (objectDistanceTo(*member, x, y) > radius)
            removeFromObjectPtrs(list, member);
        return 0;
    });
}

bool attackRepress(_OBJECT& object, _GROUPCMD& cmd)
{
    _OBJECTPTRS* list = objectPtrsFromHandle(cmd.hObjects);
    // The radius is taken from lFormationSlot and the centre from the command's point, whereas
    // assignNextTarget takes all three from its parameters.
    dropFarObjects(list, cmd.lX, cmd.lY, cmd.lFormationSlot);
    if (!getFirstObjectPtr(list)) {
        // With nobody left to attack the object goes straight to the next command, and sCmdState
        // is left as it was.
        nextCmd(&object);
        return false;
    }
    chooseTargetFromList(list, &object);
    return false;
}

bool assignNextTarget(_OBJECT& object, _GROUPCMD& cmd)
{
    _OBJECTPTRS* list = objectPtrsFromHandle(cmd.hObjects);
    // A zero radius turns the distance filter off. Parameters 300, 1000 and 2000 drop the members
    // farther than 300 from (1000, 2000).
    if (param(cmd, 0) != 0)
        dropFarObjects(list, param(cmd, 1), param(cmd, 2), param(cmd, 0));
    if (!getFirstObjectPtr(list)) {
        // An empty list is reported as failed, which lets a conditional jump after this command
        // leave a target loop.
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    chooseTargetFromList(list, &object);
    object.sCmdState = kCmdStateFalse;
    return false;
}

// ---- work orders ----

// Build and repair: a reference within 512 units becomes the build target in the work state.
bool workOn(_OBJECT& object, const _GROUPCMD& cmd, int16_t workState)
{
    // A reference that is gone ends the order with False, as there is nothing left to work on,
    // while one too far away ends it with Failed. Both mark the command done; a successful start
    // does not, because the work itself still lies ahead.
    _OBJECT* ref = liveRef(cmd);
    if (!ref) {
        advance(object);
        object.sCmdState = kCmdStateFalse;
        return false;
    }
    if (distanceTo(object, *ref) > float(kWorkReach)) {
        advance(object);
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    object.sState = workState;
    setRefFromObject(object.buildTarget, ref);
    object.sCmdState = kCmdStateFalse;
    return false;
}

bool buildBuilding(_OBJECT& object, _GROUPCMD& cmd)
{
    return workOn(object, cmd, kStateBuilding);
}

bool repairUnit(_OBJECT& object, _GROUPCMD& cmd)
{
    return workOn(object, cmd, kStateRepairing);
}

// Extract and deconstruct: a reference within reach becomes the target with the activity.
bool reachTarget(_OBJECT& object, const _GROUPCMD& cmd, int32_t reach, int16_t activity)
{
    _OBJECT* ref = liveRef(cmd);
    // Unlike in workOn, a missing reference is a failure here, just like one out of reach. The
    // distance is only computed once the reference is known to exist.
    if (!ref || distanceTo(object, *ref) > float(reach)) {
        advance(object);
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    object.sCmdState = kCmdStateFalse;
    setTargetObject(&object, ref);
    object.sActivity = activity;
    return false;
}

bool extract(_OBJECT& object, _GROUPCMD& cmd)
{
    return reachTarget(object, cmd, kExtractReach, kActivityExtract);
}

bool deconstruct(_OBJECT& object, _GROUPCMD& cmd)
{
    return reachTarget(object, cmd, kDeconstructReach, kActivityDeconstruct);
}

bool deliverResource(_OBJECT& object, _GROUPCMD& cmd)
{
    // Without a live reference nothing changes: the activity, the target and sCmdState keep their
    // values.
    if (_OBJECT* ref = liveRef(cmd)) {
        object.sActivity = kActivityDeliver;
        setTargetObject(&object, ref);
    }
    return false;
}

bool lockExtractorStation(_OBJECT& object, _GROUPCMD& cmd)
{
    _OBJECT* ref = liveRef(cmd);
    // The station's own target serves as the lock. It is free when it has no target or already
    // targets this object, so locking twice succeeds; a target that is another object makes the
    // command fail.
    const _OBJECT* held = ref ? getTargetObject(ref) : nullptr;
    if (!ref || (held && held != &object)) {
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    // Both sides point at each other: the first call takes the lock, the second gives the object
    // its target.
    setTargetObject(ref, &object);
    setTargetObject(&object, ref);
    object.sCmdState = kCmdStateFalse;
    return false;
}

bool unlockExtractorStation(_OBJECT&, _GROUPCMD& cmd)
{
    // Clears the station's side only; the object that ran the command keeps its own target.
    if (_OBJECT* ref = liveRef(cmd))
        setTargetObject(ref, nullptr);
    return false;
}

bool wait(_OBJECT& object, _GROUPCMD& cmd)
{
    object.sState = kStateMoving;
    // The parameter is in milliseconds and the field in seconds, so 1500 becomes 1.5.
    object.fWaitingTime = float(param(cmd, 0)) / 1000.0f;
    return false;
}

bool beamUnitsUp(_OBJECT& object, _GROUPCMD& cmd)
{
    // Success is assumed first and replaced by Failed below only if units remain while the
    // container still has room.
    object.sCmdState = kCmdStateFalse;
    _OBJECTPTRS* list = objectPtrsFromHandle(cmd.hObjects);
    forEachObjectPtr(list, [&](_OBJECT* unit) {
        // A loaded unit leaves the command's list, so running the command again deals only with
        // those still waiting.
        if (loadIntoContainerCallback(unit, &object, kContainerCapacity))
            removeFromObjectPtrs(list, unit);
        return 0;
    });
    // A full container counts as success even with units left over, because waiting for them could
    // not help.
    if (!getFirstObjectPtr(list) || object.sSpecialCounters[kLoadCounter] >= kContainerCapacity)
        do_event_fire(&object, kEventUnitsLoaded, false);
    else
        object.sCmdState = kCmdStateFailed;
    return false;
}

const char* cmdText(const _GROUPCMD& cmd, int32_t i)
{
    // The returned pointer belongs to the stored string and is valid only as long as that text
    // stays unchanged in the store. An unknown handle gives null.
    const std::string* text = objectWorld().cmdTexts.get(cmd.hTexts[i]);
    return text ? text->c_str() : nullptr;
}

bool setBuilding(_OBJECT& object, _GROUPCMD& cmd)
{
    // An object already in the command's list is taken as the building, so running the command
    // again reuses it instead of creating a second one.
    if (_OBJECT* built = getFirstObjectPtr(objectPtrsFromHandle(cmd.hObjects))) {
        setRefFromObject(object.buildTarget, built);
        object.sCmdState = kCmdStateFalse;
        return false;
    }
    _OBJECT* building = do_obj_createBuilding(param(cmd, 0), cmd.lX, cmd.lY, object.sParty, cmdText(cmd, 0),
                                              cmdText(cmd, 1));
    if (!building) {
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    _OBJECTPTRS* list = objectPtrsFromHandle(cmd.hObjects);
    // The list is made on demand and its handle kept in the command, since the test at the top of
    // this function depends on finding the building there.
    if (!list) {
        list = createObjectPtrs(false, 0);
        cmd.hObjects = objectPtrsHandle(list);
    }
    addToObjectPtrs(building, list);
    building->lObjAttribs3 |= kAttr3BuildingPlaced;
    setRefFromObject(object.buildTarget, building);
    object.sCmdState = kCmdStateFalse;
    return false;
}

// The queue commands advance; the reference's queue (reference vector 2) purged of stale entries,
// or null with state -1 when the reference is gone.
_OBJECT* queueHolder(_OBJECT& object, const _GROUPCMD& cmd)
{
    // Marked done before the reference is looked at, so the queue commands finish even when it is
    // gone.
    advance(object);
    _OBJECT* ref = liveRef(cmd);
    if (!ref) {
        object.sCmdState = kCmdStateFailed;
        return nullptr;
    }
    do_col_collapse(ref, kQueueVector, false);
    return ref;
}

bool queueMe(_OBJECT& object, _GROUPCMD& cmd)
{
    if (_OBJECT* ref = queueHolder(object, cmd)) {
        do_col_add(ref, kQueueVector, &object, false);
        object.sCmdState = kCmdStateFalse;
    }
    return false;
}

bool isFirstInQueue(_OBJECT& object, _GROUPCMD& cmd)
{
    // Only the head of the queue gets True. An object further back or not queued at all gets
    // False, and so does anyone asking an empty queue.
    if (const _OBJECT* ref = queueHolder(object, cmd))
        object.sCmdState = do_col_first(ref, kQueueVector) == &object ? kCmdStateTrue : kCmdStateFalse;
    return false;
}

// ---- modes and conditions ----

bool switchAltMode(_OBJECT& object, _GROUPCMD& cmd)
{
    // A parameter of -1 asks for a switch from whatever mode the object is in; otherwise the
    // parameter names the wanted mode. With parameter 1, an object in mode 0 gets the switching
    // bit and one in mode 1 gets nothing. The completion check then waits for that bit to clear.
    if (param(cmd, 0) == -1 || param(cmd, 0) != object.sOperatingMode)
        object.lObjAttribs3 |= kAttr3ModeSwitching;
    return false;
}

bool isInMoveableOpMode(_OBJECT& object, _GROUPCMD&)
{
    // The answer is inverted: False means that the object can move in its present mode, so a jump
    // on True is taken by one that cannot.
    const bool moveable = object.sOperatingMode == 1 && (object.lObjAttribs3 & kAttr3MoveableMode);
    object.sCmdState = moveable ? kCmdStateFalse : kCmdStateTrue;
    return false;
}

bool isLastMovementMainCommand(_OBJECT& object, _GROUPCMD& cmd)
{
    // The question is put to the main command that this one belongs to, or to the command itself
    // when no main command precedes it. The answer is inverted here too: False means it is the
    // last movement.
    _GROUPCMD* main = CGroupCmdUtils::findMainCmdBackward(&cmd);
    object.sCmdState = CGroupCmdUtils::isLastMovementMainCmd(main ? main : &cmd) ? kCmdStateFalse : kCmdStateTrue;
    return false;
}

bool isLastCommand(_OBJECT& object, _GROUPCMD& cmd)
{
    // Here True does mean that it is the last one, the opposite of the movement variant above.
    object.sCmdState = CGroupCmdUtils::isLastMainCmd(&cmd) ? kCmdStateTrue : kCmdStateFalse;
    return false;
}

bool setGroundTarget(_OBJECT& object, _GROUPCMD& cmd)
{
    // Parameter 2 is the wanted mode, first limited to what the weapon allows; parameters 0 and 1
    // are the point.
    do_obj_setGroundTarget(groundTargetMode(object, param(cmd, 2)), &object, param(cmd, 0), param(cmd, 1), false);
    return false;
}

// ---- destinations from objects ----

// (x, y) moved the distance further along the line from the object's map point.
void pointBeyond(const _OBJECT& object, int32_t& x, int32_t& y, int32_t distance)
{
    // From an object at (0, 0), the point (300, 400) moved by 50 becomes (330, 440), since the
    // length is 500. A negative distance moves the point back towards the object.
    const float dx = float(x) - objectMapX(object);
    const float dy = float(y) - objectMapY(object);
    const float length = std::sqrt(dx * dx + dy * dy);
    // An object standing on the point gives no direction, and dividing by the length would fail,
    // so the point stays as it is.
    if (length <= 0.0f)
        return;
    x += int32_t(dx * float(distance) / length);
    y += int32_t(dy * float(distance) / length);
}

void destinationToFirstObject(_OBJECT& object, _GROUPCMD& cmd, bool secondary)
{
    // Parameter 0 is the offset of the command that receives the destination, parameter 1 that of
    // the command whose object list supplies it, and parameter 2 the distance to go beyond. If the
    // receiving command or the first object is missing, nothing is written and no result is
    // reported.
    _GROUPCMD* target = CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 0));
    const _GROUPCMD* source = CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 1));
    const _OBJECT* first = source ? getFirstObjectPtr(objectPtrsFromHandle(source->hObjects)) : nullptr;
    if (!target || !first)
        return;
    int32_t x = int32_t(objectMapX(*first));
    int32_t y = int32_t(objectMapY(*first));
    pointBeyond(object, x, y, param(cmd, 2));
    (secondary ? target->lSecondX : target->lDestX) = x;
    (secondary ? target->lSecondY : target->lDestY) = y;
}

bool setDestinationToFirstObject(_OBJECT& object, _GROUPCMD& cmd)
{
    destinationToFirstObject(object, cmd, false);
    return false;
}

bool setSecondaryDestinationToFirstObject(_OBJECT& object, _GROUPCMD& cmd)
{
    destinationToFirstObject(object, cmd, true);
    return false;
}

// Among the objects around the command's point with the command's key, the selectable one with
// the least energy (the first on a tie).
_OBJECT* mostDamagedObject(const _GROUPCMD& cmd)
{
    // The scratch list is borrowed from the common supply and must be handed back. There is no
    // return before the release, and an early one added here would keep the list occupied.
    _OBJECTPTRS* near = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(near);
    collectObjectsInRadius(near, cmd.lX, cmd.lY, kMostDamagedReach);
    _OBJECT* best = nullptr;
    forEachObjectPtr(near, [&](_OBJECT* candidate) {
        // The strict comparison keeps the first of several equally damaged objects. Energy is
        // compared as it is, not relative to a maximum, so a weak type can win over a badly hurt
        // strong one.
        if (candidate->sOpsId == cmd.sOpsId && candidate->bSelectable && (!best || candidate->sEnergy < best->sEnergy))
            best = candidate;
        return 0;
    });
    clearObjectPtrs(near);
    releaseObjectPtrs(near);
    return best;
}

bool setDestinationToMostDamagedObject(_OBJECT& object, _GROUPCMD& cmd)
{
    // Parameter 0 is the offset of the command that gets the destination and parameter 1 the
    // distance beyond the object; parameters 2 and 3 are offsets of commands whose reference
    // becomes the found object.
    _GROUPCMD* target = CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 0));
    _OBJECT* found = mostDamagedObject(cmd);
    // Ends before anything is written, so the other commands keep the destination and references
    // of an earlier run.
    if (!found) {
        object.sCmdState = kCmdStateFailed;
        return false;
    }
    if (target) {
        int32_t x = int32_t(objectMapX(*found));
        int32_t y = int32_t(objectMapY(*found));
        pointBeyond(object, x, y, param(cmd, 1));
        target->lDestX = x;
        target->lDestY = y;
    }
    if (_GROUPCMD* first = CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 2)))
        setRefFromObject(first->ref, found);
    // The second receiver is optional, and an unset parameter must not be used as an offset.
    if (param(cmd, 3) != kCmdParamUnset) {
        if (_GROUPCMD* second = CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 3)))
            setRefFromObject(second->ref, found);
    }
    object.sCmdState = kCmdStateFalse;
    return false;
}

// ---- triggers, events, requests ----

bool fireTrigger(_OBJECT&, _GROUPCMD& cmd)
{
    gameTriggers().fire(uint16_t(param(cmd, 0)));
    return false;
}

bool enter(_OBJECT& object, _GROUPCMD& cmd)
{
    // The request goes to the object to be entered, with this object as the one asking. The
    // command is done either way, even when there is nothing left to enter.
    if (_OBJECT* ref = liveRef(cmd))
        do_obj_request(ref, &object, kReqEnter, 0);
    advance(object);
    return false;
}

bool castEvent(_OBJECT& object, _GROUPCMD& cmd)
{
    do_event_fire(&object, param(cmd, 0), false);
    advance(object);
    return false;
}

bool setDme(_OBJECT& object, _GROUPCMD& cmd)
{
    // An unset row means row 0; handing the marker on would pass it as a row number.
    const int16_t row = param(cmd, 1) == kCmdParamUnset ? int16_t(0) : param(cmd, 1);
    do_dme_set(&object, param(cmd, 0), row, false, true);
    advance(object);
    return false;
}

// ---- jumps ----

bool jmp(_OBJECT& object, _GROUPCMD& cmd)
{
    // The jump families differ in the first argument of getOfsCmd: 0 here, 1 for the label jumps
    // and 2 for the main command jumps. An offset that leads to no command leaves the object
    // without a current one.
    return jumpTo(object, CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 0)));
}

bool jmpPatrolBegin(_OBJECT& object, _GROUPCMD&)
{
    return jumpTo(object, findPatrolStartCmd(&object));
}

bool onState(const _OBJECT& object, const _GROUPCMD& cmd)
{
    // For all conditional jumps parameter 1 is the awaited result and parameter 0 the jump's
    // target.
    return object.sCmdState == param(cmd, 1);
}

bool jmpOnState(_OBJECT& object, _GROUPCMD& cmd)
{
    // The jump is evaluated only on a match. Otherwise hCurrentCmd stays, false is returned, and
    // the command is not marked done here.
    return onState(object, cmd) && jmp(object, cmd);
}

bool jmpOnStateMainCmd(_OBJECT& object, _GROUPCMD& cmd)
{
    return onState(object, cmd) && jumpTo(object, CGroupCmdUtils::getOfsCmd(2, &cmd, param(cmd, 0)));
}

bool jmpMainCmd(_OBJECT& object, _GROUPCMD& cmd)
{
    // The current command has moved although false is returned, so a caller cannot take false to
    // mean that hCurrentCmd is unchanged. The same holds for jmpLabel.
    jumpTo(object, CGroupCmdUtils::getOfsCmd(2, &cmd, param(cmd, 0)));
    return false;
}

bool jmpOnStateLabel(_OBJECT& object, _GROUPCMD& cmd)
{
    return onState(object, cmd) && jumpTo(object, CGroupCmdUtils::getOfsCmd(1, &cmd, param(cmd, 0)));
}

bool jmpLabel(_OBJECT& object, _GROUPCMD& cmd)
{
    jumpTo(object, CGroupCmdUtils::getOfsCmd(1, &cmd, param(cmd, 0)));
    return false;
}

bool allJmpOnState(_OBJECT& object, _GROUPCMD& cmd)
{
    // Only this object's result is tested, not those of the other members. Unlike the single
    // jumps, a mismatch marks the command done.
    if (!onState(object, cmd)) {
        advance(object);
        return false;
    }
    // The handle is resolved once from this object's list and given to all members, so the whole
    // squad continues at the same command.
    const uint32_t target = cmdHandle(object, CGroupCmdUtils::getOfsCmd(0, &cmd, param(cmd, 0)));
    for (_OBJECT* member : squadMembersOrSelf(&object))
        member->hCurrentCmd = target;
    return true;
}

// ---- squads ----

bool recomputeFormation(_OBJECT& object, _GROUPCMD& cmd)
{
    // A formation needs at least two members; for fewer, neither the stored data nor the clients
    // are touched.
    if (squadBlockGetSize(&object) < 2)
        return false;
    _OBJEXT* ext = getObjExt(&object);
    if (!ext)
        return false;
    // Position, angle and kind are stored first, and the two messages below then repeat the same
    // values. The coordinates are narrowed to 16 bits in both places.
    objExtSetLastPos(ext, int16_t(cmd.lDestX), int16_t(cmd.lDestY));
    objExtSetAngle(ext, param(cmd, 0));
    ext->sFormationKind = param(cmd, 1);
    writeHostObjectMessage(object, NetMsg<NETMSG_SETFORMATIONPOS>{int16_t(cmd.lDestX), int16_t(cmd.lDestY)});
    writeHostObjectMessage(object, NetMsg<NETMSG_SETFORMATIONDATA>{param(cmd, 0), uint8_t(param(cmd, 1))});
    do_squad_formationStep(&object);
    return false;
}

bool assignRouteTickets(_OBJECT& object, _GROUPCMD& cmd)
{
    // Only the stored position depends on the extension record; the message and the route tickets
    // follow even without one.
    if (_OBJEXT* ext = getObjExt(&object))
        objExtSetLastPos(ext, int16_t(cmd.lDestX), int16_t(cmd.lDestY));
    writeHostObjectMessage(object, NetMsg<NETMSG_SETFORMATIONPOS>{int16_t(cmd.lDestX), int16_t(cmd.lDestY)});
    setRouteTickets(&object, param(cmd, 0), int16_t(cmd.lDestX), int16_t(cmd.lDestY));
    return false;
}

bool lockForThread(_OBJECT& object, _GROUPCMD& cmd)
{
    // The value is written to the whole squad, or to the object alone when it has none.
    for (_OBJECT* member : squadMembersOrSelf(&object))
        member->lLockedForThreadId = param(cmd, 0);
    return false;
}

bool dodgeBuildings(_OBJECT& object, _GROUPCMD&)
{
    if (_OBJEXT* ext = getObjExt(&object))
        ext->lFlags |= kObjExtFormationBits;
    return false;
}

bool checkMapThere(_OBJECT& object, _GROUPCMD& cmd)
{
    return checkMapAtDestination(object, cmd);
}

// Whether the object can land where its path ends: the square footprint of its width word on the
// attribute grid (16-unit cells) holds no blocking bit. Blocked, or no path: state 1.
bool canLand(_OBJECT& object, _GROUPCMD&)
{
    // The first path point serves as the landing place, so it stands for the end of the path.
    // Without a path there is nowhere to land, and the answer is the same as for a blocked place.
    const _vector2D* points = object.sPathIndex > 0 ? pathPoints(object) : nullptr;
    if (!points) {
        object.sCmdState = kCmdStateTrue;
        return false;
    }
    const int32_t width = object.sFootprintW;
    // Map units become grid cells by dividing by 16: a path ending at (200, 90) is tested from
    // cell (12, 5), with the width used for both sides.
    const std::optional<FootprintHit> hit = testFootprint(nullptr, kFootprintBlockingMask, int32_t(points[0].x) / 16,
                                                          int32_t(points[0].y) / 16, width, width);
    // True means blocked, so a jump on True is the way out for an object that cannot land. A test
    // that returns no hit counts as free ground.
    object.sCmdState = hit && hit->bits != 0 ? kCmdStateTrue : kCmdStateFalse;
    return false;
}

bool squadAction(_OBJECT& object, _GROUPCMD& cmd)
{
    // False here means only that the action was asked for; whether it has finished is the question
    // of the next command.
    do_squad_action(&object, param(cmd, 0), 0);
    advance(object);
    object.sCmdState = kCmdStateFalse;
    return false;
}

bool squadActionIsFinished(_OBJECT& object, _GROUPCMD& cmd)
{
    // Answers for this moment and is done at once, so waiting for the action takes a jump back to
    // this command while the result is False.
    object.sCmdState = do_obj_isActionFinished(param(cmd, 0), &object) ? kCmdStateTrue : kCmdStateFalse;
    advance(object);
    return false;
}

bool squadActionIsPossible(_OBJECT& object, _GROUPCMD& cmd)
{
    // Only asks whether the action is allowed and starts nothing; True is the positive answer
    // here.
    object.sCmdState = do_obj_isTypeAllowed(param(cmd, 0), &object) ? kCmdStateTrue : kCmdStateFalse;
    advance(object);
    return false;
}

struct CodeHandler {
    int16_t code;
    Handler handler;
};

// Sorted by code.
constexpr CodeHandler kHandlers[] = {
    {GROUPCMD_GO, movement},
    {GROUPCMD_GO_LAND, movement},
    {GROUPCMD_GO_IMMEDIATE, movement},
    {GROUPCMD_CUTPATH, cutPath},
    {GROUPCMD_ATTACK_REPRESS, attackRepress},
    {GROUPCMD_BUILDBUILDING, buildBuilding},
    {GROUPCMD_WAIT, wait},
    {GROUPCMD_BEAMUNITSUP, beamUnitsUp},
    {GROUPCMD_GO_TORESOURCE, movement},
    {GROUPCMD_GO_TOEXTRACTORSTATION, movement},
    {GROUPCMD_ISLASTMOVEMENTMAINCOMMAND, isLastMovementMainCommand},
    {GROUPCMD_SETBUILDING, setBuilding},
    {GROUPCMD_REPAIRUNIT, repairUnit},
    {GROUPCMD_ISLASTCOMMAND, isLastCommand},
    {GROUPCMD_EXTRACT, extract},
    {GROUPCMD_DELIVERRESOURCE, deliverResource},
    {GROUPCMD_LOCKEXTRACTORSTATION, lockExtractorStation},
    {GROUPCMD_UNLOCKEXTRACTORSTATION, unlockExtractorStation},
    {GROUPCMD_DECONSTRUCT, deconstruct},
    {GROUPCMD_QUEUEME, queueMe},
    {GROUPCMD_ISFIRSTINQUEUE, isFirstInQueue},
    {GROUPCMD_SWITCHALTMODE, switchAltMode},
    {GROUPCMD_ISINMOVEABLEOPMODE, isInMoveableOpMode},
    {GROUPCMD_SETGROUNDTARGET, setGroundTarget},
    {GROUPCMD_JMP_PATROLBEGIN, jmpPatrolBegin},
    {GROUPCMD_SETDESTINATION_TOFIRSTOBJECT, setDestinationToFirstObject},
    {GROUPCMD_SETSECONDARYDESTINATION_TOFIRSTOBJECT, setSecondaryDestinationToFirstObject},
    {GROUPCMD_SETDESTINATION_TOMOSTDAMAGEDOBJECT, setDestinationToMostDamagedObject},
    {GROUPCMD_FIRETRIGGER, fireTrigger},
    {GROUPCMD_JMP, jmp},
    {GROUPCMD_JMP_ONSTATE, jmpOnState},
    {GROUPCMD_JMP_ONSTATE_MAINCMD, jmpOnStateMainCmd},
    {GROUPCMD_JMP_MAINCMD, jmpMainCmd},
    {GROUPCMD_JMP_ONSTATE_LABEL, jmpOnStateLabel},
    {GROUPCMD_JMP_LABEL, jmpLabel},
    {GROUPCMD_ALL_JMP_ONSTATE, allJmpOnState},
    {GROUPCMD_RECOMPUTEFORMATION, recomputeFormation},
    {GROUPCMD_ASSIGNGETROUTETIX, assignRouteTickets},
    {GROUPCMD_LOCKFORTHREAD, lockForThread},
    {GROUPCMD_DODGEBUILDINGS, dodgeBuildings},
    {GROUPCMD_CHECKMAPTHERE, checkMapThere},
    {GROUPCMD_ENTER, enter},
    {GROUPCMD_CASTEVENT, castEvent},
    {GROUPCMD_SETDME, setDme},
    {GROUPCMD_CANLAND, canLand},
    {GROUPCMD_ASSIGNNEXTTARGET, assignNextTarget},
    {GROUPCMD_GO_ATTACKPOS, movement},
    {GROUPCMD_SQUADACTION, squadAction},
    {GROUPCMD_SQUADACTION_ISFINISHED, squadActionIsFinished},
    {GROUPCMD_SQUADACTION_ISPOSSIBLE, squadActionIsPossible},
};

Handler handlerOf(int16_t code)
{
    // The binary search needs kHandlers in ascending order of code; a new entry in the wrong place
    // could go unfound, along with others. For an unknown code the search stops at the next higher
    // entry or the end, hence the second comparison.
    const auto found = std::lower_bound(std::begin(kHandlers), std::end(kHandlers), code,
                                        [](const CodeHandler& entry, int16_t c) { return entry.code < c; });
    return found != std::end(kHandlers) && found->code == code ? found->handler : nullptr;
}

}  // namespace

int32_t groundTargetMode(const _OBJECT& object, int32_t mode)
{
    const int32_t low = typeLong(object.sWeaponType, kColGroundTargetRange, 0);
    const int32_t high = typeLong(object.sWeaponType, kColGroundTargetRange, 1);
    // The column holds the lowest and the highest mode of the weapon. With 1 and 3, a mode of 5
    // becomes 3 and 0 becomes 1. Taking the larger of both as the upper bound matters because
    // std::clamp is undefined when the bounds are reversed; with 2 and 0 the result is 2.
    return std::clamp(mode, low, std::max(low, high));
}

bool executeGroupCmd(_OBJECT* object, _GROUPCMD* cmd)
{
    if (!object || !cmd)
        return false;
    const Handler handler = handlerOf(cmd->sCode);
    // A code without a handler yields false, the same as a handler that did its work without
    // jumping, so the caller cannot tell these two apart.
    return handler ? handler(*object, *cmd) : false;
}

}  // namespace zq
