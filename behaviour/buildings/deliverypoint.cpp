// The delivery point of a producing building (least form).
#include "behaviour/buildings/deliverypoint.h"

#include "objects/world/objectworld.h"

namespace zq {

void setObjectLong(int32_t y, int32_t x, _OBJECT* factory, const _OBJECT* target)
{
    if (!factory)
        return;
    factory->sDestMode = kDestModeDelivery;
    factory->sRallyX = int16_t(x);
    factory->sRallyY = int16_t(y);
    setRefFromObject(factory->rallyTarget, target);
}

}  // namespace zq
