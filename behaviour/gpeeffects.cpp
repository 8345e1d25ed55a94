// GPE effect ends and periodic effects of the behaviour code (first forms).
#include "behaviour/gpeeffects.h"

namespace zq {

void do_obj_gpeSwitchOff(_OBJECT*)
{
}

void do_obj_gpePeriodic(_OBJECT*, uint8_t, int32_t)
{
}

void do_squad_returnParty(_OBJECT*, int32_t)
{
}

}  // namespace zq
