// GPE effect ends and periodic effects of the behaviour code (first forms).
#include "behaviour/gpeeffects.h"

namespace zq {

void do_obj_gpeSwitchOff(_OBJECT*)
{
}

void do_obj_setFlag92Bit26(_OBJECT* object, bool on)
{
    if (!object)
        return;
    if (on)
        object->lObjAttribs4 |= 1u << 26;
    else
        object->lObjAttribs4 &= ~(1u << 26);
}

void do_obj_gpePeriodic(_OBJECT*, uint8_t, int32_t)
{
}

void do_squad_returnParty(_OBJECT*, int32_t)
{
}

}  // namespace zq
