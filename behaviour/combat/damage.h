#pragma once
// Damage, hits and destruction: the hit entry point of shots, explosions, scripts and instant
// kills, damage with its debug text, the party damage notification, and the destruction check
// with the type's death delay (column 558).

#include "objects/records/object.h"

#include <cstdint>
#include <string>

namespace zq {

inline constexpr uint32_t kAttr2Shielded = 1u << 3;
inline constexpr uint32_t kAttr2CanBeDamaged = 1u << 19;
inline constexpr uint32_t kAttr3HalvesDamage = 1u << 10;
inline constexpr uint32_t kPartyDamagePending = 0x80000000u;
inline constexpr int32_t kColDeathDelay = 558;
inline constexpr int32_t kEventHit = 339;
inline constexpr int32_t kEventHitAbsorbed = 494;
inline constexpr int32_t kEventDestructionStarts = 557;

// Changes damage to nothing: -damage through do_obj_addEnergy, the last-hit ticks, the attacker's
// key, and with debug variable 538 the damage text.
void do_obj_applyDamage(int16_t damage, _OBJECT* attacker, _OBJECT* target, float rate);
// Kinds 1 and 2 ask requests 61 and 62 with the hit data (an impact-data id, never a pointer).
// True when the hit started the target's destruction.
bool do_obj_hit(_OBJECT* target, _OBJECT* attacker, int16_t kind, int16_t damage, float rate, int32_t hitData);
// True when the destruction was started now (event 557; the death delay or destroy and kill).
bool do_obj_checkDestroyed(_OBJECT* object);
// Bit 19 set and not shielded (bit 3 with at least one holder).
bool do_obj_isVulnerable(const _OBJECT* object);
// Advances the death-delay ticker; destroys and kills the object when it runs out.
void do_obj_stepDeathDelay(_OBJECT* object, int32_t elapsedMs);
// Shots per second of a weapon type: column 128 value 2 / (value 1 / 1000); 0 without an interval.
float do_type_getWeaponRate(int32_t type);

// Party damage notification (script function parties::enableDamageNotify; on by default).
void do_party_enableDamageNotify(bool on);
bool do_party_isDamageNotifyOn();
void do_party_notifyDamage(int32_t party, int32_t damage);

// The damage text of debug variable 538 (1, 2, any other non-zero value the long form), with
// percentages of the object's maximum energy (0 where that is 0).
std::string damageText(int32_t setting, int32_t damage, float rate, int32_t maxEnergy);

}  // namespace zq
