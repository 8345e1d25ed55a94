#pragma once
// A squad's ground target (the area its weapons fire into) and ground line, kept in the extension
// record the squad's members share, the scatter of shots over a ground target, the group-wide lock
// flag and the engagement timers of the default unit. On a client without force a setter only asks
// the host (258, 259); otherwise it stores the values, and the host mirrors them.

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

inline constexpr int32_t kEngagementPeriod = 10000;  // timer 3, ms without a live attack target
inline constexpr int32_t kEngagementTimer = 3;
inline constexpr int32_t kAttackTimer = 1;

// Stores x, y and the radius in the object's (its squad's) extension record, created when missing.
void do_obj_setGroundTarget(int16_t radius, _OBJECT* object, int16_t x, int16_t y, bool force);
// Stores x, y and the third value of the ground line likewise.
void do_obj_setGroundLine(int16_t value, _OBJECT* object, int16_t x, int16_t y, bool force);
// The squad's ground target (x, y, radius) and ground line (x, y, third value); zeros without an
// extension record.
std::array<int16_t, 3> groundTargetOf(const _OBJECT* object);
std::array<int16_t, 3> groundLineOf(const _OBJECT* object);
// Sets or clears lObjAttribs2 bit 15 on every member (the host mirrors it as 160); nothing when the
// object already has the wanted value.
void do_squad_setLockedFlag(bool lock, _OBJECT* object);
// The scatter over the ground target: within the weapon's range band a new random target point
// inside the radius whenever the current one lies outside it or the object was not aiming; false
// (and not aiming) out of range; false without a weapon or a radius.
bool do_obj_aimAtGroundTarget(_OBJECT* object);
// Without a live attack target timer 3 runs 10 s one-shots; true when one has just passed. With
// one, timer 1 stops and the answer is false.
bool do_obj_checkEngagement(_OBJECT* object);

}  // namespace zq
