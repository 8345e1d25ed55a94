// The shared patterns of the native type handlers.
#include "behaviour/handlers/handlerpatterns.h"

#include "behaviour/combat/damage.h"
#include "behaviour/events/events.h"
#include "behaviour/state/objecttimers.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/line.h"

namespace zq {

namespace {

constexpr float kDiamondHalf = 0.5f;

// The movement line of this tick as a segment (the line member holds x1, x2, y1, y2).
CLine pathOf(const _OBJECT& shot)
{
    const float* v = shot.line.fValues;
    return CLine(v[0], v[2], v[1], v[3]);
}

}  // namespace

CHandlerSearch::CHandlerSearch(std::source_location where) : m_list(GetNextFreeObjectPtrs())
{
    LockAndClearObjectPtrs(m_list, kSearchSource, int32_t(where.line()));
}

CHandlerSearch::~CHandlerSearch()
{
    releaseObjectPtrs(m_list);
}

void CHandlerSearch::collectAround(const _OBJECT& object, int32_t radius)
{
    collectObjectsInRadius(m_list, int32_t(objectMapX(object)), int32_t(objectMapY(object)), radius);
}

void CHandlerSearch::collectHostileAround(const _OBJECT& object, int32_t radius, int32_t party, bool visibleOnly)
{
    collectHostileObjectsInRadius(m_list, int32_t(objectMapX(object)), int32_t(objectMapY(object)), radius, party,
                                  visibleOnly);
}

void explodeOnDeath(_OBJECT* object)
{
    if (!object)
        return;
    const int32_t radius = typeLong(object->sGroup, kColHandlerParams, 0);
    const auto damage = int16_t(typeLong(object->sGroup, kColHandlerParams, 1));
    const auto x = int32_t(objectMapX(*object));
    const auto y = int32_t(objectMapY(*object));
    {
        CHandlerSearch search;
        search.collectHostileAround(*object, radius, object->sParty);
        forEachObjectPtr(search.list(), [&](_OBJECT* target) {
            if (isBlastLineClear(*target, x, y))
                do_obj_hit(target, nullptr, 0, damage, 1.0f, 0);
            return 1;
        });
    }
    do_event_fire(object, kEventInactivePart, false);
}

void selfDestruct(_OBJECT* object)
{
    if (!object)
        return;
    do_obj_hit(object, nullptr, 0, kSelfDestructDamage, 1.0f, 0);
    do_obj_checkDestroyed(object);
}

bool shieldLineStopsShot(const _OBJECT* object, const _OBJECT* shot, int32_t direction, float halfLength)
{
    if (!object || !shot)
        return false;
    const int32_t d = direction & 31;
    const float dx = dirX32[d] * halfLength;
    const float dy = dirY32[d] * kDiamondHalf * halfLength;
    const float x = objectMapX(*object);
    const float y = objectMapY(*object);
    CLine shield(x - dx, y - dy, x + dx, y + dy);
    CLine path = pathOf(*shot);
    return shield.intersect(path);
}

void applyTimerPhase(_OBJECT* object, int32_t& phase)
{
    if (!object)
        return;
    do_timer_setElapsed(object, 0, phase);
    do_timer_setElapsed(object, 1, phase / 2);
    phase = (phase + kTimerPhaseStep) % kTimerPhaseCycle;
}

}  // namespace zq
