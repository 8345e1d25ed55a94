#pragma once
// The weapon of an armed object: whether a weapon type reaches a target, the defence factor of an
// object, the weapon step of the unit update (fire modes, permission while moving, the squad's
// staggered firing windows), the shot launcher, the aim events and the idle-time step.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Bits of the weapon step.
inline constexpr uint32_t kAttr2FireOnce = 1u << 30;      // a fire-once request
inline constexpr uint32_t kAttr3AimOnTarget = 1u << 5;    // the aim has reached the target point
inline constexpr uint32_t kAttr3FireWhenLoaded = 1u << 19;  // loaded fires at once, no squad stagger
inline constexpr uint32_t kAttr3DropTarget = 1u << 23;    // on a target: attackers drop it
inline constexpr uint32_t kAttr3HoldFire = 1u << 26;

// Events of the weapon step and the launcher.
inline constexpr int32_t kEventAimReached = 381;
inline constexpr int32_t kEventAimLost = 382;
inline constexpr int32_t kEventShotFired = 303;
inline constexpr int32_t kEventWeaponIdle = 292;

// Whether the type is a weapon: its class (column 98) is 2.
bool do_type_getClassWeapon(int32_t type);
// Whether a weapon of the weapon type can attack the target: the weapon's class (column 98) is 2,
// a weapon with column 474 needs a target that passes the armour test, and column 469 says whom it
// reaches (0 ground, 1 flying, 2 any, 3 types with column 96 and the build bot in mode 1).
bool do_type_getClassWeapon(int32_t weaponType, const _OBJECT* target);
// The same test for a target type and its flying state; column 469 value 3 answers false.
bool do_type_getClassLong(bool flying, int32_t targetType, int32_t weaponType);
// The object's defence factor against damage kind 0..3: the kind's column of its type's armour
// row, lessened by the squad's shield bonus; 0 for other kinds.
float do_type_getFloatB(const _OBJECT* object, int32_t kind);

// The weapon step of the unit update: whether the object fires now. Drops a target that is not
// hostile (unless it is the ordered one) or that asks to be dropped, turns an idle weapon with the
// drive, reloads, then answers by fire mode (column 327): 0, 1 and 6 targeted fire, 2 fire when
// loaded, 4 aims at the ground target, 5 on request; 3 and 7 and above never fire. Column 421
// says whether a moving object may fire.
bool do_obj_weaponStep(_OBJECT* object);
// Targeted fire (modes 0, 1, 6): the linked target, while it may be kept, becomes the aim point.
bool do_obj_fireTargeted(_OBJECT* object);
// Fire when loaded (mode 2): a fire-once request, the preferred target or the preferred type.
bool do_obj_fireWhenLoaded(_OBJECT* object);
// Aim at the ground target (mode 4); never fires.
bool do_obj_aimGroundTarget(_OBJECT* object);
// Fire on request (mode 5): a fire-once request starts a salvo.
bool do_obj_fireOnRequest(_OBJECT* object);
// The loaded test of a shot about to leave: with lObjAttribs3 bit 19 the loaded bit (consumed),
// else the stagger window since the previous behaviour step.
bool do_obj_isLoadedForShot(_OBJECT* object);
// Whether the object may fire now: alone (or with a reload period of 0 or less) when the loaded
// bit is set (consumed); in a squad when its member's moment, index x period / 20 into each
// reload period, lies in (prev, now].
bool do_obj_inStaggerWindow(_OBJECT* object, int32_t prev);
// Ends aiming: event 382 when the aim was on target, bits 5 and 16 cleared, the link dropped.
void do_obj_stopAiming(_OBJECT* object);
// The parent resolves and has its extension flag bit 3 or lObjAttribs4 bit 24.
bool do_obj_parentHasFlag(const _OBJECT* object);

// Whether the shooter, standing at the map point (shooterX, shooterY), could attack an object of
// the party at the map point (probeX, probeY), flying (height 128) or not. A probe object of type
// 13, made on first use in the world and never announced, stands for that object; the shooter's
// position, grid cells and aim are put back afterwards. False for a destroyed shooter. The probe
// word is the caller's tag of the question.
bool do_obj_checkHitAt(int32_t probeWord, bool flying, int16_t party, int32_t probeX, int32_t probeY,
                       _OBJECT* shooter, int32_t shooterX, int32_t shooterY);

// Fires one shot of the object's weapon (below, shotfiring.cpp).
void do_obj_fireShot(_OBJECT* object);
// Reload counter := 0; the host mirrors it (70) for weapons with column 423.
void do_obj_resetReloadOnSalvo(_OBJECT* object);
// The aim events: 381 when the aim reaches the target point, 382 when it leaves it.
void do_obj_updateAimEvents(_OBJECT* object);
// The idle-time step: the time since the last shot grows; event 292 when it crosses the weapon's
// idle time (column 128 value 4, else twice value 3).
void do_obj_reloadStep(_OBJECT* object);

}  // namespace zq
