// Energy changes with their threshold events and messages.
#include "behaviour/combat/energy.h"

#include "behaviour/events/events.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Differences below this fit the single byte of the add and subtract messages, so 255 is the
// largest sent that way.
constexpr int32_t kByteChangeLimit = 256;

struct Threshold {
    float fraction;
    int32_t fallEvent;
    int32_t riseEvent;
};
// In the order a fall checks them; a rise checks them the other way round.
constexpr Threshold kThresholds[] = {{0.75f, 400, 402}, {0.5f, 404, 401}, {0.25f, 403, 405}};

void sendEnergyChange(const _OBJECT& object, int32_t oldEnergy, int32_t newEnergy)
{
    // Larger steps send the new energy itself: 300 to 44 is a change of -256, so the message
    // carries 44.
    const int32_t d = newEnergy - oldEnergy;
    if (d > 0 && d < kByteChangeLimit)
        writeHostObjectMessage(object, NetMsg<NETMSG_ADDENERGY>{uint8_t(d)});
    else if (d < 0 && -d < kByteChangeLimit)
        writeHostObjectMessage(object, NetMsg<NETMSG_SUBENERGY>{uint8_t(-d)});
    else
        writeHostObjectMessage(object, NetMsg<NETMSG_SETENERGY>{int16_t(newEnergy)});
}

}  // namespace

int32_t do_type_getMaxEnergy(int32_t type)
{
    const int32_t c = typeLong(type, kColEnergy);
    switch (typeLong(type, kColClass)) {
    case 3:
        // The product is truncated, not rounded: 25 times 1.5 is 37.5 and gives 37.
        return int32_t(float(c) * settingsFloat(kColEnergyFactorUnits));
    case 4:
    case 5:
        return int32_t(float(c) * settingsFloat(kColEnergyFactorBuildings));
    default:
        return c;
    }
}

int32_t do_obj_getMaxEnergy(const _OBJECT* object)
{
    if (!object)
        return 0;
    if (typeLong(object->sGroup, kColClass) == 1)
        return object->sMaxEnergy;
    return do_type_getMaxEnergy(object->sGroup);
}

// The energy passed in is the value before the change, and the new value is not clamped. With
// maximum 100, going from 80 by -40 compares 0.8 with 0.4 and fires 400, then 404.
void do_obj_fireEnergyEvents(_OBJECT* object, int32_t delta, int32_t energy)
{
    const int32_t maximum = do_obj_getMaxEnergy(object);
    if (!object || delta == 0 || maximum <= 0)
        return;
    const float e = float(energy) / float(maximum);
    const float f = float(energy + delta) / float(maximum);
    if (delta < 0) {
        // Landing exactly on a threshold is not yet a fall below it, while a rise that lands on it
        // counts as reached. One large change can fire several events.
        for (const Threshold& t : kThresholds)
            if (e >= t.fraction && f < t.fraction)
                do_event_fire(object, t.fallEvent, false);
        return;
    }
    for (auto t = std::rbegin(kThresholds); t != std::rend(kThresholds); ++t)
        if (e < t->fraction && f >= t->fraction)
            do_event_fire(object, t->riseEvent, false);
}

void do_obj_addEnergy(_OBJECT* object, int32_t delta)
{
    if (!object)
        return;
    const int32_t before = object->sEnergy;
    // The events run before the new energy is stored, so their handlers still read the old value
    // in the object.
    do_obj_fireEnergyEvents(object, delta, before);
    // A negative maximum would give std::clamp an upper bound below its lower one, which is
    // undefined.
    const int32_t maximum = std::max(do_obj_getMaxEnergy(object), 0);
    const int32_t after = std::clamp(before + delta, 0, maximum);
    object->sEnergy = uint16_t(after);
    // The message carries the change left after clamping, and an object already at its limit sends
    // nothing.
    if (after != before)
        sendEnergyChange(*object, before, after);
}

void do_obj_addEnergyF(_OBJECT* object, float delta)
{
    // Truncated toward zero; NaN and values beyond the 32-bit range change nothing.
    if (!(std::fabs(delta) < 2147483648.0f))
        return;
    // Fractions are dropped, not saved up: repeated calls with 0.4 never change the energy, and
    // -1.7 takes 1 point.
    if (const auto whole = int32_t(delta))
        do_obj_addEnergy(object, whole);
}

}  // namespace zq
