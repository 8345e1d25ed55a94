// The area queries over the main pool in object-number order.
#include "objects/queries/areaobjects.h"

#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

namespace zq {

namespace {

// Answers area queries by walking the main pool from index 0 upwards, so results come in
// object-number order and the cost is that of the full pool whatever the area. Each query tests
// liveness first, then the place, and appends to the caller's container without clearing it. The
// two radius queries share one loop and differ in the callback.
bool isLive(const _OBJECT* object)
{
    return object && object->lUniqueId != -1 && !object->bDeleted;
}

// Calls fn for every live object filed in a party grid within the radius of (x, y).
template <typename Fn>
void forEachInRadius(int32_t x, int32_t y, int32_t radius, Fn&& fn)
{
    // Even an object exactly on the point is not found with radius 0.
    if (radius <= 0)
        return;
    CObjectWorld& world = objectWorld();
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        _OBJECT* object = world.mainObject(i);
        if (isLive(object) && (object->lObjAttribs3 & kAttr3InPartyGrid) && objectDistanceTo(*object, x, y) <= radius)
            fn(object);
    }
}

}  // namespace

void collectObjectsInArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::vector<_OBJECT*>& out)
{
    CObjectWorld& world = objectWorld();
    for (int32_t i = 0; i < kMainPoolSize; ++i) {
        _OBJECT* object = world.mainObject(i);
        if (!isLive(object))
            continue;
        const float x = objectMapX(*object);
        const float y = objectMapY(*object);
        // Edges count as inside. The corners must come ordered: with x0 > x1 nothing matches.
        if (x >= float(x0) && x <= float(x1) && y >= float(y0) && y <= float(y1))
            out.push_back(object);
    }
}

void collectObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius)
{
    forEachInRadius(x, y, radius, [list](_OBJECT* object) { addToObjectPtrs(object, list); });
}

void collectHostileObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party,
                                   bool visibleOnly)
{
    forEachInRadius(x, y, radius, [&](_OBJECT* object) {
        if (!isPartyHostile(party, object->sParty))
            return;
        // The range test guards the array index. A party outside it sees nothing, so it gets
        // objects only when visibleOnly is false.
        const bool seen = party >= 0 && party < int32_t(sizeof object->partyVisibility) &&
                          object->partyVisibility[party] != 0;
        if (!visibleOnly || seen)
            addToObjectPtrs(object, list);
    });
}

}  // namespace zq
