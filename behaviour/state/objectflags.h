#pragma once
// Object flags, locks and activity: the lock against orders with its lock party and script
// thread, the attribute bits that fire an event on each change, presence on the map, group-wide
// supply, party and timed-effect operations, the squad's shield and bonus flags, and the activity
// code. Every machine changes its record; only the host writes the messages.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kScriptLockParty = int16_t(0x8000);
inline constexpr uint32_t kAttr2Locked = 1u << 15;
inline constexpr uint32_t kAttr4Bit26 = 1u << 26;
inline constexpr uint32_t kAttr4Bit28 = 1u << 28;
inline constexpr uint32_t kAttr4Bit29 = 1u << 29;
inline constexpr uint32_t kAttr4Captured = 1u << 31;
inline constexpr uint32_t kObjExtShield = 1u << 3;

// The upper 8 bits of lObjAttribs4 masked with 0xF8, as NETMSG_SETATTRS4 carries them.
uint8_t attribs4Wire(const _OBJECT& object);

// Locks and ownership.
void do_obj_setLocked(_OBJECT* object, bool lock);
void do_obj_setLockPartySingle(_OBJECT* object, int16_t party);
void do_squad_setScriptThread(int32_t threadId, _OBJECT* object);

// Attribute bits with events.
void do_obj_setFlag88Bit24(_OBJECT* object, bool on);
void do_obj_setFlag88Bit25(_OBJECT* object, bool on);
// On: timed-effect key 4 with the value (a lower value than the running one changes nothing).
void do_obj_setFlag92Bit26(_OBJECT* object, bool on, int32_t value = 0);
void do_obj_setFlag92Bit28(_OBJECT* object, bool on);
void do_obj_setFlag92Bit29(_OBJECT* object, bool on);

// Presence on the map (lObjAttribs3 bit 26 set: off the map).
void do_obj_setOnMap(_OBJECT* object, bool on, bool mirror);
bool do_obj_isCapturedKind(const _OBJECT* object, int32_t kind);
int16_t do_obj_getStance(const _OBJECT* object);

// Group operations (every member in group order, or the object alone).
void do_squad_setNullSupply(_OBJECT* object);
void do_squad_gpeAdd(_OBJECT* object, uint8_t key, int32_t time, int32_t value);
void do_squad_gpeRemove(_OBJECT* object, uint8_t key);
void do_squad_setParty(_OBJECT* object, int32_t party);
void do_obj_releaseLinksTo(_OBJECT* object);

// Squad shield and bonus.
void do_squad_setShieldFlag(_OBJECT* object, bool on);
bool do_squad_hasShieldFlag(const _OBJECT* object);
void do_squad_clearBonusKind(_OBJECT* object);
float do_obj_getBonusFactor(const _OBJECT* object, int32_t weaponKind);

// Activity: returns the period.
int32_t do_obj_setActivity(int16_t next, int16_t activity, _OBJECT* object, int32_t period);
void do_obj_setHandlerWord(_OBJECT* object, int16_t value);

// Other checks.
void do_obj_syncFlag88Bit24(_OBJECT* object);
void do_obj_checkGuardGround(_OBJECT* object);
bool do_obj_isStandingStill(const _OBJECT* object);
bool do_obj_hasPendingCommand(_OBJECT* object);

}  // namespace zq
