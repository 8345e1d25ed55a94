#pragma once
// Aiming and attack checks of armed objects: the aim step toward the target point, the weapon's
// range band, the aiming arc while moving, the reach of a shot, the line of fire over the terrain,
// the shot solution that leads moving targets and the attack check that combines them.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Attribute bits of the weapon code.
inline constexpr uint32_t kAttr2OccupiedCheck = 1u << 0;   // the target search drops occupied objects
inline constexpr uint32_t kAttr2WeaponLoaded = 1u << 13;
inline constexpr uint32_t kAttr3AimAtTarget = 1u << 16;     // aim at the target point
inline constexpr uint32_t kAttr3ReloadHeld = 1u << 21;
inline constexpr uint32_t kAttr3NoTargetScan = 1u << 30;
inline constexpr uint32_t kAttr4WeaponOff = 1u << 23;       // also: a probe of the probe grid
inline constexpr uint32_t kAttr4ReloadShortened = 1u << 24;
inline constexpr uint32_t kAttr4WeaponBlocked = 1u << 25;
inline constexpr uint32_t kAttr4WeaponReady = 1u << 27;
inline constexpr uint32_t kAttr4ScanBit30 = 1u << 30;
inline constexpr uint32_t kAttr4NoTargetScan = 1u << 31;    // without bit 30

// Item-database columns of the aiming code.
inline constexpr int16_t kColAimArc = 7;           // the largest aim offset from the drive direction; -1 any
inline constexpr int16_t kColAimGate = 353;        // set: aim only with lObjAttribs4 bit 27
inline constexpr int16_t kColRangeBonus = 346;     // element 1: the squad leader's range factor
inline constexpr int16_t kColShotSpeed = 134;      // float: the projectile's speed
inline constexpr int16_t kColTargetMode = 327;     // 0..6
inline constexpr int16_t kColFirePivot = 9;        // the type's pivot offset

// Target modes of column 327 as the attack check reads them.
enum TargetMode : int32_t {
    kTargetModeClearLine = 0,  // the line of fire must be clear
    kTargetModeAlways = 1,     // accepted without the line of fire
    kTargetModeIndirect = 2,   // no shot solution and no line of fire
};

// The line-of-fire answers: 0 clear, 1 an obstacle, 2 a difference in height, 3 a large one.
inline constexpr int32_t kLineBlockedFully = 1;

// One aim step over elapsed ms (the tick's elapsed time): toward the target point with
// lObjAttribs3 bit 16; at most one 32nd-turn per call.
void turnAimToTarget(_OBJECT& object, int32_t elapsed);

// The weapon's longest range: column 129 element 1, times (1 + the squad leader's column 346
// element 1) when the squad has a column-102 member.
int32_t weaponMaxRange(const _OBJECT& object);
int32_t weaponMinRange(const _OBJECT& object);
// The weapon point of the object: its map x plus the first gfx point's, its map y less the
// point's lift, y doubled.
void weaponPoint(const _OBJECT& object, float& x, float& yDoubled);

// The target (default: the attacker's order target) lies within the weapon's range band: for a
// target with lObjAttribs4 bit 23 only below the longest range, otherwise strictly between both.
bool isInWeaponRange(const _OBJECT* target, const _OBJECT* attacker);
// Standing still, or column 7 of -1, or the aim point within column 7 of the wanted drive direction.
bool isWithinAimArc(const _OBJECT& attacker, float aimX, float aimYDoubled);
// The aim point lies within the weapon's longest range + 32 of the weapon point.
bool isWithinReach(const _OBJECT& attacker, float aimX, float aimYDoubled);
// The line of fire from the attacker's cell to the target's (or the aim point's): 0 clear, else
// how it is blocked (1, 2 or 3). Stores the end's base height at offset 180.
int32_t checkLineOfFire(_OBJECT& attacker, const _OBJECT* target);
// The shot solution: the target's gfx point nearest to the weapon point (its map point without
// points), led to where a shot of the weapon's speed (column 134) meets it while the target drives
// on, becomes the aim point (x, 2 y, height); a weapon without a shot speed aims at the point
// itself. False when the shot cannot meet the target.
bool solveShot(_OBJECT& attacker, const _OBJECT& target);
// Whether the attacker can attack the target now.
bool canAttack(_OBJECT* attacker, _OBJECT* target);

}  // namespace zq
