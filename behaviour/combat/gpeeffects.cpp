// GPE effect ends and periodic effects of the behaviour code (first forms).
#include "behaviour/combat/gpeeffects.h"

#include "behaviour/combat/damage.h"
#include "behaviour/weapons/weapons.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cstdint>

namespace zq {

void do_obj_gpeSwitchOff(_OBJECT*)
{
}

namespace {

constexpr uint8_t kGpeTimedState = 4;
constexpr int32_t kColTimedState = 531;  // settings row: value 0 the duration, value 1 the decay

}  // namespace

void do_obj_gpePeriodic(_OBJECT* object, _GPEENTRY& entry)
{
    if (entry.cKey == kGpeTimedState)
        do_obj_tickTimedStateEntry(entry, object);
}

void do_obj_tickTimedStateEntry(_GPEENTRY& entry, _OBJECT* object)
{
    if (!object || entry.cKey != kGpeTimedState)
        return;
    const float damage = do_type_getFloatB(object, 3) * float(entry.lValue);
    do_obj_hit(object, nullptr, 0, int16_t(std::clamp(damage, float(INT16_MIN), float(INT16_MAX))), 1.0f, 0);
    entry.lValue = int32_t(float(entry.lValue) * settingsFloat(kColTimedState, 1));
}

void do_squad_returnParty(_OBJECT*, int32_t)
{
}

}  // namespace zq
