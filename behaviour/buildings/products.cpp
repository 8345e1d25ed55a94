// Products and their holders (least form).
#include "behaviour/buildings/products.h"

#include "objects/world/objectworld.h"

namespace zq {

bool do_obj_isRallyTargetLive(const _OBJECT* holder)
{
    const _OBJECT* target = holder ? getRefObjectLive(holder->rallyTarget) : nullptr;
    return target && !target->bDeleted;
}

_OBJECT* do_obj_createProduct(int32_t, _OBJECT*)
{
    return nullptr;
}

int32_t do_obj_createAllProducts(_OBJECT*)
{
    return 0;
}

int32_t do_obj_releaseNextProduct(_OBJECT*)
{
    return 1;
}

bool do_obj_holdsAny(const _OBJECT*)
{
    return false;
}

int16_t do_obj_getFirstHeld(const _OBJECT*)
{
    return -1;
}

bool do_obj_hasProductionWork(const _OBJECT*)
{
    return false;
}

void do_obj_startResearch(_OBJECT*) {}

void do_obj_checkResearchLink(_OBJECT*) {}

}  // namespace zq
