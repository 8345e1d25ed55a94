// The cult's units and buildings besides its economy: the cultist whose squad converts enemy
// squads, the golgotha that paralyses, the doom wagon, cyborg and mutant, the siege machine and
// wall mine with their timed self-destruction, the air mine and the homing shots, the spawn pit
// and its spawn, the reserve that converts resources, and the buildings whose handlers do nothing.
#include "behaviour/handlers/handlers.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/handlerpatterns.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/orders/orderpredicates.h"
#include "behaviour/weapons/preferredtargets.h"
#include "commands/orders/groupcmdutils.h"
#include "map/level/currentlevel.h"
#include "objects/drawing/objectgfx.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/motion/moverequest.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kEventEntered = 299;
constexpr int32_t kEventStartsMoving = 300;
constexpr int32_t kEventFiredShot = 303;
constexpr int32_t kEventSwitchBegins = 304;
constexpr int32_t kEventBuilt = 307;
constexpr int32_t kEventSwitched = 308;
// The event numbers do not follow the timer indexes: 329 belongs to timer 2 and 330 to timer 1,
// while timer 3 sits apart at 397. The index passed to do_timer_start decides which of these
// events comes back.
constexpr int32_t kEventTimer0 = 328;
constexpr int32_t kEventTimer2 = 329;
constexpr int32_t kEventTimer1 = 330;
constexpr int32_t kEventSquadStopped = 354;
constexpr int32_t kEventOnPart = 356;
constexpr int32_t kEventOffPart = 357;
constexpr int32_t kEventActivePart = 358;
constexpr int32_t kEventStartsFiring = 381;
constexpr int32_t kEventStopsFiring = 382;
constexpr int32_t kEventSecondaryPart = 396;
constexpr int32_t kEventTimer3 = 397;
constexpr int32_t kEventJoinedGroup = 538;

constexpr int32_t kRequestCommand = 4;
constexpr int32_t kRequestCanAct = 20;
constexpr int32_t kRequestAct = 21;
constexpr int32_t kRequestEffectValue = 40;
constexpr int32_t kRequestShieldTest = 60;

constexpr int16_t kTypeCultist = 707;
constexpr int16_t kTypeCuTransporter = 715;
constexpr int16_t kTypeSpawn = 854;
constexpr int16_t kItemReserve = 1004;
constexpr int16_t kItemEnabled = 2;

constexpr int16_t kColAnchor = 9;
constexpr int16_t kColRange = 129;
constexpr int16_t kColDme = 341;
constexpr int16_t kColDme2 = 342;
constexpr int16_t kColReserveGreen = 407;
constexpr int16_t kColReserveRed = 408;
constexpr int16_t kColReserveBlue = 409;

constexpr uint32_t kAttr2Vulnerable = 1u << 19;
constexpr uint32_t kAttr3ModeNotZero = 1u << 6;
constexpr uint32_t kAttr3Shield = 1u << 17;
constexpr uint32_t kAttr3Bit19 = 1u << 19;
constexpr uint32_t kAttr3NotBuilt = 1u << 22;
constexpr uint32_t kAttr4Supplied = 1u << 24;
constexpr uint32_t kAttr4Converting = 1u << 30;
constexpr uint32_t kExtFlagSupplied = 1u << 3;

constexpr int32_t kConvertMs = 2000;
constexpr int32_t kConvertJitterMs = 500;
constexpr int32_t kGolgothaMs = 2000;
constexpr int32_t kMutantMs = 1000;
constexpr int32_t kCountdownMs = 2000;
constexpr int32_t kCountdownDelayMs = 2000;
// Both countdowns end when the counter reaches 1, so 11 means ten steps of kCountdownMs (20
// seconds) and 4 means three steps (6 seconds), plus the random delay before the first step.
constexpr int16_t kSiegeCountdown = 11;
constexpr int16_t kWallMineCountdown = 4;
constexpr float kSiegeSideHalf = 25.0f;
constexpr float kSiegeFrontHalf = 70.0f;
constexpr int32_t kHomingStartMs = 1000;
constexpr uint32_t kSettleMoveFlags = 128;
constexpr int32_t kSpawnCheckMs = 2000;
constexpr int32_t kSpawnFuseMs = 10000;
constexpr int32_t kSpawnYOffset = 5;
constexpr int32_t kSpawnBackOff = 128;
// The arc is given in degrees relative to the pit's facing: 290 is 70 degrees to one side and 290
// + 140 = 430, that is 70, to the other. spawnRoam writes the 430 out as a literal, so it has to
// change together with these two.
constexpr int32_t kSpawnArcStart = 290;
constexpr int32_t kSpawnArc = 140;

// Values of sActivity that evtCuAirmine steps through in a ring: ready, arming, armed, fired and
// back to ready.
constexpr int16_t kAirMineReady = 4;
constexpr int16_t kAirMineArming = 1030;
constexpr int16_t kAirMineArmed = 1031;
constexpr int16_t kAirMineFired = 1032;

constexpr int32_t kActionGreen = 1001;
constexpr int32_t kActionRed = 1002;
constexpr int32_t kActionYellow = 1003;
constexpr int32_t kConvertAmount = 1000;
// The refining's resource codes (0 blue, 1 red, 2 green).
constexpr int32_t kRefineBlue = 0;
constexpr int32_t kRefineRed = 1;
constexpr int32_t kRefineGreen = 2;

constexpr int32_t kAttributeCell = 16;

// Counters are numbered from 1 here, so counter 9 is sSpecialCounters[8]; passing 0 would index
// before the array.
int16_t& counter(_OBJECT* object, int32_t n)
{
    return object->sSpecialCounters[n - 1];
}

// Steps 5 and 6 count as settled here although the step bits are still set, so for them this
// function and switching() both return true. Pick the one that matches how strict the caller has
// to be.
bool switchSettled(const _OBJECT& object)
{
    const uint32_t phase = (object.lObjAttribs3 & kAttr3SwitchStepBits) >> 2;
    return phase == 0 || phase == 5 || phase == 6;
}

bool switching(const _OBJECT& object)
{
    return (object.lObjAttribs3 & kAttr3SwitchStepBits) != 0;
}

// Request 40 of the cult's infantry for parameters 0 and 1: when the parameter is its operating
// mode, its supplied state (extension flag 3 in bit 0, lObjAttribs4 bit 24 as is).
RequestAnswer suppliedState(_OBJECT* object, int32_t value)
{
    // The answer is a bit pattern, not a yes or no: with both sources set it is 0x01000001, with
    // only the attribute 0x01000000. Callers that test for exactly 1 would miss the attribute.
    if (value != object->sOperatingMode)
        return RequestAnswer::integer(0);
    const _OBJEXT* ext = objExtOf(object);
    const uint32_t flag = ext && (ext->lFlags & kExtFlagSupplied) ? 1u : 0u;
    return RequestAnswer::integer(int32_t(flag | (object->lObjAttribs4 & kAttr4Supplied)));
}

// Orders a move to the object's own position, with the map coordinates cut to whole numbers.
void settle(_OBJECT* object)
{
    do_obj_setMoveTarget(*object, int32_t(objectMapX(*object)), kRouteNow, int32_t(objectMapY(*object)),
                         kSettleMoveFlags, nullptr, nullptr);
}

// ---- cultist -------------------------------------------------------------------------------

bool mayConvert(const _OBJECT& cultist)
{
    // The conditions can change between two timer ticks, so they are checked when firing starts
    // and again in every conversionStep.
    return do_squad_isLeaderFree(&cultist) && cultist.sOperatingMode == 1 && switchSettled(cultist);
}

// Carries out the bit mask that do_obj_addConversion returned; several bits can be set at once.
// For example 0x21 sets the first DME on the target's squad and then moves the squad to the
// cultist's party. The member list is taken once at the start, and the party change comes last, so
// the earlier steps work on the squad as it was before it changed sides.
void applyConversion(_OBJECT* cultist, _OBJECT* target, int32_t result)
{
    const std::vector<_OBJECT*> members = squadMembersOrSelf(target);
    // The locked bit doubles as the marker that the message has gone out: it is sent on the first
    // step only, and later steps skip the block while the bit stays set.
    if (!(target->lObjAttribs2 & kAttr2Locked)) {
        writeHostObjectMessage(*target, NetMsg<NETMSG_SETOBJECTLONG>{uint8_t(kLongLocked), 1});
        for (_OBJECT* member : members)
            member->lObjAttribs2 |= kAttr2Locked;
        target->lObjAttribs2 |= kAttr2Locked;
    }
    // Both values come from the cultist type's row, not from the row of the object passed in. A 0
    // in the column means there is no such effect, even if the result asks for it.
    const auto dme = int16_t(typeLong(kTypeCultist, kColDme));
    const auto dme2 = int16_t(typeLong(kTypeCultist, kColDme2));
    if ((result & 1) && dme != 0) {
        for (_OBJECT* member : members)
            do_dme_set(member, dme, kTypeCultist, false, true);
    }
    if ((result & 2) && dme2 != 0) {
        for (_OBJECT* member : members)
            do_dme_set(member, dme2, kTypeCultist, false, true);
    }
    if (result & 4)
        do_obj_setLocked(target, true);
    if (result & 0x40) {
        for (_OBJECT* member : members) {
            // The attribute is changed before the message is built, because attribs4Wire reads the
            // member; the other way round the clients would be sent the old state.
            member->lObjAttribs4 |= kAttr4Captured;
            stopFiring(member);
            writeHostObjectMessage(*member, NetMsg<NETMSG_SETATTRS4>{attribs4Wire(*member)});
        }
    }
    if (result & 0x80) {
        for (_OBJECT* member : members) {
            member->lObjAttribs4 |= kAttr4Converting;
            writeHostObjectMessage(*member, NetMsg<NETMSG_SETATTRS4>{attribs4Wire(*member)});
        }
    }
    // These two events go to the cultist, not to the target whose squad the other bits change.
    if (result & 8)
        do_event_fire(cultist, kEventInactivePart, false);
    if (result & 0x10)
        do_event_fire(cultist, kEventActivePart, false);
    if (result & 0x20) {
        for (_OBJECT* member : members)
            do_obj_setParty(member, cultist->sParty, true);
    }
}

// One tick of the leader's repeating timer 0. Losing the right to convert stops the timer, so
// firing has to start again, whereas a missing target only raises the inactive event and leaves
// the timer running, so the conversion goes on by itself once a target is linked.
void conversionStep(_OBJECT* cultist)
{
    if (!mayConvert(*cultist)) {
        do_timer_stop(cultist, 0, false);
        do_event_fire(cultist, kEventInactivePart, false);
        return;
    }
    _OBJECT* target = getLinkedObject(cultist);
    if (!target) {
        do_event_fire(cultist, kEventInactivePart, false);
        return;
    }
    // The ratio is read before this tick's conversion is added, so the event depends on what
    // earlier ticks left behind.
    if (do_obj_getExtRatioB(target) < 1.0f)
        do_event_fire(cultist, kEventSecondaryPart, false);
    // The argument is evaluated first: the conversion is already booked on the target when
    // applyConversion starts to act on its result.
    applyConversion(cultist, target, do_obj_addConversion(target, cultist));
}

// Takes back what the conversion left on the target's squad and stops the cultist's fire. Outside
// mode 1, or in the middle of a switch, it does nothing at all, not even the stop. Unlike
// mayConvert it does not ask whether the leader is free.
void abandonConversion(_OBJECT* cultist)
{
    if (!switchSettled(*cultist) || cultist->sOperatingMode != 1)
        return;
    if (_OBJECT* target = getLinkedObject(cultist)) {
        for (_OBJECT* member : squadMembersOrSelf(target)) {
            if (gpeHasKey(member, kGpeKeyConversion)) {
                // The removal hook runs while the entry is still in the table; gpeRemove then
                // takes it out. The DME is reset for members without an entry too.
                gpeOnRemove(member, kGpeKeyConversion);
                gpeRemove(member, kGpeKeyConversion);
            }
            do_dme_reset(member, true);
        }
    }
    stopFiring(cultist);
}

// ---- timed self-destruction -----------------------------------------------------------------

void startCountdown(_OBJECT* object, int16_t from)
{
    // A counter other than 0 means the countdown is already running, so a repeated request neither
    // restarts nor delays it. The one-shot timer 1 waits 0 to 1999 ms, which spreads the
    // explosions of a squad that was triggered together.
    if (counter(object, 9) != 0)
        return;
    counter(object, 9) = from;
    do_timer_start(object, int32_t(zq::rand() % kCountdownDelayMs), false, 1, false);
}

// Shared by the siege machine and the wall mine: the countdown's steps and the explosion.
bool countdownEvent(_OBJECT* object, int32_t event, bool alwaysExplodes)
{
    // Timer 1 ends the random delay and starts the repeating timer 0, whose ticks count down. The
    // return value tells the caller whether the event was used up here, so that it can skip its
    // own switch.
    switch (event) {
    case kEventTimer1:
        do_timer_start(object, kCountdownMs, true, 0, false);
        return true;
    case kEventTimer0:
        counter(object, 9) = int16_t(counter(object, 9) - 1);
        // The wall mine's 4 goes 3, 2, 1 and the third tick sets off the self-destruction. Testing
        // for <= 1 rather than 0 also keeps the counter from returning to 0, the value
        // startCountdown takes for not running.
        if (counter(object, 9) <= 1)
            selfDestruct(object);
        return true;
    case kEventKilled:
        // A siege machine killed before its countdown was started dies without this explosion; one
        // killed during the countdown still explodes. The wall mine passes true and explodes
        // whenever it is killed.
        if (alwaysExplodes || counter(object, 9) != 0)
            explodeOnDeath(object);
        return true;
    default:
        return false;
    }
}

// ---- air mine and homing shots --------------------------------------------------------------

void setWeaponData(_OBJECT* shot)
{
    writeHostObjectMessage(*shot, NetMsg<NETMSG_SETWEAPONDATA>{int16_t(objectMapX(*shot)), int16_t(objectMapY(*shot)),
                                                                uint8_t(shot->sDriveDirection & 31)});
}

// Turns the flight to one of the 32 directions and keeps its speed: a flight of (3, 4) has speed
// 5, and the new vector is scaled to length 5 again. A shot with speed 0 only gets the new
// directions, since there is nothing to scale.
void headTowards(_OBJECT* shot, int32_t dir)
{
    shot->sDriveDirection = int16_t(dir & 31);
    shot->sAimDirection = int16_t(dir & 31);
    const float speed = std::hypot(shot->fFlight[0], shot->fFlight[1]);
    const float dx = dirX32[dir & 31];
    // The y part is doubled before normalising, matching the doubled y that the homing step uses
    // when it works out the wanted direction.
    const float dy = dirY32[dir & 31] * 2.0f;
    const float length = std::hypot(dx, dy);
    if (length > 0.0f && speed > 0.0f) {
        shot->fFlight[0] = dx / length * speed;
        shot->fFlight[1] = dy / length * speed;
    }
}

// A homing shot's flight in two phases: it first flies straight until the one-shot timer 2 runs
// out, then the repeating timer 3 corrects its course towards the target. The events are reported
// as handled in all cases.
bool homingShotEvent(_OBJECT* shot, int32_t event, bool scout)
{
    if (!shot)
        return true;
    switch (event) {
    case kEventEntered: {
        // Fire points 0 to 3 give directions 4, 12, 20 and 28, so four shots fan out a quarter
        // turn apart before they start homing; further fire points repeat the pattern.
        const int32_t dir = 8 * (shot->sFirePointIndex % 4) + 4;
        headTowards(shot, dir);
        do_timer_start(shot, kHomingStartMs, false, 2, false);
        setWeaponData(shot);
        if (scout)
            counter(shot, 1) = 0;
        break;
    }
    case kEventTimer2:
        do_timer_start(shot, typeLong(shot->sGroup, kColHandlerParams, 0), true, 3, false);
        if (scout)
            counter(shot, 1) = 1;
        break;
    case kEventTimer3: {
        _OBJECT* target = getTargetObject(shot);
        // Without a target the shot keeps its present heading and the timer runs on.
        if (!target)
            break;
        // The air mine's shot steers to the target's aiming point (its first gfx point, y doubled),
        // the scout's to the target's position.
        const GfxAimPoint aim =
            scout ? GfxAimPoint{objectMapX(*target), 2.0f * objectMapY(*target), 0.0f} : gfxAimPoint(0, *target);
        // aim.y2 already carries the doubled y, so the shot's own y must be doubled as well. The
        // scout's aim point is built with 2 * y above for the same reason, which lets both kinds
        // share this line.
        const int32_t wanted =
            CDirection32::vectorToDir32(aim.x - objectMapX(*shot), aim.y2 - 2.0f * objectMapY(*shot)) & 31;
        // The course message is sent only when the heading really changes, not on every tick.
        if (wanted != (shot->sDriveDirection & 31)) {
            headTowards(shot, CDirection32::turnTowards(1, shot->sDriveDirection, wanted, false));
            setWeaponData(shot);
        } else if (scout && counter(shot, 1) < 2) {
            counter(shot, 2) = 2;
            do_timer_start(shot, typeLong(shot->sGroup, kColHandlerParams, 1), true, 3, false);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// ---- spawn ---------------------------------------------------------------------------------

bool hasCellAt(const _OBJECT& object)
{
    // Tells whether the object stands on the attribute grid, in cells of 16 map units: x = 160
    // lies in column 10. Without a grid the answer is false, which keeps breed from creating
    // anything.
    const CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid)
        return false;
    const auto x = int32_t(objectMapX(object)) / kAttributeCell;
    const auto y = int32_t(objectMapY(object)) / kAttributeCell;
    // The signs are tested on the float positions because the conversion above rounds towards 0: x
    // = -5 would become column 0 and pass as inside.
    return objectMapX(object) >= 0.0f && objectMapY(object) >= 0.0f && x < grid->getWidth() && y < grid->getHeight();
}

int32_t leashOf(const _OBJECT& pit)
{
    // The leash is the range of the pit's weapon type. The pit's weapon is switched off in
    // evtCuSpawnfreak, but its range column still sets how far the spawn may go.
    return typeLong(pit.sWeaponType, kColRange, 1);
}

float distance(const _OBJECT& a, const _OBJECT& b)
{
    // Measured in plain map units, without the doubled y that the homing shots use.
    return std::hypot(objectMapX(a) - objectMapX(b), objectMapY(a) - objectMapY(b));
}

// Keeps a spawn inside a ring sector in front of its pit, between radius r1 and r2 and up to 70
// degrees to either side of the facing. A spawn outside gets a random point inside it as its
// destination; one that is already inside mostly stays where it is.
void spawnRoam(_OBJECT* spawn, _OBJECT* pit)
{
    const auto facing = int32_t(CDirection32::dirToAngle(pit->sDriveDirection));
    const int32_t r1 = typeLong(pit->sGroup, kColHandlerParams, 3);
    const int32_t r2 = typeLong(pit->sGroup, kColHandlerParams, 4);
    const float dx = objectMapX(*spawn) - objectMapX(*pit);
    const float dy = objectMapY(*spawn) - objectMapY(*pit);
    const float w = std::hypot(dx, dy);
    // With a facing of 90 the sector runs from 20 to 160. With a facing of 0 it runs from 290 to
    // 70 and crosses 0, so the bearing must be tested with isAngleBetween and not with two plain
    // comparisons.
    const int32_t start = (facing + kSpawnArcStart) % 360;
    const auto bearing = int32_t(CDirection32::vectorToAngle(dx, dy));
    const bool outside = w < float(r1) || w > float(r2) || !isAngleBetween(start, (facing + 430) % 360, bearing);
    if (outside) {
        // Adds 0 to 139 degrees to the start of the arc, so the point lies within the same sector
        // that the test above checks.
        const int32_t angle = (start + int32_t(zq::rand() % kSpawnArc)) % 360;
        // Equal radii make a ring of that radius.
        const int32_t radius = r2 > r1 ? r1 + int32_t(zq::rand() % uint32_t(r2 - r1)) : r1;
        const auto x = int32_t(objectMapX(*pit) + CDirection32::dirX(float(angle)) * float(radius));
        const auto y = int32_t(objectMapY(*pit) + CDirection32::dirY(float(angle)) * float(radius));
        // The destination replaces standing still only for spawn outside the sector; the branch
        // below moves nothing and merely turns one in five of the checks.
        CGroupCmdUtils::addNewDestination(spawn, 0, x, y, 0, 0);
    } else if (zq::rand() % 5 == 0) {
        // The mask wraps directions below 0: a pit direction of 1 with a random 0 gives -3, which
        // becomes 29.
        do_obj_setDriveDirectionWanted(spawn, (pit->sDriveDirectionWanted + int32_t(zq::rand() % 5) - 4) & 31, true);
    }
}

// The periodic check of a spawn whose pit is alive. It takes over the pit's preferred target and
// type, goes back if it has strayed from the pit while it has a target, looks for a new enemy when
// something changed or it has nothing to do, and otherwise roams.
void spawnGuard(_OBJECT* spawn, _OBJECT* pit)
{
    bool search = false;
    const _OBJEXT* pitExt = objExtOf(pit);
    const _OBJECT* preferred = pitExt ? objExtGetPreferredTarget(pitExt) : nullptr;
    const int16_t preferredGroup = pitExt ? pitExt->sPreferredTargetType : int16_t(0);
    const _OBJEXT* ownExt = objExtOf(spawn);
    // The setter is called only on a difference, because each difference also forces a new search;
    // without the test every check would search again. A missing extension record counts as no
    // preference.
    if ((ownExt ? objExtGetPreferredTarget(ownExt) : nullptr) != preferred) {
        do_obj_setPreferredTarget(preferred, spawn, false);
        search = true;
    }
    if ((ownExt ? ownExt->sPreferredTargetType : int16_t(0)) != preferredGroup) {
        do_obj_setPreferredTargetGroup(preferredGroup, spawn, false);
        search = true;
    }
    _OBJECT* current = getLinkedObject(spawn);
    bool idle = false;
    // An idle spawn without a target searches on each check, and idle is remembered so that it
    // roams if the search finds nothing.
    if (do_obj_isIdle(spawn) && do_obj_isPlayerOrderable(spawn) && !current) {
        search = true;
        idle = true;
    }
    const int32_t leash = leashOf(*pit);
    // The leash applies only while the spawn has a target. Returning here skips the search, so it
    // is not sent off to another enemy in the same check.
    if (current && distance(*spawn, *pit) > float(leash)) {
        spawnRoam(spawn, pit);
        return;
    }
    if (search) {
        _OBJECT* best = nullptr;
        int64_t bestScore = INT64_MIN;
        {
            CHandlerSearch list;
            // Enemies are collected around the pit, not around the spawn, so whatever is chosen
            // lies within the leash; the score below then prefers those nearer to the spawn.
            list.collectHostileAround(*pit, leash, spawn->sParty, true);
            // The preferences are read again because the calls above may just have changed them.
            const _OBJEXT* ext = objExtOf(spawn);
            const _OBJECT* ownPreferred = ext ? objExtGetPreferredTarget(ext) : nullptr;
            const int16_t ownGroup = ext ? ext->sPreferredTargetType : int16_t(0);
            forEachObjectPtr(list.list(), [&](_OBJECT* o) {
                if (do_obj_isAirborne(o))
                    return 1;
                // The score starts at 268435456 less the distance. An enemy 300 away scores
                // 268435156; as the preferred object it gets 335544020, and if it is of the
                // preferred type 805306068. A type match therefore beats a preferred object of
                // another type, and either beats a shorter distance.
                int64_t score = (int64_t(1) << 28) - int64_t(distance(*o, *spawn));
                if (o == ownPreferred)
                    score += int64_t(1) << 26;
                if (ownGroup != 0 && o->sGroup == ownGroup)
                    score += int64_t(1) << 29;
                // The score is also left in the found object's lSortValue, so any earlier value
                // there is overwritten.
                o->lSortValue = int32_t(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
                // The strict comparison keeps the first of several equally good enemies.
                if (score > bestScore) {
                    bestScore = score;
                    best = o;
                }
                return 1;
            });
        }
        // If the best enemy is the present target, no new order is given and the attack is not
        // interrupted.
        if (best && best != current) {
            const float dx = objectMapX(*best) - objectMapX(*spawn);
            const float dy = objectMapY(*best) - objectMapY(*spawn);
            const float length = std::hypot(dx, dy);
            float x = objectMapX(*best);
            float y = objectMapY(*best);
            if (length > 0.0f) {
                // The destination stops 128 units short of the enemy: one 300 away is approached
                // by 172. If it is nearer than 128 the point falls behind the spawn, which then
                // backs off. A length of 0 is left out because it would divide by zero.
                x -= dx / length * float(kSpawnBackOff);
                y -= dy / length * float(kSpawnBackOff);
            }
            // Scatters the point by -25 to 24 in x and -12 to 12 in y, so that several spawn do
            // not head for one spot. The cast to signed comes before the subtraction, as an
            // unsigned value would wrap below 0.
            x += float(int32_t(zq::rand() % 50) - 25);
            y += float(int32_t(zq::rand() % 25) - 12);
            CGroupCmdUtils::addNewDestination(spawn, 0, int32_t(x), int32_t(y), 0, 0);
            // Clears the mark, otherwise spawnRoam below could replace the order just given.
            idle = false;
        }
    }
    if (idle)
        spawnRoam(spawn, pit);
}

// Refills the pit's collection of spawn, called on each tick of its timer 0. A pit that is busy,
// cannot be given orders or stands off the grid skips the tick and tries again on the next one.
void breed(_OBJECT* pit)
{
    if (!do_obj_isIdle(pit) || !do_obj_isPlayerOrderable(pit) || !hasCellAt(*pit))
        return;
    // The collapse has to come before the count, since the number of missing spawn is worked out
    // from the collection on the next line.
    do_col_collapse(pit, 0, false);
    int32_t n = typeLong(pit->sGroup, kColHandlerParams, 0) - do_obj_getColCount(pit, 0);
    if (n < 1)
        return;
    // Limits one tick to a batch: with a maximum of 6, 4 present and a batch of 1, two are missing
    // but one is created now and the other on a later tick.
    n = std::min(n, typeLong(pit->sGroup, kColHandlerParams, 2));
    // The spawn type's anchor is taken off, and 5 more in y, before creation. The whole batch is
    // created at this one point and spreads out through spawnGuard and spawnRoam.
    const float x = objectMapX(*pit) - float(typeLong(kTypeSpawn, kColAnchor, 0));
    const float y = objectMapY(*pit) - float(typeLong(kTypeSpawn, kColAnchor, 1)) - float(kSpawnYOffset);
    CObjectWorld& world = objectWorld();
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        // The world's announce flag is raised to 1 just for this creation and put back straight
        // after it, before the failure test, so that leaving the loop early cannot leave it
        // changed.
        const int32_t announce = std::exchange(world.announce, 1);
        _OBJECT* spawn = createMainObject(world, pit->sParty, kTypeSpawn, int16_t(x), int16_t(y));
        world.announce = announce;
        if (!spawn)
            break;
        do_obj_setAllDirections(spawn, pit->sDriveDirection, true);
        // The two links serve opposite directions: through the parent the spawn finds its pit in
        // evtCuSpawn, and through the collection the pit finds its spawn when it is killed.
        do_obj_setParent(spawn, pit);
        do_col_add(pit, 0, spawn, false);
        any = true;
    }
    // One event for the whole batch, and none if the first creation already failed.
    if (any)
        do_event_fire(pit, kEventOnPart, false);
}

// ---- reserve -------------------------------------------------------------------------------

int32_t reserveAvailable(_OBJECT* reserve)
{
    // Has three answers: -1 when the item is not enabled for the party, 0 when it is but the
    // building cannot be selected, and 1 when it can be used.
    if (getItemEnableState(kItemReserve, reserve->sParty) != kItemEnabled)
        return -1;
    return do_obj_isSelectable(reserve) ? 1 : 0;
}

}  // namespace

bool evtCuCabal(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuForge(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuFreaklab(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuModule(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuSlavemaster(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuSlavepen(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuTome(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuIncinerator(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuConvertor(_OBJECT*, int32_t)
{
    return true;
}

// The scout itself reacts to nothing here; the homing of its second weapon's shots is in
// evtCuScoutW2.
bool evtCuScout(_OBJECT*, int32_t)
{
    return true;
}

// The reserve's work is done in reqCuReserve, on request and not on events.
bool evtCuReserve(_OBJECT*, int32_t)
{
    return true;
}

bool evtCuReactor(_OBJECT* object, int32_t event)
{
    return evtHuPylon(object, event);
}

// Answers every request with the number 0, which differs from RequestAnswer::none() as used by the
// handlers that leave a request open.
RequestAnswer reqCuGolgotha(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuDoomwagon(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuMutant(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuModule(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuReactor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuScout(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuSlavemaster(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuSlavepen(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuIncinerator(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuAirmine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuConvertor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuSpawnfreak(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

RequestAnswer reqCuSpawn(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::integer(0);
}

// The squad leader alone runs the converting timer 0. The other members only get a one-shot timer
// 1, which raises their kEventOnPart a little later than the leader's start.
bool evtCuCultist(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitchBegins:
        setModeNotZeroBit(object);
        break;
    case kEventStartsFiring:
        if (mayConvert(*object)) {
            do_timer_start(object, kConvertMs, true, 0, false);
            for (_OBJECT* member : squadMembersOrSelf(object)) {
                if (member == object)
                    continue;
                // A delay of 0 to 499 ms for each member keeps the squad from starting in step,
                // and the aim varies by one direction to either side of the leader's; the mask
                // turns 0 - 1 into 31.
                do_timer_start(member, int32_t(zq::rand() % kConvertJitterMs), false, 1, false);
                do_obj_setAimDirectionWanted(
                    member, (object->sAimDirectionWanted + int32_t(zq::rand() % 3) - 1) & 31, true);
            }
        }
        break;
    case kEventTimer1:
        do_event_fire(object, kEventOnPart, false);
        break;
    case kEventStopsFiring:
        // Does not ask for mode 1 as the start does, so the conversion's events and timers are
        // also ended when the mode has changed in the meantime.
        if (do_squad_isLeaderFree(object)) {
            do_event_fire(object, kEventInactivePart, false);
            do_timer_stop(object, 0, false);
            for (_OBJECT* member : squadMembersOrSelf(object)) {
                if (member == object)
                    continue;
                do_event_fire(member, kEventOffPart, false);
                // A member whose delay has not run out yet would otherwise raise kEventOnPart
                // after it had been told to stop.
                do_timer_stop(member, 1, false);
            }
        }
        break;
    case kEventTimer0:
        conversionStep(object);
        break;
    case kEventSquadStopped:
    case kEventJoinedGroup:
        abandonConversion(object);
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqCuCultist(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object || request != kRequestEffectValue)
        return RequestAnswer::none();
    if (value == 0 || value == 1)
        return suppliedState(object, value);
    // The value grows with the squad: a list of one gives 1.6, a list of five 2.0.
    if (value == 10)
        return RequestAnswer::real(float(squadMembersOrSelf(object).size()) * 0.1f + 1.5f);
    return RequestAnswer::none();
}

RequestAnswer reqCuCultistW2(_OBJECT*, _OBJECT*, int32_t request, int32_t value)
{
    if (request == kRequestEffectValue && (value == 0 || value == 1))
        return RequestAnswer::integer(0);
    return RequestAnswer::none();
}

bool evtCuGolgotha(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventSwitchBegins:
        // Timer 0 is stopped as soon as a switch begins and started again only on arrival in mode
        // 1, so the effect does not tick during a switch or in other modes.
        do_timer_stop(object, 0, false);
        break;
    case kEventSwitched:
        if (object->sOperatingMode == 1)
            do_timer_start(object, kGolgothaMs, true, 0, false);
        break;
    case kEventTimer0: {
        // The radius comes from the object's own type, but the duration from its weapon type.
        const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 0);
        const int32_t time = typeLong(object->sWeaponType, kColWeaponValues, 0);
        // The victims are gathered first and changed only after the search has gone out of scope,
        // so the list is not walked while the objects on it are being altered.
        std::vector<_OBJECT*> victims;
        {
            CHandlerSearch search;
            search.collectHostileAround(*object, radius, object->sParty);
            forEachObjectPtr(search.list(), [&](_OBJECT* o) {
                if (getTypeClass(o->sGroup) == 3 && !do_obj_isAirborne(o) && do_type_isCol467SetB(o))
                    victims.push_back(o);
                return 1;
            });
        }
        bool fresh = false;
        for (_OBJECT* victim : victims) {
            // The bit must be read before the call that sets it. Victims that already have it are
            // given the time again, but only a newly caught one makes the event fire: with three
            // victims, two of them already caught, it fires once.
            fresh = fresh || !(victim->lObjAttribs4 & kAttr4Bit26);
            do_obj_setFlag92Bit26(victim, true, time);
        }
        if (fresh)
            do_event_fire(object, kEventOnPart, false);
        break;
    }
    default:
        break;
    }
    return true;
}

bool evtCuDoomwagon(_OBJECT* object, int32_t event)
{
    if (object && event == kEventSwitchBegins) {
        // Both bits are cleared first so that exactly one of them is set afterwards, chosen by the
        // operating mode at the start of the switch.
        object->lObjAttribs3 &= ~(kAttr3ModeNotZero | kAttr3Bit19);
        object->lObjAttribs3 |= object->sOperatingMode != 0 ? kAttr3ModeNotZero : kAttr3Bit19;
    }
    return true;
}

bool evtCuCyborg(_OBJECT* object, int32_t event)
{
    if (object && event == kEventSwitched && object->sOperatingMode == 0)
        settle(object);
    return true;
}

RequestAnswer reqCuCyborg(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestCommand) {
        // Both the cyborg and the transporter must be in mode 0 with no switch step left. This
        // uses switching(), so steps 5 and 6, which count as settled for the cultist, still refuse
        // the boarding.
        if (other && other->sGroup == kTypeCuTransporter && !switching(*other) && !switching(*object) &&
            other->sOperatingMode == 0 && object->sOperatingMode == 0)
            return RequestAnswer::command(&ITIF_EnterTransporter);
        return RequestAnswer::none();
    }
    if (request != kRequestEffectValue)
        return RequestAnswer::none();
    if (value == 0 || value == 1)
        return suppliedState(object, value);
    return RequestAnswer::integer(0);
}

// After a finished switch the mutant loses health on each tick of timer 3. The vulnerable bit is
// set just around its own damage and is cleared otherwise.
bool evtCuMutant(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    if (event == kEventSwitched) {
        do_timer_start(object, kMutantMs, true, 3, false);
        object->lObjAttribs2 &= ~kAttr2Vulnerable;
    } else if (event == kEventTimer3) {
        object->lObjAttribs2 |= kAttr2Vulnerable;
        // The amount is limited to what int16_t can hold: 40000 becomes 32767, and a negative
        // value becomes 0 instead of healing.
        do_obj_applyDamage(int16_t(std::clamp(typeLong(object->sGroup, kColHandlerParams, 0), 0, 32767)), nullptr,
                           object, 1.0f);
        do_obj_checkDestroyed(object);
        object->lObjAttribs2 &= ~kAttr2Vulnerable;
    }
    return true;
}

bool evtCuSiegemachine(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    // The countdown gets the event first; timer 0, timer 1 and the kill never reach the switch
    // below.
    if (countdownEvent(object, event, false))
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        // Both events can arrive for one machine, and the bit makes the second one do nothing. An
        // inactive machine gets the bit but is not put into the sectors.
        if (!(object->lObjAttribs3 & kAttr3Shield)) {
            object->lObjAttribs3 |= kAttr3Shield;
            if (!(object->lObjAttribs3 & kAttr3Inactive))
                sectorsInsertObject(objectWorld().ssectors, object);
        }
        break;
    case kEventSwitchBegins:
        // The aim is set at once and the wanted aim to match, so the machine faces its drive
        // direction as the switch starts and does not turn back to an older aim.
        object->sAimDirection = object->sDriveDirection;
        do_obj_setAimDirectionWanted(object, object->sDriveDirection, true);
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqCuSiegemachine(_OBJECT* object, _OBJECT* shot, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestCanAct:
        return RequestAnswer::integer(1);
    case kRequestAct:
        // The order to one machine starts the whole squad, each member with its own random delay;
        // members already counting keep their count.
        for (_OBJECT* member : squadMembersOrSelf(object))
            startCountdown(member, kSiegeCountdown);
        return RequestAnswer::integer(0);
    case kRequestShieldTest: {
        if (!shot || value == 1 || !isPartyHostile(object->sParty, shot->sParty))
            return RequestAnswer::integer(0);
        // Two lines are tested and one hit is enough. The first is turned back by 8 of the 32
        // directions, a quarter turn: drive direction 4 gives 28. It uses the half length 25, the
        // one along the drive direction 70.
        const bool stops = shieldLineStopsShot(object, shot, (object->sDriveDirection - 8) & 31, kSiegeSideHalf) ||
                           shieldLineStopsShot(object, shot, object->sDriveDirection & 31, kSiegeFrontHalf);
        return RequestAnswer::integer(stops ? 1 : 0);
    }
    default:
        return RequestAnswer::none();
    }
}

bool evtCuWallmine(_OBJECT* object, int32_t event)
{
    if (object)
        countdownEvent(object, event, true);
    return true;
}

RequestAnswer reqCuWallmine(_OBJECT* object, _OBJECT*, int32_t request, int32_t)
{
    if (!object)
        return RequestAnswer::none();
    if (request == kRequestCanAct)
        return RequestAnswer::integer(1);
    if (request != kRequestAct)
        return RequestAnswer::none();
    startCountdown(object, kWallMineCountdown);
    // Fires on each such request, even when the countdown is already running and startCountdown
    // changes nothing.
    do_event_fire(object, kEventOnPart, false);
    return RequestAnswer::integer(0);
}

// The weapon stays disabled until the mine is armed. An attempt to fire from the ready state only
// starts the arming, kEventOffPart then releases the weapon for one shot, and kEventSecondaryPart
// makes it ready again. These two events are not fired in this handler, so without them the mine
// stays in its present state.
bool evtCuAirmine(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
        setWeaponEnabled(object, false);
        object->sActivity = kAirMineReady;
        break;
    case kEventStartsFiring:
        if (!(object->lObjAttribs3 & kAttr3NotBuilt) && object->sActivity == kAirMineReady) {
            object->sActivity = kAirMineArming;
            do_event_fire(object, kEventOnPart, false);
        } else {
            // A mine that is not built yet, or is in any state but ready, has the attempt
            // cancelled and keeps its state.
            stopFiring(object);
        }
        break;
    case kEventOffPart:
        setWeaponEnabled(object, true);
        object->sActivity = kAirMineArmed;
        break;
    case kEventFiredShot:
        setWeaponEnabled(object, false);
        object->sActivity = kAirMineFired;
        do_event_fire(object, kEventInactivePart, false);
        break;
    case kEventSecondaryPart:
        object->sActivity = kAirMineReady;
        stopFiring(object);
        break;
    default:
        break;
    }
    return true;
}

bool evtCuAirmineW1(_OBJECT* object, int32_t event)
{
    return homingShotEvent(object, event, false);
}

bool evtCuScoutW2(_OBJECT* object, int32_t event)
{
    return homingShotEvent(object, event, true);
}

bool evtCuSpawnfreak(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
    case kEventBuilt:
        setWeaponEnabled(object, false);
        do_timer_start(object, typeLong(object->sGroup, kColHandlerParams, 1), true, 0, false);
        break;
    case kEventTimer0:
        breed(object);
        break;
    case kEventKilled: {
        // The spawn outlive their pit for a while: each living one gets a random fuse of 0 to 9999
        // ms on its timer 1, which evtCuSpawn answers with a kill. This must happen before the
        // collection is cleared, as it is the pit's way to reach them.
        do_col_collapse(object, 0, false);
        for (int32_t i = 0; i < do_obj_getColCount(object, 0); ++i) {
            if (_OBJECT* spawn = getRefObjectLive(do_col_get(object, 0, i)))
                do_timer_start(spawn, int32_t(zq::rand() % kSpawnFuseMs), false, 1, false);
        }
        do_col_clear(object, 0, false);
        do_timer_stop(object, 0, false);
        break;
    }
    default:
        break;
    }
    return true;
}

bool evtCuSpawn(_OBJECT* object, int32_t event)
{
    if (!object)
        return true;
    switch (event) {
    case kEventEntered:
        do_timer_start(object, kSpawnCheckMs, true, 0, false);
        // The spawn cannot be selected until it first moves. The check is fired once by hand
        // because the timer would bring the first one only after 2 seconds.
        do_obj_setSelectable(object, 0);
        do_event_fire(object, kEventTimer0, false);
        break;
    case kEventStartsMoving:
        do_obj_setSelectable(object, 1);
        break;
    case kEventTimer1:
        do_obj_kill(object, 0);
        break;
    case kEventTimer0:
        // Without a living pit nothing is checked, so the spawn keeps its last order.
        if (_OBJECT* pit = getRefObjectLive(object->parentRef))
            spawnGuard(object, pit);
        break;
    default:
        break;
    }
    return true;
}

RequestAnswer reqCuReserve(_OBJECT* object, _OBJECT*, int32_t request, int32_t value)
{
    if (!object)
        return RequestAnswer::none();
    switch (request) {
    case kRequestCanAct:
        return RequestAnswer::integer(reserveAvailable(object));
    case kRequestAct: {
        // Translates the action codes into resource codes; the yellow action selects the code
        // named blue. Any other value gives -1, which does nothing and still answers 0.
        const int32_t resource = value == kActionGreen    ? kRefineGreen
                                 : value == kActionRed    ? kRefineRed
                                 : value == kActionYellow ? kRefineBlue
                                                          : -1;
        // On a client the refining is carried out without asking for availability; elsewhere only
        // the answer 1 allows it, so both -1 and 0 refuse.
        if (resource >= 0 && (objectsOnClient() || reserveAvailable(object) == 1))
            do_obj_refine(object, resource, kConvertAmount);
        return RequestAnswer::integer(0);
    }
    case kRequestEffectValue:
        // Counter 1 holds a resource code and selects that resource's settings column. A value
        // outside 0 to 2 answers 0.
        switch (counter(object, 1)) {
        case kRefineGreen:
            return RequestAnswer::integer(settingsLong(kColReserveGreen));
        case kRefineBlue:
            return RequestAnswer::integer(settingsLong(kColReserveBlue));
        case kRefineRed:
            return RequestAnswer::integer(settingsLong(kColReserveRed));
        default:
            return RequestAnswer::integer(0);
        }
    default:
        return RequestAnswer::none();
    }
}

}  // namespace zq
