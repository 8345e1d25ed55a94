// Shot flight: set-up, straight, ballistic and rocket flight, the hit test at the target, instant
// lines and lasers, and the laser impact.
#include "behaviour/weapons/shotflight.h"

#include "behaviour/effects/effectspawner.h"
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/dme.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/referencevectors.h"
#include "commands/session/localparty.h"
#include "map/fog/fowmap.h"
#include "objects/drawing/objectgfx.h"
#include "objects/impact/objectimpact.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Carries a shot from its launch to its impact. do_shot_init turns the launch data into position,
// damage and speed and, on the host, gathers the objects along an instant line or laser; a step
// function then moves the shot by one tick. The steps work on the fFlight slots and copy them into
// the object through storeFlightPosition. Impacts and hits pass through shotImpact and shotHit,
// which note them in one shared list before handing them on. The end of a flight shows in
// bDeleted. Flight coordinates hold y doubled and map coordinates do not, so crossings between
// them halve or double y.
constexpr int16_t kColRace = 355;
constexpr int16_t kColBonusRace1 = 482;
constexpr int16_t kColBonusRace3 = 484;
constexpr int16_t kColSpecialImpact = 471;
constexpr int16_t kColArmourChecked = 474;
constexpr int16_t kColLineHeightLimit = 416;
constexpr uint32_t kObjExtBonus = 1u << 3;
constexpr uint32_t kAttr3NoHitTest = 3u;
constexpr int16_t kColRocketRiseEvent = 370;
constexpr int16_t kColRocketFallEvent = 371;
constexpr float kIntegrationStep = 0.002f;
constexpr float kLineReach = 16.0f;
constexpr float kLaserReach = 8.0f;
constexpr float kLaserVectorReach = 80.0f;
constexpr float kRangeFactor = 1.2f;
constexpr float kFarDistance = 10000.0f;
constexpr int16_t kLaserDmeRow = 1081;
constexpr int16_t kLaserDme[3] = {340, 343, 344};
constexpr int32_t kLaserJitter = 5;
constexpr size_t kImpactRecordsKept = 2048;

// Game time counts milliseconds while speeds count units per second: a 50 ms tick gives 0.05, so a
// speed of 300 covers 15 units.
float seconds() { return float(getGameTimeElapsed()) / 1000.0f; }

float* flight(_OBJECT& o) { return o.fFlight; }

// The centre of the target's gfx point the shot aims at, in flight coordinates: the point on the
// ground under it (y doubled) and its height above the target's.
void targetCentre(const _OBJECT& shot, const _OBJECT& target, float c[3])
{
    const GfxAimPoint point = gfxAimPoint(shot.sFirePointIndex, target);
    c[0] = point.x;
    c[1] = point.y2;
    c[2] = float(target.sHeight) - 1.0f + point.height;
}

float distance3(const float a[3], const float b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Where the segment a -> b first enters the sphere (c, r); false when it stays outside.
bool sphereEntry(const float a[3], const float b[3], const float c[3], float r, float out[3])
{
    // Solves |m + t * d| = r, with t running from 0 at a to 1 at b. For a = (0, 0, 0), b = (10, 0,
    // 0), c = (8, 0, 0) and r = 2, dd is 100, md is -80, mm is 60 and the root is 20, so t = 0.6
    // and the entry point is (6, 0, 0).
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float m[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A step of no length would divide by zero below; hitTestTarget has already tested the end
    // position by then.
    if (dd <= 0.0f)
        return false;
    const float md = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
    const float mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - r * r;
    const float disc = md * md - dd * mm;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    float t = (-md - root) / dd;
    // An entry beyond 1 puts the sphere past b, an exit below 0 puts it behind a.
    if (t > 1.0f || (-md + root) / dd < 0.0f)
        return false;
    // A start inside the sphere gives a negative entry, and the answer is then a itself.
    t = std::max(t, 0.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * d[i];
    return true;
}

// The point of the segment a -> b nearest to c, when it lies within r of c.
bool closestWithin(const float a[3], const float b[3], const float c[3], float r, float out[3])
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Projects c onto the segment and clamps to its ends, so a centre beyond b is measured from b.
    // A segment of no length is measured from a.
    const float t = dd > 0.0f ? std::clamp(((c[0] - a[0]) * d[0] + (c[1] - a[1]) * d[1] + (c[2] - a[2]) * d[2]) / dd,
                                           0.0f, 1.0f)
                              : 0.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + t * d[i];
    return distance3(out, c) <= r;
}

// The squared distance from p to the segment a -> b (2-D) and the parameter of the nearest point.
float segmentDistance2D(float px, float py, float ax, float ay, float bx, float by)
{
    // The result is the distance itself, not its square, so callers compare it with their reach as
    // it stands: (5, 3) against (0, 0) -> (10, 0) gives t = 0.5 and 3.
    const float dx = bx - ax;
    const float dy = by - ay;
    const float dd = dx * dx + dy * dy;
    float t = dd > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / dd : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The objects whose map point lies within reach of the line, for a party: those hostile to it.
std::vector<_OBJECT*> objectsNearLine(float x1, float y1, float x2, float y2, float reach, int32_t party,
                                      const _OBJECT* self)
{
    std::vector<_OBJECT*> found;
    // The borrowed list must be cleared and released before returning; the matches are copied into
    // a vector so the caller does not depend on it.
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(list);
    // The extra unit makes up for the cut to whole numbers: an end at 20.9 with reach 16 needs
    // 36.9, and 20 + 17 covers it where 20 + 16 would not.
    const int32_t grow = int32_t(reach) + 1;
    const int32_t rect[4] = {int32_t(std::min(x1, x2)) - grow, int32_t(std::min(y1, y2)) - grow,
                             int32_t(std::max(x1, x2)) + grow, int32_t(std::max(y1, y2)) + grow};
    collectObjectsInRect(rect, list);
    for (_OBJECT* o : objectPtrsMembers(list)) {
        if (o == self || o->bDeleted || o->bDestroyed)
            continue;
        // Party 0, which the callers pass when the launcher is gone, lets objects of all parties
        // through.
        if (party > 0 && !isPartyHostile(party, o->sParty))
            continue;
        if (segmentDistance2D(objectMapX(*o), objectMapY(*o), x1, y1, x2, y2) <= reach)
            found.push_back(o);
    }
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
    return found;
}

// The line of an instant line or a laser: from the start toward the target point, lengthened to
// the range (column 129 value 1).
void shotLine(const _OBJECT& shot, float& x1, float& y1, float& x2, float& y2)
{
    const float* f = shot.fFlight;
    // Works in map coordinates, hence the halved y. From (0, 0) toward a map aim of (30, 40) the
    // length is 50, so a range of 200 ends the line at (120, 160). An aim beyond the range
    // shortens the line instead.
    x1 = f[kFlightX];
    y1 = f[kFlightY] * 0.5f;
    float dx = shot.fAim[0] - x1;
    float dy = shot.fAim[1] * 0.5f - y1;
    float length = std::hypot(dx, dy);
    // An aim point on the start gives no direction, so the flight direction stands in for it.
    if (length <= 0.0f) {
        dx = f[kFlightDirX];
        dy = f[kFlightDirY] * 0.5f;
        length = std::hypot(dx, dy);
    }
    const float range = typeFloat(shot.sGroup, kColShotRange, 1);
    if (length <= 0.0f) {
        x2 = x1;
        y2 = y1;
        return;
    }
    x2 = x1 + dx / length * range;
    y2 = y1 + dy / length * range;
}

// Prepares the collection that pierce works through each tick. Raising a negative slope to 0 keeps
// the line from sinking to the ground at the start of its flight.
void setUpInstantLine(_OBJECT& shot, _OBJECT* parent)
{
    float& slope = flight(shot)[kFlightHeightSlope];
    slope = std::max(slope, 0.0f);
    // At or above the height limit the shot keeps orderTarget and relies on the hit test there.
    // Below it the reference is cleared and the old target joins the collection instead.
    if (!(shot.fAim[2] < settingsFloat(kColLineHeightLimit, 1)))
        return;
    _OBJECT* oldTarget = getRefObjectLive(shot.orderTarget);
    shot.orderTarget.clear();
    float x1, y1, x2, y2;
    shotLine(shot, x1, y1, x2, y2);
    const bool airborne = do_obj_isAirborne(&shot);
    const int32_t party = parent ? parent->sParty : 0;
    // Takes only objects that share the shot's airborne state, and leaves the old target out so
    // that it is not entered twice.
    for (_OBJECT* o : objectsNearLine(x1, y1, x2, y2, kLineReach, party, &shot))
        if (o != oldTarget && do_obj_isAirborne(o) == airborne)
            do_col_add(&shot, 0, o, false);
    // The old target joins even when it lies off the line or differs in airborne state. It goes in
    // after the others, and pierce reads from the last index down.
    if (oldTarget)
        do_col_add(&shot, 0, oldTarget, false);
}

// Picks the beam's target and length first, then gathers the wider set that sweep tests. The
// launcher's param word 4 carries the beam length, 0 when nothing stops the beam.
void setUpLaser(_OBJECT& shot, _OBJECT* parent)
{
    shot.orderTarget.clear();
    float x1, y1, x2, y2;
    shotLine(shot, x1, y1, x2, y2);
    const int32_t party = parent ? parent->sParty : 0;
    std::vector<_OBJECT*> near = objectsNearLine(x1, y1, x2, y2, kLaserReach, party, &shot);
    // The loop below takes the first suitable object, so the order must run from the start
    // outward; equal distances keep the query's order.
    std::stable_sort(near.begin(), near.end(), [&](const _OBJECT* a, const _OBJECT* b) {
        return std::hypot(objectMapX(*a) - x1, objectMapY(*a) - y1) <
               std::hypot(objectMapX(*b) - x1, objectMapY(*b) - y1);
    });
    if (parent)
        do_obj_setParamWord4(parent, 0);
    for (_OBJECT* o : near) {
        if (do_type_isCol467Set(o))
            continue;
        setTargetObject(&shot, o);
        // The beam ends at the nearest of the target's gfx points.
        float beam = kFarDistance;
        // An object that reports no gfx points is still measured once, at index 0.
        const int32_t points = std::max(objectGfxPoints(*o).count, 1);
        for (int32_t i = 0; i < points; ++i)
            beam = std::min(beam, std::hypot(gfxPointMapX(i, -1, *o) - x1, gfxPointMapY(i, -1, *o) - y1));
        if (parent)
            do_obj_setParamWord4(parent, int32_t(beam));
        break;
    }
    // The wider reach includes the target chosen above, as the same party filter applies to both
    // queries.
    for (_OBJECT* o : objectsNearLine(x1, y1, x2, y2, kLaserVectorReach, party, &shot))
        do_col_add(&shot, 0, o, false);
}

// Acceleration in steps of 0.002 s up to the maximum speed; answers the distance of the tick.
float acceleratedDistance(_OBJECT& shot, float acceleration, float dt)
{
    // Each slice moves at the speed it starts with and then accelerates. From speed 0 with
    // acceleration 100, 5 ms gives slices of 2, 2 and 1 ms: 0 + 0.0004 + 0.0004 units, and fSpeed
    // ends at 0.5 unless the maximum is lower.
    const float maxSpeed = float(shot.sSinkLimit);
    float d = 0.0f;
    auto step = [&](float t) {
        d += t * shot.fSpeed;
        shot.fSpeed = std::min(shot.fSpeed + acceleration * t, maxSpeed);
    };
    while (dt >= kIntegrationStep) {
        step(kIntegrationStep);
        dt -= kIntegrationStep;
    }
    if (dt > 0.0f)
        step(dt);
    return d;
}

// The hit test at the shot's target: the hit point when the new position lies within the radii
// or the step from the old position entered them (there the point where it entered, or for a
// named shot the point of the step nearest to the target's centre).
bool hitTestTarget(const _OBJECT& shot, const float from[3], const float to[3], float hit[3], bool named = false)
{
    // Either of the two attribute bits is enough to switch the test off.
    if (shot.lObjAttribs3 & kAttr3NoHitTest)
        return false;
    const _OBJECT* target = getRefObjectLive(shot.orderTarget);
    if (!target)
        return false;
    float c[3];
    targetCentre(shot, *target, c);
    // The shot counts as a point against one sphere that holds both radii: 10 for the target and 2
    // for the shot make 12.
    const float r = typeFloat(target->sGroup, kColHitRadius) + typeFloat(shot.sGroup, kColHitRadius);
    // The end position comes first, so a shot that stops inside the sphere hits where it is and
    // not where it entered. The segment test below catches a fast shot that starts and ends
    // outside.
    if (distance3(to, c) <= r) {
        std::copy(to, to + 3, hit);
        return true;
    }
    return named ? closestWithin(from, to, c, r, hit) : sphereEntry(from, to, c, r, hit);
}

bool isStandingClass(const _OBJECT* object)
{
    // A missing object counts as class 0 and so does not pass.
    const int32_t c = object ? getTypeClass(object->sGroup) : 0;
    return c == 4 || c == 5;
}

// Ends the flight with an impact at the point: instant lines fly on after a target hit.
bool endFlight(_OBJECT& shot, const float at[3], bool targetHit, bool groundHit)
{
    // The impact runs before the shot is marked deleted or loses its target, so it still sees both
    // as they were. The point keeps its doubled y.
    shotImpact(&shot, int32_t(at[0]), int32_t(at[1]), int32_t(at[2]), targetHit, groundHit);
    if (typeLong(shot.sGroup, kColHitKind) != kHitPiercing) {
        shot.bDeleted = 1;
        return true;
    }
    // This reads orderTarget, so it must come before the reference is cleared. Clearing it keeps
    // the next tick from hitting the same target again.
    do_shot_laserImpactOfShot(&shot);
    if (targetHit)
        shot.orderTarget.clear();
    // The line stays in the air until it meets the ground.
    shot.bDeleted = groundHit ? 1 : 0;
    return true;
}

void fireOn(_OBJECT* object, int32_t event)
{
    do_event_fire(object, event, false);
}

}  // namespace

std::vector<ShotImpactRecord>& shotImpactRecords()
{
    // All callers share this one vector. Adding a record can move the entries, so a reference to
    // an entry must not be held across a shotImpact or shotHit.
    static std::vector<ShotImpactRecord> records;
    return records;
}

namespace {

void keepRecord(const ShotImpactRecord& record)
{
    std::vector<ShotImpactRecord>& records = shotImpactRecords();
    // Trims in blocks rather than on each call: at 4096 entries the oldest 2048 go, and the list
    // grows again from there.
    if (records.size() >= 2 * kImpactRecordsKept)
        records.erase(records.begin(), records.begin() + ptrdiff_t(records.size() - kImpactRecordsKept));
    records.push_back(record);
}

}  // namespace

void shotImpact(_OBJECT* shot, int32_t x, int32_t y3, int32_t z, bool hitTarget, bool hitGround)
{
    if (!shot)
        return;
    ShotImpactRecord record;
    record.shot = shot->sObjNr;
    record.x = x;
    record.y3 = y3;
    record.z = z;
    record.hitTarget = hitTarget;
    record.hitGround = hitGround;
    // Reads the damage word as it stands, so the first impact of a piercing shot, for which pierce
    // sets the word to 0, is recorded with 0.
    record.damage = shot->sShotDamage;
    // Noted before the impact runs, so records made in the course of it come after this one.
    keepRecord(record);
    objectImpact(shot, x, y3, z, hitTarget, hitGround);
}

bool shotHit(_OBJECT* shot, _OBJECT* object)
{
    if (!shot || !object)
        return false;
    ShotImpactRecord record;
    record.shot = shot->sObjNr;
    record.target = object->sObjNr;
    record.x = int32_t(objectMapX(*shot));
    record.y3 = int32_t(2.0f * objectMapY(*shot));
    // Taken before the hit, since pierce lowers the damage word afterwards.
    record.damage = shot->sShotDamage;
    record.isHit = true;
    keepRecord(record);
    int16_t dealt = 0;
    return hitTargetObject(shot, &dealt, -1, -1, object, false);
}

void storeFlightPosition(_OBJECT& object)
{
    const float* f = object.fFlight;
    // Position is kept as an offset from the anchor, which stays put: flight point (100.5, 60)
    // with anchor (96, 24) gives offsets 4.5 and 60 / 2 - 24 = 6.
    object.fSubX = f[kFlightX] - float(object.sAnchorX);
    object.fSubY = f[kFlightY] * 0.5f - float(object.sAnchorY);
    object.fHeight = f[kFlightZ];
    // The height word has 16 bits, and converting a float outside its range is undefined, so it is
    // clamped; fHeight keeps the full value.
    object.sHeight = int16_t(std::clamp(f[kFlightZ], -32768.0f, 32767.0f));
}

void do_shot_setFlightPoint(_OBJECT* shot, float x, float y)
{
    if (!shot)
        return;
    // The correction goes into the flight slots because the next step starts from them and would
    // overwrite a change made to the object's position alone.
    shot->fFlight[kFlightX] = x;
    shot->fFlight[kFlightY] = 2.0f * y;
    storeFlightPosition(*shot);
}

float do_shot_damageFactor(_OBJECT* shot)
{
    _OBJECT* parent = shot ? getRefObjectLive(shot->parentRef) : nullptr;
    // A missing shot, a dead launcher or one without the bonus flag leaves the damage unchanged. A
    // setting of 0.25 gives a factor of 1.25.
    const _OBJEXT* ext = parent ? objExtOf(parent) : nullptr;
    if (!ext || !(ext->lFlags & kObjExtBonus))
        return 1.0f;
    switch (typeLong(parent->sGroup, kColRace)) {
    case 1:
        return 1.0f + settingsFloat(kColBonusRace1);
    case 3:
        return 1.0f + settingsFloat(kColBonusRace3);
    default:
        return 1.0f;
    }
}

void do_shot_init(_OBJECT* shot)
{
    if (!shot)
        return;
    _OBJECT& s = *shot;
    // Comes first, because the map point below and the range queries further down depend on the
    // stored position.
    storeFlightPosition(s);
    s.sMapPointX = int16_t(objectMapX(s));
    s.sMapPointY = int16_t(objectMapY(s));
    s.fFlown = 0.0f;
    // The launch delay counts in the same word.
    s.lCounter = 0;
    // The product is cut to a whole number: 30 * 1.25 = 37.5 becomes 37.
    s.sShotDamage = int16_t(typeFloat(s.sGroup, kColShotDamage) * do_shot_damageFactor(shot));
    _OBJECT* parent = getRefObjectLive(s.parentRef);
    // Kept in the shot so that the impact effect still works when the launcher has died in the
    // meantime. Kind 0 shows no effect.
    setShotImpactKind(s, parent ? int16_t(typeLong(parent->sGroup, kColRace)) : int16_t(0));
    _OBJECT* target = getRefObjectLive(s.orderTarget);
    // Must run before the line and laser set-up, which clear or replace orderTarget.
    if (typeLong(s.sGroup, kColSpecialImpact) >= 1 && target && do_type_isCol468In12(target) &&
        !do_obj_hasGpeKey6(target) && parent && do_squad_isLeaderFree(parent))
        shotSpecialImpact(s) = 1;
    // A target that does not pass the armour test leaves the shot with a damage of 1, whatever the
    // bonus made of it.
    if (typeHas(s.sGroup, kColArmourChecked) && target && !do_type_passesArmourTest(target->sGroup))
        s.sShotDamage = 1;
    // Only the host gathers objects, so on a client the collection gets no entries here.
    if (objectsOnHostPath()) {
        const int32_t hitKind = typeLong(s.sGroup, kColHitKind);
        if (hitKind == kHitPiercing)
            setUpInstantLine(s, parent);
        else if (hitKind == kHitSweeping)
            setUpLaser(s, parent);
    }
    s.fFlown = 0.0f;
    s.fFlownAtHit = 0.0f;
    s.sState = kShotStateFlying;
    // Accelerating shots start from rest and gain speed in stepStraightWithin. Ballistic and
    // rocket flight move by the velocity in fFlight and do not read fSpeed.
    s.fSpeed = typeHas(s.sGroup, kColShotAcceleration) ? 0.0f : float(typeLong(s.sGroup, kColShotFlightSpeed));
    const float* f = s.fFlight;
    // Rounds 64 directions to 32, wrapping at the top: 2 gives 1, 3 gives 2, and 63 gives 0.
    s.sAimDirection = int16_t(((CDirection32::vectorToDir64(f[kFlightDirX], f[kFlightDirY]) + 1) % 64) / 2);
    s.sDriveDirection = s.sAimDirection;
    // Fired last, so handlers see a shot that is fully set up and flying.
    fireOn(shot, kEventShotStart);
}

bool do_shot_stepStraight(_OBJECT* shot)
{
    if (!shot)
        return false;
    float range = typeFloat(shot->sGroup, kColFlightRange);
    // Without a flight range of its own the shot may overshoot its weapon range by a fifth: 300
    // gives 360.
    if (range == 0.0f)
        range = typeFloat(shot->sGroup, kColShotRange, 1) * kRangeFactor;
    return stepStraightWithin(shot, range);
}

bool stepStraightWithin(_OBJECT* shot, float range, bool named)
{
    if (!shot)
        return false;
    _OBJECT& s = *shot;
    float* f = s.fFlight;
    const float from[3] = {f[kFlightX], f[kFlightY], f[kFlightZ]};
    const bool host = objectsOnHostPath();
    // A shot without a direction never leaves its start: it explodes there.
    if (f[kFlightDirX] == 0.0f && f[kFlightDirY] == 0.0f && f[kFlightDirZ] == 0.0f) {
        float hit[3];
        // With both ends equal only the position test can hit. A miss counts as a ground hit,
        // which also removes a piercing shot.
        const bool targetHit = host && hitTestTarget(s, from, from, hit, named);
        return endFlight(s, from, targetHit, !targetHit);
    }
    const float dt = seconds();
    const float acceleration = typeFloat(s.sGroup, kColShotAcceleration);
    // Slicing is needed only while the speed still changes; at the maximum a plain product does.
    const float d = acceleration != 0.0f && s.fSpeed < float(s.sSinkLimit) ? acceleratedDistance(s, acceleration, dt)
                                                                          : s.fSpeed * dt;
    const float offset = f[kFlightHeightOffset];
    const float slope = f[kFlightHeightSlope];
    // The height over the ground is tracked apart from z: the offset is what the last tick left,
    // and the slope is the change per unit flown.
    float h = slope * d + offset;
    float r = 1.0f;
    bool groundHit = false;
    if (h < 0.0f && slope <= 0.0f) {
        // Equal heights (already on the ground) give no way left in this step.
        const float span = std::fabs(h - offset);
        // Cuts the step where it meets the ground. With offset 4, slope -0.5 and d = 10, h is -1
        // and the span 5, so r = 0.8 and the shot stops after 8 units, where the height is 0.
        r = span > 0.0f ? 1.0f - std::fabs(h) / span : 0.0f;
        h = 0.0f;
        groundHit = true;
    }
    const float step[3] = {r * d * f[kFlightDirX], r * d * f[kFlightDirY], r * d * f[kFlightDirZ]};
    const float to[3] = {from[0] + step[0], from[1] + step[1], from[2] + step[2]};
    // Flown distance counts in map units, hence the halved y.
    const float length = std::hypot(step[0], step[1] * 0.5f);
    s.fFlown += length;
    const float curvature = f[kFlightCurvature];
    if (curvature != 0.0f) {
        // Direction and slope bend by the same amount, so z and the tracked height stay in step.
        // The bend takes effect with the next tick.
        f[kFlightDirZ] += length * curvature;
        f[kFlightHeightSlope] += length * curvature;
    }
    // A used-up range removes the shot without an impact and before the move is stored. The answer
    // is false, so callers must look at bDeleted. A client's copy does not end here.
    if (host && s.fFlown >= range) {
        s.bDeleted = 1;
        return false;
    }
    f[kFlightX] = to[0];
    f[kFlightY] = to[1];
    f[kFlightZ] = to[2];
    f[kFlightHeightOffset] = h;
    storeFlightPosition(s);
    float hit[3] = {to[0], to[1], to[2]};
    bool targetHit = host && hitTestTarget(s, from, to, hit, named);
    // For other than named shots, reaching the ground while aimed at an object of class 4 or 5
    // counts as hitting it, though the radii were not met.
    if (groundHit && !targetHit && host && !named && isStandingClass(getRefObjectLive(s.orderTarget)))
        targetHit = true;
    if (!targetHit && !groundHit)
        return false;
    return endFlight(s, hit, targetHit, groundHit);
}

bool do_shot_stepBallistic(_OBJECT* shot)
{
    if (!shot)
        return false;
    _OBJECT& s = *shot;
    float* f = s.fFlight;
    const float dt = seconds();
    const float g = typeFloat(s.sGroup, kColShotAcceleration);
    // The third direction slot is a vertical speed here. It changes before the height does: 10
    // with gravity 100 over 0.05 s becomes 5, and the shot rises by 0.25. The fall speed is
    // capped.
    if (g != 0.0f)
        f[kFlightDirZ] = std::max(f[kFlightDirZ] - g * dt, -float(s.sSinkLimit));
    const float dx = f[kFlightDirX] * dt;
    const float dy = f[kFlightDirY] * dt;
    f[kFlightX] += dx;
    f[kFlightY] += dy;
    f[kFlightZ] += f[kFlightDirZ] * dt;
    s.fFlown += std::hypot(dx, dy * 0.5f);
    // Only the ground ends this flight; the target is not tested. A height of exactly 0 still
    // flies on.
    if (f[kFlightZ] >= 0.0f) {
        storeFlightPosition(s);
        return false;
    }
    // Set to 0 before storing, so the object and its impact lie on the ground and not below it.
    f[kFlightZ] = 0.0f;
    storeFlightPosition(s);
    shotImpact(shot, int32_t(f[kFlightX]), int32_t(f[kFlightY]), 0, false, true);
    s.bDeleted = 1;
    return true;
}

bool do_shot_stepRocket(_OBJECT* shot)
{
    if (!shot)
        return false;
    _OBJECT& s = *shot;
    float* f = s.fFlight;
    const float dt = seconds();
    const float g = typeFloat(s.sGroup, kColShotAcceleration);
    const float maxSpeed = float(s.sSinkLimit);
    // Whole heights before and after the move decide below whether an event mark was crossed.
    const int32_t before = int32_t(f[kFlightZ]);
    if (shotRocketFalling(s) == 0) {
        f[kFlightDirZ] = std::min(f[kFlightDirZ] + g * dt, maxSpeed);
        if (f[kFlightZ] >= kRocketTurnHeight) {
            // The climb speed turns into the same speed downward, and the flag sends later ticks
            // into the falling branch.
            f[kFlightDirZ] = -f[kFlightDirZ];
            shotRocketFalling(s) = 1;
            // The host moves the rocket over its aim point and tells the clients; a client turns
            // by itself but takes the new position from the message.
            if (objectsOnHostPath()) {
                fireOn(shot, kEventRocketTurn);
                // fAim holds y doubled like the flight point, so it is copied as it is. Storing
                // must come before the message, which reads the map position.
                f[kFlightX] = s.fAim[0];
                f[kFlightY] = s.fAim[1];
                storeFlightPosition(s);
                writeHostObjectMessage(s, NetMsg<NETMSG_SETPOSITION_IMM>{int16_t(objectMapX(s)),
                                                                         int16_t(objectMapY(s))});
            }
        }
    } else {
        f[kFlightDirZ] = std::max(f[kFlightDirZ] - g * dt, -maxSpeed);
    }
    const float dx = f[kFlightDirX] * dt;
    const float dy = f[kFlightDirY] * dt;
    f[kFlightX] += dx;
    f[kFlightY] += dy;
    f[kFlightZ] += f[kFlightDirZ] * dt;
    s.fFlown += std::hypot(dx, dy * 0.5f);
    if (f[kFlightZ] < 0.0f) {
        f[kFlightZ] = 0.0f;
        storeFlightPosition(s);
        shotImpact(shot, int32_t(f[kFlightX]), int32_t(f[kFlightY]), 0, false, true);
        s.bDeleted = 1;
        return true;
    }
    storeFlightPosition(s);
    const int32_t after = int32_t(f[kFlightZ]);
    if (shotRocketFalling(s) == 0) {
        const int32_t mark = typeLong(s.sGroup, kColRocketRiseEvent);
        // Fires once per crossing: with mark 100, a climb from 95 to 110 matches, and the next
        // tick, starting at 110, does not.
        if (before + 1 <= mark && mark <= after)
            fireOn(shot, kEventRocketRising);
    } else {
        const int32_t mark = typeLong(s.sGroup, kColRocketFallEvent);
        // The mirrored test for the way down. A mark of 0 cannot match, because a rocket below the
        // ground has already returned above.
        if (after + 1 <= mark && mark <= before)
            fireOn(shot, kEventRocketFalling);
    }
    return false;
}

void do_shot_laserImpact(int32_t kind, _OBJECT* object)
{
    if (!object)
        return;
    // Sent for any kind, before the range check that guards the table index below.
    writeHostMessage(NetMsg<NETMSG_VISUALISELASERIMPACT>{object->sObjNr, uint8_t(kind)});
    if (kind < 1 || kind > 3)
        return;
    do_dme_set(object, kLaserDme[kind - 1], kLaserDmeRow, false, true);
    // Only looks: the jitter never draws from the game's generator.
    do_obj_showLaserImpact(kind, object, visualRandom().next() % kLaserJitter - kLaserJitter / 2);
}

void do_shot_laserImpactOfShot(_OBJECT* shot)
{
    // A target that is gone arrives as null and ends the call there.
    if (shot)
        do_shot_laserImpact(shotImpactKind(*shot), getRefObjectLive(shot->orderTarget));
}

}  // namespace zq
