// The attribute setters mirrored to peers.
#include "behaviour/state/mirroredsetters.h"

#include "objects/messages/groupmessages.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <algorithm>

namespace zq {

namespace {

// Stores single attributes on an object and passes each change to writeHostObjectMessage. Some
// setters send on every call, others only when the stored value or its byte on the wire changes.
// Directions are first brought into 0..31, and other objects are named by their host number. Most
// of these setters are also what the client's message actions call, so a change to stored or sent
// values has to suit both ends.
constexpr int32_t kDirections = 32;
constexpr float kProgressScale = 255.0f;

// A reference to other, or number -1 with the old unique id kept.
void setReference(_REFOBJ& ref, const _OBJECT* other)
{
    if (!other) {
        // Only the number marks the reference as empty; lUniqueId still holds the previous
        // object's id and must not be read as a sign of a target.
        ref.sObjNr = -1;
        return;
    }
    ref.sObjNr = other->sObjNr;
    ref.lUniqueId = other->lUniqueId;
}

int16_t numberOrNone(const _OBJECT* other)
{
    // The host's number is sent, not the local sObjNr, because the receiver looks the object up by
    // host number.
    return other ? other->sHostObjNr : int16_t(-1);
}

// Stores a wanted direction when it changes; the message only then.
template <uint16_t Op>
void setWantedDirection(_OBJECT* object, int16_t _OBJECT::*field, int32_t d, bool mirror)
{
    const int16_t dir = direction32(d);
    // Compared after wrapping, so 33 requested while 1 is stored counts as no change.
    if (!object || object->*field == dir)
        return;
    object->*field = dir;
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<Op>{uint8_t(dir)});
}

}  // namespace

int16_t direction32(int32_t d)
{
    // The remainder of a negative number is negative in C++: -1 gives -1, then 31 after adding 32.
    // The outer remainder brings positive input back, as 1 becomes 33 and then 1.
    return int16_t(((d % kDirections) + kDirections) % kDirections);
}

uint8_t progressByte(float factor)
{
    // Cuts the fraction off: 0.5 gives 127, and only a full 1.0 gives 255.
    return uint8_t(int32_t(factor * kProgressScale));
}

void do_obj_setAllDirections(_OBJECT* object, int32_t d, bool mirror)
{
    if (!object)
        return;
    const int16_t dir = direction32(d);
    // Current and wanted directions are set alike, so no turn is left to make. Unlike the wanted
    // setters this sends even when nothing changed.
    object->sDriveDirection = dir;
    object->sAimDirection = dir;
    object->sDriveDirectionWanted = dir;
    object->sAimDirectionWanted = dir;
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<NETMSG_SETALLDIRECTIONS>{uint8_t(dir)});
}

void do_obj_setDriveDirectionWanted(_OBJECT* object, int32_t d, bool mirror)
{
    setWantedDirection<NETMSG_SETDRIVEDIRECTIONWANTED>(object, &_OBJECT::sDriveDirectionWanted, d, mirror);
}

void do_obj_setAimDirectionWanted(_OBJECT* object, int32_t d, bool mirror)
{
    setWantedDirection<NETMSG_SETAIMDIRECTIONWANTED>(object, &_OBJECT::sAimDirectionWanted, d, mirror);
}

void do_obj_faceObject(_OBJECT* object, const _OBJECT* other)
{
    if (!object || !other)
        return;
    const float dx = objectMapX(*other) - objectMapX(*object);
    const float dy = objectMapY(*other) - objectMapY(*object);
    do_obj_setDriveDirectionWanted(object, CDirection32::vectorToDir32u(dx, dy), true);
}

void do_obj_setChangeAimDirSpeed(_OBJECT* object, int16_t v)
{
    if (!object)
        return;
    object->sAimTurnPeriod = v;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETCHANGEAIMDIRSPEED>{v});
}

void do_obj_setChangeDriveDirSpeed(_OBJECT* object, int16_t v)
{
    if (!object)
        return;
    object->sDriveTurnPeriod = v;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETCHANGEDRIVEDIRSPEED>{v});
}

void do_obj_setSightRange(_OBJECT* object, int16_t a, int16_t b)
{
    if (!object)
        return;
    object->sSightRange[0] = a;
    object->sSightRange[1] = b;
    // ApplySightRange passes the fields back in swapped order; the two places must change
    // together.
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETSIGHTRANGE>{b, a});
}

void do_obj_setOperatingMode(_OBJECT* object, int16_t mode)
{
    if (!object)
        return;
    object->sOperatingMode = mode;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOPERATINGMODE>{mode});
}

void do_obj_setCurrentWeapon(_OBJECT* object, int16_t weapon)
{
    if (!object || object->sWeaponType == weapon)
        return;
    object->sWeaponType = weapon;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETCURRENTWEAPON>{weapon});
}

void do_obj_setParamWord4(_OBJECT* object, int32_t value)
{
    if (!object || object->lLongValue == value)
        return;
    object->lLongValue = value;
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJECTLONG>{kLongParamWord4, value});
}

void do_obj_setGuardRef(_OBJECT* object, const _OBJECT* other)
{
    if (!object)
        return;
    setReference(object->guardRef, other);
    // Null travels as -1, which the receiver's localObject turns into null again, clearing the
    // reference there too.
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJECTLONG>{kLongGuardRef, int32_t(numberOrNone(other))});
}

void do_obj_setParent(_OBJECT* object, const _OBJECT* other)
{
    if (!object)
        return;
    setReference(object->parentRef, other);
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETPARENT>{numberOrNone(other)});
}

void do_obj_setProgressFactor(_OBJECT* object, float factor)
{
    if (!object)
        return;
    const float next = std::min(factor, 1.0f);
    // The old byte must be taken before fProgress is overwritten. Going from 0.5 to 0.501 stays at
    // byte 127 and is stored without a message; 0.502 gives 128 and is sent.
    const uint8_t before = progressByte(object->fProgress);
    object->fProgress = next;
    if (progressByte(next) != before)
        writeHostObjectMessage(*object, NetMsg<NETMSG_SETPROGRESSFACTOR>{progressByte(next)});
}

void do_obj_addBuildStatus(_OBJECT* object, int32_t delta)
{
    if (!object)
        return;
    // Wrapping: a received total far from the current one lands exactly on that total.
    object->lBuildPointsReceived = int32_t(uint32_t(object->lBuildPointsReceived) + uint32_t(delta));
    // The total is sent rather than the delta, so receiving the same message twice leaves the
    // client's value unchanged.
    writeHostObjectMessage(*object, NetMsg<NETMSG_SETCURRBUILDSTATUS>{object->lBuildPointsReceived});
}

}  // namespace zq
