// Products and their holders (least form).
#include "behaviour/buildings/products.h"

#include "objects/world/objectworld.h"

namespace zq {

bool do_obj_isRallyTargetLive(const _OBJECT* holder)
{
    const _OBJECT* target = holder ? getRefObjectLive(holder->rallyTarget) : nullptr;
    return target && !target->bDeleted;
}

}  // namespace zq
