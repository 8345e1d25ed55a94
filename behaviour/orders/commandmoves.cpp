// The movement commands of the interpreter, the choice of a target from a command's object list
// and the squad's route start times.
#include "behaviour/orders/commandinterpreter.h"

#include "behaviour/orders/approachpoint.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "objects/motion/aiming.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zq {

namespace {

constexpr int16_t kStateMoving = 2;
constexpr int16_t kTypeDoorway = 684;
constexpr int16_t kTypeGoalA = 715;
constexpr int16_t kTypeGoalB = 4;
constexpr uint32_t kMoveLand = 0x2;
constexpr uint32_t kMoveAvoid = 0x800;
constexpr uint32_t kMoveDoorway = 0x200;
// The value 0x840 already contains the kMoveAvoid bit 0x800, so a command with an edge bit in
// parameter 2 asks for avoidance as well.
constexpr uint32_t kMoveEdgeFlags = 0x840;
constexpr uint16_t kParam2NoObjects = 1u << 10;
constexpr uint16_t kParam2EdgeBits = (1u << 11) | (1u << 12);
// Indexed by the ticket mode, so setRouteTickets must turn away modes outside 0 to 2 before it
// reads this.
constexpr int32_t kTicketStepMs[3] = {500, 5, 1000};
constexpr float kAttackReachShare = 0.9f;

_OBJECT* liveRefOf(const _REFOBJ& ref)
{
    return ref.isLiveActive() ? getRefObject(ref) : nullptr;
}

// Parameters 3 and 4 given and the referenced object between them from the squad's centre.
bool refWithinBand(_OBJECT& object, const _GROUPCMD& cmd)
{
    const int16_t low = cmd.sParams[2];
    const int16_t high = cmd.sParams[3];
    const _OBJECT* ref = liveRefOf(cmd.ref);
    // Only both limits at zero switch the band off. With low 0 and high 300 it covers distances
    // from 0 to 300, both ends included. Without a live reference there is no band and the move
    // goes ahead.
    if ((low == 0 && high == 0) || !ref)
        return false;
    float cx = 0.0f;
    float cy = 0.0f;
    do_squad_getCenter(&object, cx, cy);
    const float dx = objectMapX(*ref) - cx;
    const float dy = objectMapY(*ref) - cy;
    const float distance = std::sqrt(dx * dx + dy * dy);
    return distance >= float(low) && distance <= float(high);
}

// A destination with an approach distance (the command's word at offset 40): the point that
// distance short of it on the line from the squad's centre (the formation centre of a formation
// squad, the object's own point alone), so that every member takes the same point. Kept within
// the 16-bit range of destinations.
void approachDestination(_OBJECT& object, const _GROUPCMD& cmd, int32_t& x, int32_t& y)
{
    if (cmd.lFormationSlot == 0)
        return;
    const SquadPoint centre = do_squad_getCenter(&object, true);
    const MapPoint at = approachPointFrom(float(centre.x), float(centre.y), x, y, cmd.lFormationSlot);
    x = std::clamp<int32_t>(at.x, INT16_MIN, INT16_MAX);
    y = std::clamp<int32_t>(at.y, INT16_MIN, INT16_MAX);
}

int16_t normalisedHeading(int32_t degrees)
{
    // The remainder keeps the sign of its operand in C++, hence the added turn: -90 stays -90,
    // becomes 270 and remains 270, while 725 gives 5.
    return int16_t(((degrees % 360) + 360) % 360);
}

uint32_t nibbleFlags(uint16_t p2)
{
    // Bits 4 to 7 of parameter 2 move up to the top of the flag word, so 0x30 becomes 0x30000000.
    // Values above 0x40 add no flag.
    switch (p2 & 0xF0) {
    case 0x10: return 0x10000000u;
    case 0x20: return 0x20000000u;
    case 0x30: return 0x30000000u;
    case 0x40: return 0x40000000u;
    default: return 0;
    }
}

}  // namespace

// The flag bits only add up, but goal and second are overwritten by later cases, so the order of
// the tests decides which object wins.
uint32_t movementCmdFlags(const _OBJECT& object, const _GROUPCMD& cmd, const _OBJECT*& goal, const _OBJECT*& second)
{
    goal = nullptr;
    second = nullptr;
    const _OBJECT* ref = liveRefOf(cmd.ref);
    const uint16_t p2 = uint16_t(cmd.sParams[1]);
    uint32_t flags = cmd.sCode == GROUPCMD_GO_LAND ? kMoveLand : 0;
    if (const _OBJECT* avoided = liveRefOf(object.guardRef)) {
        flags |= kMoveAvoid;
        second = avoided;
    }
    if (ref && ref->sGroup == kTypeDoorway) {
        flags |= kMoveDoorway;
        goal = ref;
    }
    if (p2 & kParam2NoObjects)
        flags |= kMoveAvoid;
    if (ref && (ref->sGroup == kTypeGoalA || ref->sGroup == kTypeGoalB))
        goal = ref;
    if (cmd.sCode == GROUPCMD_GO_TORESOURCE) {
        goal = ref;
        // This replaces the guarded object set above even when the extractor reference yields
        // null; the kMoveAvoid bit set along with that object stays.
        second = liveRefOf(object.extractorRefs[2]);
        flags |= kMoveDoorway;
    }
    if (cmd.sCode == GROUPCMD_GO_TOEXTRACTORSTATION) {
        goal = ref;
        flags |= kMoveAvoid;
    }
    flags |= nibbleFlags(p2);
    if (p2 & kParam2EdgeBits)
        flags |= kMoveEdgeFlags;
    return flags;
}

void startMovementCmd(_OBJECT& object, const _GROUPCMD& cmd)
{
    // Braking comes before the early returns, so GO_IMMEDIATE brakes the object even when the
    // distance band then keeps it from getting a new move target.
    if (cmd.sCode == GROUPCMD_GO_IMMEDIATE)
        do_obj_stopMoving(object, kImmediateBrakeMs, 0);
    if (refWithinBand(object, cmd))
        return;
    // An attacker whose target is already in its gun's range stays where it is.
    if (cmd.sCode == GROUPCMD_GO_ATTACKPOS && isTargetInAttackReach(object))
        return;
    // Only the low 16 bits count and they are signed, so a stored 65535 is read as -1.
    int32_t destX = int16_t(cmd.lDestX);
    int32_t destY = int16_t(cmd.lDestY);
    approachDestination(object, cmd, destX, destY);
    int32_t x = destX;
    int32_t y = destY;
    const _OBJEXT* ext = objExtOf(&object);
    // A member of a squad with a formation goes to its own place in it. A member without one takes
    // the plain destination. Both keep the start time they already have, while an object without a
    // squad gets the current time and so starts without a ticket delay.
    if (squadListOf(&object) && ext && ext->sFormationKind != 0) {
        do_squad_getFormationPos(&object, destX, destY, x, y);
    } else if (!squadListOf(&object)) {
        object.sGroupWord = 0;
        object.lRouteStartTime = getGameTime();
    }
    // Parameter 4 is also the upper limit in refWithinBand, so a change to its meaning affects
    // both uses.
    object.sHeading = normalisedHeading(cmd.sParams[3]);
    // The extension keeps the common destination before the formation offset, and the angle as
    // given in the command, not the normalised heading.
    if (cmd.lFlags & kCmdStoreInExtension) {
        if (_OBJEXT* own = getObjExt(&object)) {
            objExtSetLastPos(own, destX, destY);
            objExtSetAngle(own, cmd.sParams[3]);
        }
    }
    const _OBJECT* goal = nullptr;
    const _OBJECT* second = nullptr;
    const uint32_t flags = movementCmdFlags(object, cmd, goal, second);
    // The time left until the member's ticket: a start time set 1000 ms ahead and read 400 ms
    // later gives 600. It is negative once the ticket time has passed.
    const int32_t delay = object.lRouteStartTime - getGameTime();
    // The delay stands between x and y in this call. The state changes only if the move target is
    // accepted.
    if (do_obj_setMoveTarget(object, x, delay, y, flags, goal, second))
        object.sState = kStateMoving;
}

bool isTargetInAttackReach(const _OBJECT& object)
{
    const _OBJECT* target = getTargetObject(&object);
    if (!target || !isInWeaponRange(target, &object))
        return false;
    const float dx = objectMapX(*target) - objectMapX(object);
    const float dy = objectMapY(*target) - objectMapY(object);
    // A weapon range of 1000 gives a reach of 900, and a target at exactly 900 still counts.
    // Comparing squares saves the root.
    const float reach = float(weaponMaxRange(object)) * kAttackReachShare;
    return dx * dx + dy * dy <= reach * reach;
}

void chooseTargetFromList(_OBJECTPTRS* list, _OBJECT* object)
{
    if (!object)
        return;
    const int32_t x = int32_t(objectMapX(*object));
    const int32_t y = int32_t(objectMapY(*object));
    if (!squadListOf(object)) {
        sortObjectPtrsByDistance(list, x, y);
        setTargetObject(object, getFirstObjectPtr(list));
        return;
    }
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    const auto standing = [](const _OBJECT* o) { return !o->bDestroyed; };
    const std::vector<_OBJECT*> entries = objectPtrsMembers(list);
    // An empty list also ends here, which leaves the present target in place and guarantees that
    // the nearest entry read below exists.
    if (std::none_of(entries.begin(), entries.end(), standing) || std::none_of(members.begin(), members.end(), standing))
        return;
    for (_OBJECT* entry : entries) {
        // The sort value serves as scratch space for the number of squad members aiming at the
        // entry; whatever it held before is lost.
        entry->lSortValue = int32_t(std::count_if(members.begin(), members.end(),
                                                  [&](const _OBJECT* m) { return getTargetObject(m) == entry; }));
    }
    sortObjectPtrsByDistance(list, x, y);
    const std::vector<_OBJECT*> nearest = objectPtrsMembers(list);
    _OBJECT* chosen = nearest.front();
    // With counts 0, 3 and 1 from near to far, the third entry is chosen because a count of one is
    // looked for first. If every entry has three or more, the nearest one stays chosen.
    for (int32_t wanted : {1, 2, 0}) {
        const auto found = std::find_if(nearest.begin(), nearest.end(),
                                        [&](const _OBJECT* o) { return o->lSortValue == wanted; });
        if (found != nearest.end()) {
            chosen = *found;
            break;
        }
    }
    setTargetObject(object, chosen);
}

void setRouteTickets(_OBJECT* object, int32_t mode, int32_t destX, int32_t destY)
{
    if (!object || mode < 0 || mode > 2)
        return;
    std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    const int32_t now = getGameTime();
    if (mode != 0) {
        // The stable sort keeps members at equal distance in their squad order, so their tickets
        // don't depend on the sorting algorithm.
        std::stable_sort(members.begin(), members.end(), [&](const _OBJECT* a, const _OBJECT* b) {
            return distanceSqToPoint(a, destX, destY) < distanceSqToPoint(b, destX, destY);
        });
    }
    for (size_t i = 0; i < members.size(); ++i) {
        _OBJECT* member = members[i];
        // Mode 0 staggers by the member index word (offset 1820), the others by the place in order.
        const int32_t place = mode == 0 ? member->sFormationY : int32_t(i);
        // The third member in order gets now + 10 in mode 1 and now + 2000 in mode 2; in mode 0 a
        // member with index 3 gets now + 1500. startMovementCmd later turns this time into the
        // delay of the move.
        member->lRouteStartTime = now + kTicketStepMs[mode] * place;
        // The other modes clear the bit, so a mark left by an earlier mode 2 doesn't outlast the
        // new tickets.
        if (mode == 2)
            member->lObjAttribs4 |= kAttr4SlowTickets;
        else
            member->lObjAttribs4 &= ~kAttr4SlowTickets;
        member->sRouteMode = int16_t(mode);
    }
}

}  // namespace zq
