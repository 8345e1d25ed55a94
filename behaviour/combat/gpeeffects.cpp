// GPE effect ends and periodic effects of the behaviour code (first forms).
#include "behaviour/combat/gpeeffects.h"

#include "behaviour/combat/damage.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/weapons/groundtargets.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/objext.h"
#include "behaviour/weapons/weapons.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cstdint>

namespace zq {

void do_obj_gpeSwitchOff(_OBJECT* object)
{
    // Key 3 is the snare's hold: the caught building's cut-off ends with it.
    if (object && (object->lObjAttribs4 & kAttr4Bit29))
        do_obj_setFlag92Bit29(object, false);
}

namespace {

constexpr uint8_t kGpeTimedState = 4;
constexpr int32_t kColTimedState = 531;  // settings row: value 0 the duration, value 1 the decay
// A value of 0x05000000 names party 5.
constexpr int32_t kConversionPartyShift = 24;
constexpr uint32_t kAttr4ConversionBits = (1u << 30) | kAttr4Captured;
// Keeps bits 27 to 31 of lObjAttribs4 once they are shifted into a byte; bits 24 to 26 are left
// out of the message.
constexpr uint32_t kAttribs4ReturnMask = 0xF8;

}  // namespace

void do_obj_gpePeriodic(_OBJECT* object, _GPEENTRY& entry)
{
    // Entries with other keys have no periodic effect here and stay unchanged.
    if (entry.cKey == kGpeTimedState)
        do_obj_tickTimedStateEntry(entry, object);
}

void do_obj_tickTimedStateEntry(_GPEENTRY& entry, _OBJECT* object)
{
    if (!object || entry.cKey != kGpeTimedState)
        return;
    // With value 200 and defence 0.5 the hit is 100; a decay factor of 0.9 then leaves 180 for the
    // next period.
    const float damage = do_type_getFloatB(object, 3) * float(entry.lValue);
    // Clamped first, since converting a float outside the int16_t range is undefined. Kind 0
    // without an attacker means no absorb request is asked and no attacker's key is stored.
    do_obj_hit(object, nullptr, 0, int16_t(std::clamp(damage, float(INT16_MIN), float(INT16_MAX))), 1.0f, 0);
    // Truncation lets a factor below 1 bring the value down to 0 in the end, after which the hits
    // carry no damage.
    entry.lValue = int32_t(float(entry.lValue) * settingsFloat(kColTimedState, 1));
}

void do_squad_returnParty(_OBJECT* object, int32_t value)
{
    if (!object || objectsOnClient() || !do_squad_isLeader(object))
        return;
    do_squad_setLockedFlag(false, object);
    do_obj_setLocked(object, false);
    const int32_t party = int32_t((uint32_t(value) >> kConversionPartyShift) & 0xF);
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        do_obj_setParty(member, party, true);
        // The bits must go before the byte below is built, so that clients receive the cleared
        // state.
        member->lObjAttribs4 &= ~kAttr4ConversionBits;
        const uint8_t high = uint8_t((member->lObjAttribs4 >> 24) & kAttribs4ReturnMask);
        writeHostObjectMessage(*member, NetMsg<NETMSG_SETATTRS4>{high});
    }
}

}  // namespace zq
