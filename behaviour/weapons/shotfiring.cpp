// The shot launcher: a weapon's shot is created, aimed from the fire point at the target point,
// announced to the clients (53/54) and handed to the flight set-up.
#include "behaviour/developer/devvariables.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/events/events.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/weapons.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/drawing/objectgfx.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq {

namespace {

constexpr int16_t kColFireMode = 327;
constexpr int16_t kColRange = 129;         // values 0 and 1: shortest and longest range
constexpr int16_t kColArc = 130;           // values 0 and 1: arc height at the longest and shortest range
constexpr int16_t kColKeepsHeight = 249;   // the shot keeps its flight height as object height
constexpr int16_t kColMirrorReset = 423;
constexpr int16_t kColHitPenalty = 470;
constexpr int16_t kColAimUpHarder = 378;   // of the target type
constexpr int16_t kColTargetClassA = 467;  // of the target type
constexpr int16_t kColAimUpChance = 374;   // settings
constexpr int16_t kColPenaltyFactor = 477; // settings
constexpr int16_t kStateShot = 22;
constexpr int32_t kRollRange = 10000;
constexpr float kHeightScale = 1.176f;
constexpr uint16_t kOtaoShotTarget = 0x8004;
constexpr int32_t kOtaoShotTargetParam = 0x61A80007;
constexpr uint32_t kAttr4WeaponSwitchedOff = 1u << 23;
constexpr uint32_t kAttr3TargetPointBits = 3u;
constexpr uint32_t kAttr3TargetOnGround = 1u;
// Events of the fire points 0..5.
constexpr std::array<int32_t, 6> kFirePointEvents = {366, 365, 364, 369, 368, 367};

bool targetedMode(int32_t mode)
{
    return mode == 0 || mode == 1 || mode == 6;
}

// The chance that the shot keeps its target: lower for an upward aim at types of column 378 and
// for weapons of column 470 against types without column 467.
float hitChance(const _OBJECT& shooter, int32_t weapon, int32_t mode, const _OBJECT* target)
{
    float h = 1.0f;
    if (shooter.fAimHeightDifference > 0.0f && mode != 6 && target && typeHas(target->sGroup, kColAimUpHarder))
        h = settingsFloat(kColAimUpChance);
    if (typeHas(weapon, kColHitPenalty) && target && !typeHas(target->sGroup, kColTargetClassA))
        h *= settingsFloat(kColPenaltyFactor);
    return h;
}

bool rollsHit(float h)
{
    if (h >= 1.0f)
        return true;
    const int32_t roll = rand() % kRollRange;
    return float(roll) <= h * float(kRollRange);
}

int16_t toWord(double value)
{
    return int16_t(std::clamp<int32_t>(truncateToLong(value), INT16_MIN, INT16_MAX));
}

int8_t toByte(double value)
{
    return int8_t(std::clamp<int32_t>(truncateToLong(value), INT8_MIN, INT8_MAX));
}

// The arc height of a shot over the horizontal length: value 1 of column 130 at the shortest
// range, value 0 at the longest and beyond, in between by the share of the range band.
int32_t arcHeight(int32_t weapon, float length)
{
    const float shortest = typeFloat(weapon, kColRange, 0);
    const float longest = typeFloat(weapon, kColRange, 1);
    float t = longest > shortest ? (length - shortest) / (longest - shortest) : (length >= longest ? 1.0f : 0.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    const float a = typeFloat(weapon, kColArc, 0);
    const float b = typeFloat(weapon, kColArc, 1);
    return truncateToLong(double(b + (a - b) * t));
}

// The shot object: created without announcement (53/54 announce it), of the weapon's party.
_OBJECT* createShot(const _OBJECT& shooter, int16_t weapon)
{
    CObjectWorld& world = objectWorld();
    const int32_t announce = world.announce;
    world.announce = 0;
    _OBJECT* shot = createMainObject(world, 0, weapon, 0, 0);
    world.announce = announce;
    if (!shot)
        return nullptr;
    shot->parentRef = _REFOBJ{shooter.sObjNr, 0, shooter.lUniqueId};
    shot->sParty = shooter.sParty;
    shot->sObjNrCopy = shooter.sObjNrCopy;
    shot->sState = kStateShot;
    return shot;
}

void announceShot(_OBJECT& shot, const _OBJECT& shooter, float x0, float y0, float z0)
{
    IObjectMessages* messages = objectMessages();
    if (!messages->isHost())
        return;
    const float* dir = &shot.fFlight[3];
    const float gravity = shot.fFlight[6];
    const int16_t x = toWord(x0);
    const int16_t y = toWord(y0);
    const int16_t z = toWord(z0);
    const int8_t dx = toByte(double(dir[0]) * 127.0);
    const int8_t dy = toByte(double(dir[1]) * 0.5 * 127.0);
    const int16_t dz = toWord(double(dir[2]) * 100.0);
    if (gravity != 0.0f)
        writeHostMessage(NetMsg<NETMSG_ADDSHOTOBJECT>{shot.sHostObjNr, shooter.sHostObjNr, shot.sGroup, x, y, z, dx,
                                                      dy, dz, gravity});
    else
        writeHostMessage(NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC>{shot.sHostObjNr, shooter.sHostObjNr, shot.sGroup, x, y,
                                                              z, dx, dy, dz});
    shot.lNetFlags |= kNetFlagAnnounced;
}

}  // namespace

void do_obj_resetReloadOnSalvo(_OBJECT* object)
{
    if (!object)
        return;
    object->lReloadAccumulator = 0;
    if (object->sWeaponType > 0 && typeHas(object->sWeaponType, kColMirrorReset))
        writeHostObjectMessage(*object, NetMsg<NETMSG_RESETRELOADTIX>{});
}

void do_obj_fireShot(_OBJECT* object)
{
    if (!object || object->sWeaponType <= 0 || (object->lObjAttribs4 & kAttr4WeaponSwitchedOff))
        return;
    _OBJECT& shooter = *object;
    const int16_t weapon = shooter.sWeaponType;
    const int32_t mode = typeLong(weapon, kColFireMode);
    _OBJECT* target = targetedMode(mode) ? getLinkedObject(&shooter) : nullptr;
    _OBJECT* created = createShot(shooter, weapon);
    if (!created)
        return;
    _OBJECT& shot = *created;

    if (rollsHit(hitChance(shooter, weapon, mode, target)) && target)
        setTargetObject(&shot, target);

    // The flight starts at the fire point turned to the aim direction (tenths of map units).
    shot.sFirePointIndex = shooter.sFirePointIndex;
    MeshPoint3D point;
    objectGfxPoint(point, shooter, shooter.sAimDirection);
    const float x0 = objectMapX(shooter) + point.x / 10.0f;
    const float y0 = 2.0f * objectMapY(shooter) - point.y / 10.0f;
    const float z0 = point.z / 10.0f + shooter.fHeight;
    shot.sDriveDirection = shot.sAimDirection = shooter.sAimDirection;

    if (g_devVars.shotTargetMarker != 0)
        addOtao(toWord(shooter.fAim[0]), toWord(shooter.fAim[1] / 2.0f), kOtaoShotTarget, kOtaoShotTargetParam);

    shot.fAim[0] = shooter.fAim[0];
    shot.fAim[1] = shooter.fAim[1];
    shot.fAim[2] = shooter.fAim[2];
    shot.lObjAttribs3 &= ~kAttr3TargetPointBits;
    if (shot.fAim[2] == 0.0f)
        shot.lObjAttribs3 |= kAttr3TargetOnGround;

    // Direction: a unit step over the ground (y doubled) with the height change per unit. A target
    // point straight below or at the fire point has no horizontal length: it counts as 1.
    const float dx = shot.fAim[0] - x0;
    const float dy = (shot.fAim[1] - y0) / 2.0f;
    const float dz = shot.fAim[2] - z0;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
    float* flight = shot.fFlight;
    flight[0] = x0;
    flight[1] = y0;
    flight[2] = z0;
    flight[3] = dx / length;
    flight[4] = 2.0f * dy / length;
    flight[5] = dz / length;
    flight[6] = 0.0f;
    flight[7] = z0;
    flight[8] = dz / length;
    if (typeLong(weapon, kColArc, 0) != 0) {
        // A parabola that rises the arc height above the straight line at half the distance.
        const float half = length / 2.0f;
        const float gravity = -float(arcHeight(weapon, length)) / (half * half);
        flight[6] = gravity;
        flight[5] -= gravity * half;
        flight[8] -= gravity * half;
    }
    announceShot(shot, shooter, x0, y0, z0);

    shot.fSubX = x0 - float(shot.sAnchorX);
    shot.fHeight = z0;
    if (typeHas(weapon, kColKeepsHeight)) {
        shot.fSubY = y0 / 2.0f - float(shot.sAnchorY);
        shot.sHeight = toWord(z0);
    } else {
        shot.fSubY = y0 / 2.0f - z0 / kHeightScale - float(shot.sAnchorY);
    }

    if (target && shooter.sLastTargetNr != target->sObjNr)
        shooter.sLastTargetNr = target->sObjNr;
    do_event_fire(&shooter, kEventShotFired, false);
    if (shooter.sBurstShotIndex == 1)
        do_obj_resetReloadOnSalvo(&shooter);
    shot.sBurstShotIndex = shooter.sBurstShotIndex;
    if (shot.sFirePointIndex >= 0 && shot.sFirePointIndex < int16_t(kFirePointEvents.size()))
        do_event_fire(&shooter, kFirePointEvents[size_t(shot.sFirePointIndex)], false);
    selectGfxPoint(shooter);
    shooter.lSinceLastShot = 0;
    shooter.cShotFired = 1;  // targeted fire counts it at its next call
    do_shot_init(&shot);
}

}  // namespace zq
