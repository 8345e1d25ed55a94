// The per-tick squad upkeep: re-forming and placing the formation, settling after a rest, and the
// 4000 ms step of a default unit with the rally point check and speed matching.
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/weapons.h"
#include "commands/orders/groupcmdutils.h"
#include "map/search/bgridfreepos.h"
#include "movement/routeserver.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <vector>

namespace zq {

namespace {

// Takes an object through one upkeep step: squad upkeep, aim events for some types, the timed
// rally point check and speed matching, and the reload step last. Squad work is driven by request
// bits in the object's extension record. settle raises the recompute and placement requests, and a
// later do_squad_upkeep call acts on them, recompute first. A request held up by boarding members
// or by bit 31 keeps its bit and is tried again. The extension pointer is fetched anew after calls
// that work on the whole squad.
constexpr int32_t kColFightsAfterShot = 108;
constexpr int32_t kColHasRallyPoint = 104;
constexpr int32_t kColSlowCatchUp = 123;
constexpr int32_t kColReformAtOnce = 529;
constexpr int32_t kUpkeepTimer = 11;
constexpr int32_t kUpkeepPeriodMs = 4000;
constexpr int32_t kRestPeriodMs = 10000;
constexpr uint8_t kGpeSpeedKey = 8;
// Shorter than kUpkeepPeriodMs, so a factor's time is over before the next regular matching pass.
constexpr int32_t kSpeedFactorTimeMs = 3000;
constexpr float kCatchUpCap = 150.0f;
constexpr float kSlowCatchUpCap = 130.0f;
constexpr float kWaitFloor = 80.0f;
constexpr float kSpeedMatchDivisor = 6.0f;
constexpr uint32_t kAttr3Bit31 = 1u << 31;

bool anyBoarding(const std::vector<_OBJECT*>& members)
{
    return std::any_of(members.begin(), members.end(),
                       [](const _OBJECT* m) { return (m->lObjAttribs3 & kAttr3BoardingBits) != 0; });
}

bool anyMoving(const std::vector<_OBJECT*>& members)
{
    return std::any_of(members.begin(), members.end(), [](const _OBJECT* m) { return do_obj_isMoving(*m); });
}

bool anyRoutePending(const std::vector<_OBJECT*>& members)
{
    return std::any_of(members.begin(), members.end(),
                       [](const _OBJECT* m) { return routeServer().pendingCount(m->sObjNr) > 0; });
}

// Places the formation at the last position and sends the members to their slots.
void placeRequestedFormation(_OBJECT* object, _OBJEXT* ext, const std::vector<_OBJECT*>& members)
{
    // Blocking drops the request altogether, whereas boarding members below only delay it.
    if (ext->lFlags & kObjExtBlocksPlacement) {
        ext->lFlags &= ~kObjExtPlacementRequested;
        return;
    }
    if (anyBoarding(members))
        return;
    // The pair (0, 0) counts as no position yet, so the object's own map point is taken.
    if (ext->lLastPosX == 0 && ext->lLastPosY == 0)
        objExtSetLastPos(ext, int32_t(objectMapX(*object)), int32_t(objectMapY(*object)));
    int32_t x = ext->lLastPosX;
    int32_t y = ext->lLastPosY;
    CGroupCmdUtils::placeFormation(object, objExtGetAngle(ext), int32_t(objectMapX(*object)),
                                   int32_t(objectMapY(*object)), x, y);
    ext = objExtOf(object);
    if (!ext)
        return;
    objExtSetLastPos(ext, x, y);
    // With bit 31 set no member is sent and the request stays raised, so the placement is made
    // again on the next upkeep.
    if (!(object->lObjAttribs3 & kAttr3Bit31)) {
        for (_OBJECT* member : members)
            do_squad_moveToFormationPos(member);
        ext->lFlags &= ~kObjExtPlacementRequested;
    }
    do_squad_assignLanes(object);
}

// Settling after a rest and re-forming once a member has left.
void settle(_OBJECT* object, const std::vector<_OBJECT*>& members)
{
    _OBJEXT* ext = objExtOf(object);
    // Settling begins only when no member moves; the start time is stored once, because the flag
    // then keeps this branch from being entered again.
    if ((!ext || !(ext->lFlags & kObjExtSettling)) && !anyMoving(members)) {
        ext = getObjExt(object);
        if (!ext)
            return;
        ext->lFlags |= kObjExtSettling;
        ext->lSettleTime = getGameTime();
    }
    // Not an else branch: a squad that began settling just above can re-form in the same call.
    if (!ext || !(ext->lFlags & kObjExtSettling) || !(ext->lFlags & kObjExtMemberLeft) ||
        !do_squad_mainTypeHasCol31(object))
        return;
    // Types with this column set re-form even while fighting or under attack; for others the
    // member-left bit stays set and the next rest period tries again.
    const bool atOnce = typeLong(object->sGroup, kColReformAtOnce) != 0;
    if (!atOnce && (do_squad_isFighting(object) || do_obj_isUnderAttack(object)))
        return;
    do_squad_assignLanes(object);
    ext = objExtOf(object);
    if (!ext)
        return;
    // Only requests are raised here. The block that serves them has already run in this
    // do_squad_upkeep call, so the squad re-forms on the next one.
    ext->lFlags |= kObjExtPlacementRequested | kObjExtRecomputeRequested;
    ext->lFlags &= ~kObjExtMemberLeft;
}

// The speed factor for a member F units of path from its end while the leader has C left.
void matchMemberSpeed(_OBJECT* member, float leaderRemain)
{
    const float remain = do_obj_getPathRemain(*member);
    // The wanted speed is a divisor below, so zero has to leave here.
    const float wanted = member->fWantedSpeed;
    if (remain <= 0.0f || wanted <= 0.0f)
        return;
    float factor = 0.0f;
    if (leaderRemain < remain) {
        // A member still below its wanted speed gets no catch-up factor.
        if (wanted > member->fSpeed)
            return;
        const float cap = typeHas(member->sGroup, kColSlowCatchUp) ? kSlowCatchUpCap : kCatchUpCap;
        // A percentage, 100 being unchanged. With 400 left against the leader's 100 and a wanted
        // speed of 200: 300 / 6 / 200 * 100 + 100 = 125, under either cap.
        factor = std::min(cap, (remain - leaderRemain) / kSpeedMatchDivisor / wanted * 100.0f + 100.0f);
    } else if (remain < leaderRemain) {
        // The same scale downwards: 60 units ahead at a wanted speed of 100 gives 100 - 10 = 90,
        // and never less than 80.
        factor = std::max(kWaitFloor, 100.0f - (leaderRemain - remain) / kSpeedMatchDivisor / wanted * 100.0f);
    } else {
        return;
    }
    gpeAdd(member, kGpeSpeedKey, kSpeedFactorTimeMs, int32_t(factor), 0);
}

}  // namespace

void do_squad_upkeep(_OBJECT* object)
{
    if (!object)
        return;
    if (do_obj_isMoving(*object)) {
        if (_OBJEXT* ext = objExtOf(object)) {
            ext->lFlags &= ~kObjExtSettling;
            ext->lSettleTime = 0;
        }
    }
    // Read once and used again for settle, even if the formation step has re-sorted the squad in
    // between.
    const bool first = do_squad_isLeader(object);
    _OBJEXT* ext = objExtOf(object);
    if (first && ext && (ext->lFlags & (kObjExtRecomputeRequested | kObjExtPlacementRequested))) {
        // The members in their order before the formation step, which re-sorts the squad.
        const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
        if ((ext->lFlags & kObjExtRecomputeRequested) && !anyBoarding(members) &&
            !(object->lObjAttribs3 & kAttr3Bit31)) {
            // The step hands back the extension to go on with; null skips the placement too.
            ext = do_squad_formationStep(object, false);
            if (ext)
                ext->lFlags &= ~kObjExtRecomputeRequested;
        }
        if (ext && (ext->lFlags & kObjExtPlacementRequested))
            placeRequestedFormation(object, ext, members);
    }
    object->lRestCounter += getGameTimeElapsed();
    if (object->lRestCounter < kRestPeriodMs)
        return;
    // The remainder is kept and missed periods are not made up: 23500 becomes 3500 with a single
    // settle.
    object->lRestCounter %= kRestPeriodMs;
    if (first && do_obj_isSelectable(object))
        settle(object, squadMembersOrSelf(object));
}

void do_squad_matchSpeeds(_OBJECT* leader)
{
    if (!leader || !do_squad_mainTypeHasCol31(leader) || !do_squad_isLeaderFree(leader))
        return;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(leader);
    // Members waiting for a route have no final path length to compare, so the whole squad waits
    // for a later pass.
    if (anyRoutePending(members))
        return;
    const float leaderRemain = do_obj_getPathRemain(*leader);
    if (leaderRemain <= 0.0f || gpeHasKey(leader, kGpeSpeedKey))
        return;
    for (_OBJECT* member : members)
        if (member != leader && !(member->lObjAttribs4 & kAttr4NoSpeedMatching))
            matchMemberSpeed(member, leaderRemain);
}

void do_obj_checkRallyPoint(_OBJECT* object)
{
    if (!object || getRefObjectLive(object->rallyTarget))
        return;
    int32_t x = 0;
    int32_t y = 0;
    do_bgrid_findFreePos(object->sRallyX, object->sRallyY, x, y);
    // Without a free position, or with the point itself still free, nothing is stored or sent.
    if (x == kNoFreePos || (x == object->sRallyX && y == object->sRallyY))
        return;
    object->sRallyX = int16_t(x);
    object->sRallyY = int16_t(y);
    // x = 5 and y = 3 give 0x00030005. The mask keeps the sign bits of a negative x out of the y
    // half.
    const uint32_t packed = (uint32_t(y) << 16) | (uint32_t(x) & 0xFFFFu);
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJECTLONG>{kLongRallyPoint, int32_t(packed)});
}

void do_obj_upkeepStep(_OBJECT* object)
{
    if (!object)
        return;
    do_obj_syncFlag88Bit24(object);
    do_squad_upkeep(object);
    if (typeHas(object->sGroup, kColFightsAfterShot))
        do_obj_updateAimEvents(object);
    _ticker& ticker = object->timers[kUpkeepTimer];
    // Started on the first step an object makes, and the time elapsed in that step already counts
    // towards the period.
    if (!ticker.isRunning())
        ticker.start(kUpkeepPeriodMs, true);
    if (ticker.advance(getGameTimeElapsed()) > 0) {
        if (typeHas(object->sGroup, kColHasRallyPoint))
            do_obj_checkRallyPoint(object);
        do_squad_matchSpeeds(object);
    }
    do_obj_reloadStep(object);
}

}  // namespace zq
