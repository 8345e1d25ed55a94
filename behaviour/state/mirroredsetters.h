#pragma once
// The attribute setters mirrored to peers: each stores one attribute of an object and, on the
// host, records it as a scheduled game message behind the object prefix. The client's dispatcher
// actions (registered below) apply the received values through the same setters.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CNetMsgDispatcher;

// Sub-codes of NETMSG_SETOBJECTLONG.
enum ObjectLongCode : uint8_t {
    kLongColor = 0,
    kLongParty = 1,
    kLongPartyAndDisguise = 2,
    kLongGuardRef = 3,
    kLongActivity = 4,
    kLongHandlerWord = 5,
    kLongPush = 6,
    kLongPosition = 7,
    kLongRallyPoint = 8,
    kLongParamWord4 = 9,
    kLongLocked = 160,
    kLongShield = 161,
};

// Directions are taken modulo 32.
int16_t direction32(int32_t d);

void do_obj_setAllDirections(_OBJECT* object, int32_t d, bool mirror);
void do_obj_setDriveDirectionWanted(_OBJECT* object, int32_t d, bool mirror);
void do_obj_setAimDirectionWanted(_OBJECT* object, int32_t d, bool mirror);
// Turns the wanted drive direction towards the other object's map point (always mirrored).
void do_obj_faceObject(_OBJECT* object, const _OBJECT* other);
void do_obj_setChangeAimDirSpeed(_OBJECT* object, int16_t v);
void do_obj_setChangeDriveDirSpeed(_OBJECT* object, int16_t v);
// Stores a and b; the message carries b before a.
void do_obj_setSightRange(_OBJECT* object, int16_t a, int16_t b);
void do_obj_setOperatingMode(_OBJECT* object, int16_t mode);
void do_obj_setCurrentWeapon(_OBJECT* object, int16_t weapon);
void do_obj_setParamWord4(_OBJECT* object, int32_t value);
// Null clears the number and keeps the old unique id; the message carries -1 then.
void do_obj_setGuardRef(_OBJECT* object, const _OBJECT* other);
void do_obj_setParent(_OBJECT* object, const _OBJECT* other);
// Cut at 1.0; a message only when the byte (factor x 255) changes.
void do_obj_setProgressFactor(_OBJECT* object, float factor);
// Adds delta to the build points received (nothing for 0) and always sends the new total.
void do_obj_addBuildStatus(_OBJECT* object, int32_t delta);

// The byte of a progress factor on the wire.
uint8_t progressByte(float factor);

// Client actions of the mirrored attribute messages (setters, energy, flags, locks, activity,
// push) for a dispatcher.
void RegisterObjectAttributeActions(CNetMsgDispatcher& dispatcher);

}  // namespace zq
