// The least building creation: no building is created yet.
#include "behaviour/buildings/buildingcreation.h"

namespace zq {

_OBJECT* do_obj_createBuilding(int32_t, int32_t, int32_t, int16_t, const char*, const char*)
{
    return nullptr;
}

}  // namespace zq
