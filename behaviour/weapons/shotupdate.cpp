// The shot update: flight by kind, the hit tests along the flight line, and the shot's own steps.
#include "behaviour/weapons/shotupdate.h"

#include "behaviour/animation/animstates.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/events/events.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/party/party.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/units/objectupdate.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/weaponfigures.h"
#include "objects/drawing/objectgfx.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/line.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {

namespace {

// Runs the tick of a shot. do_shot_tick picks the flight from the type, do_shot_tickNamed flies
// straight whatever the type says, and both go through tickFlying. That moves the shot, stores the
// line from the old to the new map point in the record, and lets pierce, sweep and
// do_shot_findHitObject test against that line. pierce and sweep use up the collection filled at
// set-up. A set bDeleted skips the tests that remain, while animation, timers and events still run
// for that tick.
constexpr float kLineExtension = 10.0f;
constexpr float kPierceSpacing = 20.0f;
constexpr float kPierceRadius = 16.0f;
constexpr float kSweepReach = 8.0f;
constexpr int32_t kHitObjectMargin = 256;

// The movement line of the tick, kept in the record's line member: x1, x2, y1, y2.
void storeMovementLine(_OBJECT& shot, float x1, float y1, float x2, float y2)
{
    shot.line.fValues[0] = x1;
    shot.line.fValues[1] = x2;
    shot.line.fValues[2] = y1;
    shot.line.fValues[3] = y2;
}

CLine movementLine(const _OBJECT& shot)
{
    // The record keeps both x values first, so the middle two are swapped to give start point,
    // then end point.
    const float* v = shot.line.fValues;
    return CLine(v[0], v[2], v[1], v[3]);
}

// The distance from a point to the segment; false for a segment of no length.
bool distanceToLine(const CLine& line, float px, float py, float& distance, float& nx, float& ny)
{
    const float dx = line.x2 - line.x1;
    const float dy = line.y2 - line.y1;
    const float dd = dx * dx + dy * dy;
    if (dd <= 0.0f)
        return false;
    // Clamping measures points past an end from that end: (12, 3) against (0, 0) -> (10, 0) gives
    // the foot (10, 0) and a distance of about 3.6.
    const float t = std::clamp(((px - line.x1) * dx + (py - line.y1) * dy) / dd, 0.0f, 1.0f);
    nx = line.x1 + t * dx;
    ny = line.y1 + t * dy;
    distance = std::hypot(px - nx, py - ny);
    return true;
}

// The first impact of a piercing shot: the hit object becomes its target for the impact, which
// deals no damage of its own.
void firstPierceImpact(_OBJECT& shot, _OBJECT& hit, float nx, float ny)
{
    // The impact finds the object through orderTarget, so it is set for the call and cleared again
    // afterwards.
    setTargetObject(&shot, &hit);
    // Keeps the caller's decision: pierce may already have marked the shot as stopped, and the
    // impact must neither add nor remove that mark.
    const int32_t removal = shot.bDeleted;
    if (!hit.bDestroyed) {
        const int16_t damage = shot.sShotDamage;
        // shotHit has already dealt the damage, so the word is 0 during the impact and restored
        // for the objects further along.
        shot.sShotDamage = 0;
        shotImpact(&shot, int32_t(nx), int32_t(2.0f * ny), int32_t(shot.fFlight[kFlightZ]), true, false);
        shot.sShotDamage = damage;
    }
    shot.orderTarget.clear();
    shot.bDeleted = removal;
}

void pierce(_OBJECT& shot)
{
    if (do_obj_getColCount(&shot, 0) == 0)
        return;
    CLine line = movementLine(shot);
    line.extendAndShift(0.0f, kLineExtension);
    // Runs from the end because a hit object is removed inside the loop, and the lower indices
    // still have to be visited.
    for (int32_t i = do_obj_getColCount(&shot, 0) - 1; i >= 0; --i) {
        _OBJECT* o = getRefObjectLive(do_col_get(&shot, 0, i));
        if (!o)
            continue;
        float distance = 0.0f, nx = 0.0f, ny = 0.0f;
        if (!distanceToLine(line, gfxPointMapX(0, -1, *o), gfxPointMapY(0, -1, *o), distance, nx, ny))
            continue;
        // A hit sets fFlownAtHit to fFlown, so one call hits at most one object, and after a hit
        // at 100 the next can come at 120. Objects skipped here stay in the collection for later
        // ticks. A damage of 0 ends the hits for good.
        if (shot.sShotDamage == 0 || shot.fFlown - shot.fFlownAtHit < kPierceSpacing)
            continue;
        // Small objects are treated as having a radius of at least 16.
        const float radius = std::max(typeFloat(o->sGroup, kColHitRadius), kPierceRadius);
        if (distance > radius)
            continue;
        do_shot_laserImpact(shotImpactKind(shot), o);
        shot.fFlownAtHit = shot.fFlown;
        if (do_obj_stopsShots(o))
            shot.bDeleted = 1;
        shotHit(&shot, o);
        // Each hit weakens the next: with a factor of 0.8, a damage of 50 becomes 40 and then 32.
        // It follows shotHit, so the current object takes the full value.
        shot.sShotDamage = int16_t(float(shot.sShotDamage) * settingsFloat(kColPiercing, 1));
        const int16_t hits = int16_t(shotPierceHits(shot) + 1);
        setShotPierceHits(shot, hits);
        // At the hit limit the shot loses its damage but keeps flying, unless the object hit stops
        // shots.
        if (hits == settingsLong(kColPiercing, 0))
            shot.sShotDamage = 0;
        if (hits == 1)
            firstPierceImpact(shot, *o, nx, ny);
        do_col_remove(&shot, 0, o, true);
    }
}

void sweep(_OBJECT& shot)
{
    if (!objectsOnHostPath())
        return;
    // Each live object gets one test and leaves the collection; the shot ends once the collection
    // is empty.
    if (do_obj_getColCount(&shot, 0) > 0) {
        CLine line = movementLine(shot);
        line.extendAndShift(0.0f, kLineExtension);
        const _OBJECT* target = getRefObjectLive(shot.orderTarget);
        for (int32_t i = do_obj_getColCount(&shot, 0) - 1; i >= 0; --i) {
            _OBJECT* o = getRefObjectLive(do_col_get(&shot, 0, i));
            if (!o)
                continue;
            float distance = 0.0f, nx = 0.0f, ny = 0.0f;
            // The laser's own target skips the measurement and keeps distance 0, so it counts as
            // hit wherever the line lies. For the others a line of no length gives -1, which means
            // no hit.
            if (o != target && !distanceToLine(line, gfxPointMapX(0, -1, *o), gfxPointMapY(0, -1, *o), distance, nx, ny))
                distance = -1.0f;
            if (!do_type_isCol467SetB(o)) {
                // With a hit radius of 10, objects closer than 18 are hit. The loop goes on after
                // a hit, so one sweep can strike several objects.
                if (distance >= 0.0f && distance < typeFloat(o->sGroup, kColHitRadius) + kSweepReach) {
                    shotHit(&shot, o);
                    shot.bDeleted = 1;
                }
            } else {
                // Types with this property take no hit; they get a timed flag that lasts twice the
                // weapon value, rounded.
                const float ms = 2.0f * do_weapon_getValue(0, shot.sGroup);
                do_obj_setFlag92Bit26(o, true, int32_t(std::lround(ms)));
            }
            do_col_remove(&shot, 0, o, true);
        }
    }
    if (do_obj_getColCount(&shot, 0) == 0)
        shot.bDeleted = 1;
}

// The objects of the world whose type has a request handler, gathered once per game time; objects
// made since (new unique ids, at the tail of the used list) join at the next query.
const std::vector<_REFOBJ>& answeringObjects()
{
    // Shared by all shots, so the world is walked once per game time and not once per shot. It
    // keeps references and not pointers, because an object can vanish before the list is read
    // again. The returned vector holds until the next call, which may refill it.
    static const CObjectWorld* world = nullptr;
    static int32_t time = 0;
    static int32_t counter = 0;
    static std::vector<_REFOBJ> refs;
    CObjectWorld& current = objectWorld();
    auto take = [](_OBJECT* o) {
        if (typeLong(o->sGroup, kColRequestHandler) != 0) {
            _REFOBJ ref;
            setRefFromObject(ref, o);
            refs.push_back(ref);
        }
    };
    // A changed world must force a refill too, since its game time could equal the stored one.
    if (world != &current || time != getGameTime()) {
        world = &current;
        time = getGameTime();
        refs.clear();
        forEachObjectPtr(&current.mainUsed, [&](_OBJECT* o) {
            take(o);
            return 0;
        });
    } else if (counter != current.uniqueIdCounter) {
        // New objects sit at the tail, so the walk goes backwards and stops at the first known id:
        // with a stored counter of 500 and ids up to 502, it takes 502, 501 and 500 and stops at
        // 499.
        for (uint32_t index = current.mainUsed.tail; index;) {
            const _OBJECTPTRITEM& item = objectPtrItem(index);
            index = item.pPrev;
            if (item.object->lUniqueId < counter)
                break;
            take(item.object);
        }
    }
    counter = current.uniqueIdCounter;
    return refs;
}

// The rectangle query's order: party grid by party grid, then cell rows and columns.
int64_t collectionOrder(const _OBJECT& o)
{
    const int64_t row = int64_t(objectMapY(o)) / kSectorCellSize;
    const int64_t column = int64_t(objectMapX(o)) / kSectorCellSize;
    // Packs the three keys so that one comparison sorts by party, then row, then column. Row and
    // column must each stay between 0 and 2^20 - 1, or they would spill into the next key.
    return (int64_t(o.sParty) << 40) | (row << 20) | column;
}

bool flies(int32_t kind)
{
    return kind >= 0 && kind < kFlightKindsEnd && kind != kFlightNone;
}

void flyByKind(_OBJECT& shot, int32_t kind)
{
    // Ballistic and rocket kinds are taken out first, which leaves 0, 1, 3 and 6 for straight
    // flight. Kind 4 and values outside 0 to 6 do not move the shot.
    if (kind == kFlightBallistic)
        do_shot_stepBallistic(&shot);
    else if (kind == kFlightRocket)
        do_shot_stepRocket(&shot);
    else if (flies(kind))
        do_shot_stepStraight(&shot);
}

// One tick of a flying shot with the given flight, then its hit tests and its own steps.
template <typename Flight>
void tickFlying(_OBJECT& shot, int32_t kind, Flight&& fly)
{
    // Must be read before the flight, which overwrites the position; the line needs both ends.
    const float x1 = objectMapX(shot);
    const float y1 = objectMapY(shot);
    fly();
    storeMovementLine(shot, x1, y1, objectMapX(shot), objectMapY(shot));
    // A shot whose flight ended without a hit (its range used up) tests nothing more.
    if (!shot.bDeleted) {
        const int32_t hitKind = typeLong(shot.sGroup, kColHitKind);
        if (hitKind == kHitPiercing)
            pierce(shot);
        else if (hitKind == kHitSweeping)
            sweep(shot);
    }
    if (!shot.bDeleted && (kind == 0 || kind == 1 || kind == 6)) {
        if (_OBJECT* hit = do_shot_findHitObject(&shot, kind)) {
            if (typeLong(shot.sGroup, kColHitKind) != kHitPiercing) {
                setTargetObject(&shot, hit);
                // An object of a party that is not hostile still stops the shot, but the impact
                // carries no damage.
                if (!isPartyHostile(shot.sParty, hit->sParty))
                    shot.sShotDamage = 0;
                const float* f = shot.fFlight;
                shotImpact(&shot, int32_t(f[kFlightX]), int32_t(f[kFlightY]), int32_t(f[kFlightZ]), true, false);
            }
            // A piercing shot stopped this way ends without an impact of its own.
            shot.bDeleted = 1;
        }
    }
    const int32_t elapsed = getGameTimeElapsed();
    do_animstate_advance(&shot, false);
    if (do_obj_isOnScreen(&shot, kOnScreenMargin)) {
        // Emitters run only near the screen and with a capped step, so a long frame does not
        // release everything at once. The timers below get the full time.
        const int32_t ms = std::min(elapsed, kEmitterStepCap);
        do_obj_stepEmitters(&shot, ms);
        do_obj_stepParticleEmitters(&shot, ms);
    }
    do_timer_advanceAll(&shot, elapsed);
    do_event_fire(&shot, objectsOnHostPath() ? kEventEachTickHost : kEventEachTickClient, false);
}

}  // namespace

void do_shot_tick(_OBJECT* shot)
{
    if (!shot)
        return;
    setCurrentUpdateObject(shot);
    do_dme_step(shot, getGameTimeElapsed());
    const int32_t kind = typeLong(shot->sGroup, kColFlightKind);
    if (shot->sState == kShotStateCreated) {
        // While a rocket waits for launch it follows its launcher's aim, so the turn at the top
        // uses the last aim seen before launch.
        if (kind == kFlightRocket) {
            if (const _OBJECT* launcher = getRefObjectLive(shot->parentRef))
                std::copy(launcher->fAim, launcher->fAim + 3, shot->fAim);
        }
        // The host's launch switches to flying; a client's copy starts at its next step.
        if (objectsOnClient())
            shot->sState = kShotStateFlying;
        return;
    }
    if (shot->sState != kShotStateFlying)
        return;
    tickFlying(*shot, kind, [&] { flyByKind(*shot, kind); });
}

void do_shot_tickNamed(_OBJECT* shot, bool missile)
{
    if (!shot)
        return;
    if (shot->sState == kShotStateCreated) {
        setCurrentUpdateObject(shot);
        // Named shots are set up here on their first tick. do_shot_init switches the state to
        // flying, so the same call goes on to move the shot.
        do_shot_init(shot);
        if (missile) {
            // Measured after the set-up, which stores the start position. The aim's y is halved to
            // match map units.
            missileTotalDistance(*shot) =
                std::hypot(shot->fAim[0] - objectMapX(*shot), shot->fAim[1] * 0.5f - objectMapY(*shot));
            missileProgress(*shot) = 0.0f;
        }
    }
    if (shot->sState != kShotStateFlying)
        return;
    setCurrentUpdateObject(shot);
    do_dme_step(shot, getGameTimeElapsed());
    // Passing kind 0 makes the search for a stopping object run for named shots whatever flight
    // kind their type has.
    tickFlying(*shot, 0, [&] { stepStraightWithin(shot, kNamedShotRange, true); });
    // Progress grows by the speed reached after the step: 300 over 50 ms adds 15 units.
    if (missile)
        missileProgress(*shot) += shot->fSpeed * float(getGameTimeElapsed()) / 1000.0f;
}

_OBJECT* do_shot_findHitObject(_OBJECT* shot, int32_t param)
{
    if (!shot)
        return nullptr;
    // The line runs in any direction, so the ends are sorted before the margin is added.
    const float* v = shot->line.fValues;
    const int32_t left = int32_t(std::min(v[0], v[1])) - kHitObjectMargin;
    const int32_t right = int32_t(std::max(v[0], v[1])) + kHitObjectMargin;
    const int32_t top = int32_t(std::min(v[2], v[3])) - kHitObjectMargin;
    const int32_t bottom = int32_t(std::max(v[2], v[3])) + kHitObjectMargin;
    // Only objects whose type has a request handler can answer: the party grids' objects in the
    // rectangle, in the order the rectangle query collects them.
    _OBJECT* found = nullptr;
    int64_t foundOrder = 0;
    for (const _REFOBJ& ref : answeringObjects()) {
        // The stored references may have lost their object since the list was built.
        _OBJECT* o = getRefObjectValid(ref);
        if (!o || o == shot || !(o->lObjAttribs3 & kAttr3InPartyGrid) || (o->sOpsId & kHiddenKeyBit))
            continue;
        // The rectangle first: it leaves out nearly everything.
        const int32_t x = int32_t(objectMapX(*o));
        const int32_t y = int32_t(objectMapY(*o));
        if (x < left || x > right || y < top || y > bottom)
            continue;
        const _PARTY* party = partyRecord(o->sParty);
        if (!party || !party->bActive)
            continue;
        const int64_t order = collectionOrder(*o);
        // Skipping candidates that sort behind the current find spares their request handlers a
        // call. The winner is the first in collection order, which need not be the one nearest to
        // the shot.
        if (found && order >= foundOrder)
            continue;
        const RequestAnswer answer = do_obj_request(o, shot, kRequestStopsShot, param);
        if (!answer.isNone() && answer.asInteger() != 0) {
            found = o;
            foundOrder = order;
        }
    }
    return found;
}

}  // namespace zq
