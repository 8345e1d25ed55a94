// The area query over the main pool in object-number order.
#include "objects/areaobjects.h"

#include "objects/mainpool.h"
#include "objects/objectworld.h"

namespace zq {

// Walks the pool by index and appends matches in that order, behind whatever the vector already
// holds.
void collectObjectsInArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::vector<_OBJECT*>& out)
{
    CObjectWorld& world = objectWorld();
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        _OBJECT* object = world.mainObject(i);
        if (!object || object->lUniqueId == -1 || object->bDeleted)
            continue;
        const float x = objectMapX(*object);
        const float y = objectMapY(*object);
        // Both ends of each interval count, so an object exactly on x1 matches, while swapped
        // corners match nothing.
        if (x >= float(x0) && x <= float(x1) && y >= float(y0) && y <= float(y1))
            out.push_back(object);
    }
}

}  // namespace zq
