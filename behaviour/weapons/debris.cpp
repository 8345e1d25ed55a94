// Debris: class-6 objects thrown by impacts and destructions that fall, bounce, turn and land.
// Debris only looks: it is made near the view and draws from the presentation generator.
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/events/events.h"
#include "behaviour/weapons/shotflight.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

constexpr int16_t kColAnywhere = 559;
constexpr int16_t kColLifetime = 505;
constexpr int16_t kColGravity = 506;
constexpr int16_t kColVanishOnGround = 507;
constexpr int16_t kColBounce = 508;
constexpr int16_t kColTurnSpread = 509;
constexpr int16_t kColLandingRate = 510;
constexpr int32_t kViewMargin = 128;
constexpr float kRestVz = 0.1f;
constexpr float kTurnSlowdown = 5.0f;
constexpr float kAfterTurn = -20000.0f;
constexpr float kPi = 3.1415926535f;

int32_t visualRand() { return visualRandom().next(); }

// A random value between the cell's first two values, as the item database picks them, from the
// presentation generator.
float randomFloat(int16_t type, int16_t column)
{
    const CIDbCell* cell = g_itemDb.getCell(type, column);
    if (!cell)
        return 0.0f;
    const float a = cell->getFloat(0);
    const float b = cell->getCount() > 1 ? cell->getFloat(1) : a;
    if (b == a)
        return a;
    return float(a + double(visualRand() % 1000) * (b - a) / 999.0);
}

int32_t randomLong(int16_t type, int16_t column)
{
    const CIDbCell* cell = g_itemDb.getCell(type, column);
    if (!cell)
        return 0;
    const int32_t a = cell->getLong(0);
    const int32_t b = cell->getCount() > 1 ? cell->getLong(1) : a;
    if (b == a)
        return a;
    const int64_t range = int64_t(b) - a;
    return int32_t(a + int64_t(visualRand()) % range);
}

void setHorizontalDirection(float* f, int32_t angle)
{
    const int32_t a = ((angle % 360) + 360) % 360;
    f[kFlightDirX] = CDirection32::dirX(float(a));
    f[kFlightDirY] = CDirection32::dirY(float(a));
}

// Ground contact within a step from height z by dz: the share of the step left above ground.
float groundRatio(float z, float zNext)
{
    const float span = std::fabs(zNext - z);
    return span > 0.0f ? 1.0f - std::fabs(zNext) / span : 0.0f;
}

// The speed change toward the target speed.
void changeSpeed(float& speed, float rate, int16_t target, float dt)
{
    if (rate == 0.0f || int32_t(speed) == target)
        return;
    speed += rate * dt;
    speed = rate >= 0.0f ? std::min(speed, float(target)) : std::max(speed, float(target));
}

// The bounce after a ground contact; false when the object vanishes.
bool bounce(_OBJECT& o, float* f, bool turn)
{
    if (debrisVanishOnGround(o)) {
        o.bDeleted = 1;
        return false;
    }
    f[kFlightDirZ] = -f[kFlightHeightOffset] * f[kFlightDirZ];
    if (std::fabs(f[kFlightDirZ]) <= kRestVz) {
        f[kFlightDirZ] = 0.0f;
        debrisLanded(o) = 1;
        const float rate = std::fabs(debrisSecondRate(o));
        f[kFlightHeightSlope] = o.fSpeed < 0.0f ? rate : -rate;
        debrisTargetSpeed(o) = 0;
    } else if (turn && debrisTurnSpread(o) > 0) {
        const int32_t s = debrisTurnSpread(o);
        const int32_t current = int32_t(CDirection32::vectorToAngle(f[kFlightDirX], f[kFlightDirY]));
        setHorizontalDirection(f, current + 360 - s + 1 + 2 * (visualRand() % s));
    }
    return true;
}

bool age(_OBJECT& o)
{
    o.lCounter += getGameTimeElapsed();
    if (o.lCounter < debrisLifetime(o))
        return false;
    o.bDeleted = 1;
    return true;
}

// The fall of a flying piece over one step: its vertical direction bends by the curvature (event
// 318 where it turns downward); when the step of length stepLength would pass below the ground, the
// share r of the step that reaches it is set and the answer is true.
bool fallStep(_OBJECT* debris, float dt, float stepLength, float& r)
{
    _OBJECT& o = *debris;
    float* f = o.fFlight;
    if (debrisLanded(o))
        return false;
    const float before = f[kFlightDirZ];
    f[kFlightDirZ] -= f[kFlightCurvature] * dt;
    if (before > 0.0f && f[kFlightDirZ] <= 0.0f)
        do_event_fire(debris, kEventRocketTurn, false);
    const float zNext = f[kFlightZ] + stepLength * f[kFlightDirZ];
    if (zNext < 0.0f && f[kFlightDirZ] <= 0.0f) {
        r = groundRatio(f[kFlightZ], zNext);
        return true;
    }
    return false;
}

}  // namespace

bool do_debris_step(_OBJECT* debris)
{
    if (!debris)
        return false;
    if (debris3D(*debris))
        return do_debris_step3D(debris);
    _OBJECT& o = *debris;
    float* f = o.fFlight;
    const float dt = float(getGameTimeElapsed()) / 1000.0f;
    const float d = o.fSpeed * dt;
    changeSpeed(o.fSpeed, f[kFlightHeightSlope], debrisTargetSpeed(o), dt);
    float r = 1.0f;
    const bool ground = fallStep(debris, dt, d, r);
    const float step[3] = {r * d * f[kFlightDirX], r * d * f[kFlightDirY], r * d * f[kFlightDirZ]};
    o.fFlown += std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
    if (debrisTurnDistance(o) != 0 && o.fFlown >= float(debrisTurnDistance(o))) {
        debrisTurnDistance(o) = 0;
        o.fSpeed /= kTurnSlowdown;
        setHorizontalDirection(f, visualRand() % 360);
        o.fFlown = kAfterTurn;
    }
    if (ground && !bounce(o, f, true))
        return true;
    if (age(o))
        return true;
    f[kFlightX] += step[0];
    f[kFlightY] += step[1];
    f[kFlightZ] = std::max(0.0f, f[kFlightZ] + step[2]);
    storeFlightPosition(o);
    return false;
}

bool do_debris_step3D(_OBJECT* debris)
{
    if (!debris)
        return false;
    _OBJECT& o = *debris;
    float* f = o.fFlight;
    const float dt = float(getGameTimeElapsed()) / 1000.0f;
    const float speed = std::sqrt(f[kFlightDirX] * f[kFlightDirX] + f[kFlightDirY] * f[kFlightDirY] +
                                  f[kFlightDirZ] * f[kFlightDirZ]);
    float changed = speed;
    changeSpeed(changed, f[kFlightHeightSlope], debrisTargetSpeed(o), dt);
    if (speed > 0.0f && changed != speed) {
        const float scale = changed / speed;
        for (int32_t i = kFlightDirX; i <= kFlightDirZ; ++i)
            f[i] *= scale;
    }
    o.fSpeed = changed;
    float r = 1.0f;
    const bool ground = fallStep(debris, dt, dt, r);
    const float step[3] = {dt * r * f[kFlightDirX], dt * r * f[kFlightDirY], dt * r * f[kFlightDirZ]};
    o.fFlown += std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
    if (ground && !bounce(o, f, false))
        return true;
    if (age(o))
        return true;
    f[kFlightX] += step[0];
    f[kFlightY] += step[1];
    f[kFlightZ] = std::max(0.0f, f[kFlightZ] + step[2]);
    storeFlightPosition(o);
    return false;
}

namespace {

_OBJECT* createDebris(float x, float y, float z, float mapY, int16_t type, int32_t angle, float vz, int32_t tilt,
                      float speed, float speedChangeRate, int16_t targetSpeed, int32_t turnDistance, int16_t mode3D)
{
    CObjectWorld& world = objectWorld();
    _OBJECT* o = world.allocObject(0, type, int16_t(x), int16_t(mapY), getTypeProcessFn(type), getTypeDrawFn(type),
                                   &world.mainUsed, &world.mainFree);
    if (!o)
        return nullptr;
    float* f = o->fFlight;
    if (tilt == 0) {
        setHorizontalDirection(f, angle);
        const float length = std::sqrt(f[kFlightDirX] * f[kFlightDirX] + f[kFlightDirY] * f[kFlightDirY] + vz * vz);
        f[kFlightDirX] /= length;
        f[kFlightDirY] /= length;
        f[kFlightDirZ] = vz / length;
    } else {
        // (0, 1, 0) turned by the tilt about the x axis, then by 360 - angle about the vertical.
        const float t = float(tilt) * kPi / 180.0f;
        const float a = float(360 - angle) * kPi / 180.0f;
        const float ry = std::cos(t);
        f[kFlightDirX] = -ry * std::sin(a);
        f[kFlightDirY] = ry * std::cos(a);
        f[kFlightDirZ] = std::sin(t);
    }
    if (mode3D) {
        debris3D(*o) = 1;
        for (int32_t i = kFlightDirX; i <= kFlightDirZ; ++i)
            f[i] *= speed;
    }
    f[kFlightX] = x;
    f[kFlightY] = y;
    f[kFlightZ] = z;
    o->fSpeed = speed;
    f[kFlightHeightSlope] = speedChangeRate;
    debrisTargetSpeed(*o) = targetSpeed;
    debrisTurnDistance(*o) = turnDistance;
    debrisLifetime(*o) = randomLong(type, kColLifetime);
    f[kFlightCurvature] = randomFloat(type, kColGravity);
    debrisSecondRate(*o) = randomFloat(type, kColLandingRate);
    debrisVanishOnGround(*o) = typeHas(type, kColVanishOnGround) ? 1 : 0;
    f[kFlightHeightOffset] = randomFloat(type, kColBounce);
    debrisTurnSpread(*o) = int16_t(typeLong(type, kColTurnSpread));
    o->lCounter = 0;
    o->fFlown = 0.0f;
    storeFlightPosition(*o);
    do_event_fire(o, kEventShotStart, true);
    return o;
}

}  // namespace

_OBJECT* do_debris_create(float x, float y, float z, int16_t type, int32_t angle, float vz, int32_t tilt,
                          float speed, float speedChangeRate, int16_t targetSpeed, int32_t turnDistance,
                          int16_t mode3D)
{
    const float mapY = y * 0.5f - z / kHeightToScreen;
    if (!typeHas(type, kColAnywhere) && !do_obj_isPointOnScreen(kViewMargin, int32_t(x), int32_t(mapY)))
        return nullptr;
    // Debris is a sight: most of it is made only where it is seen, so it leaves the game's generator
    // as it found it; machines that see different things would otherwise draw different game
    // numbers afterwards (its record word and its start events draw from the generator).
    CRandom& game = currentRandom();
    const uint32_t state = game.state();
    _OBJECT* o = createDebris(x, y, z, mapY, type, angle, vz, tilt, speed, speedChangeRate, targetSpeed, turnDistance,
                              mode3D);
    game.seed(state);
    if (o)
        o->wRandom = uint16_t(visualRand());
    return o;
}

}  // namespace zq
