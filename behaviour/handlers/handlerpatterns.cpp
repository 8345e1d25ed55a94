// The shared patterns of the native type handlers.
#include "behaviour/handlers/handlerpatterns.h"

#include "behaviour/combat/damage.h"
#include "behaviour/events/events.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "objects/messages/groupmessages.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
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
    // CLine takes its points as x1, y1, x2, y2, so the two middle values swap: stored values 10,
    // 30, 5, 25 give the segment from (10, 5) to (30, 25).
    return CLine(v[0], v[2], v[1], v[3]);
}

}  // namespace

CHandlerSearch::CHandlerSearch(std::source_location where) : m_list(GetNextFreeObjectPtrs())
{
    // The default argument of the constructor is evaluated where the search is created, so this
    // line number is the handler's and shows who holds a list.
    LockAndClearObjectPtrs(m_list, kSearchSource, int32_t(where.line()));
}

CHandlerSearch::~CHandlerSearch()
{
    // The entries are cleared while the list is still reserved; once released, another search may
    // take it.
    clearObjectPtrs(m_list);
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
    // The damage is passed on as 16 bits, so the table value must not exceed 32767.
    const auto damage = int16_t(typeLong(object->sGroup, kColHandlerParams, 1));
    const auto x = int32_t(objectMapX(*object));
    const auto y = int32_t(objectMapY(*object));
    {
        // The inner block ends the search before event 359 fires, so the list is free again for
        // whatever handles that event.
        CHandlerSearch search;
        search.collectHostileAround(*object, radius, object->sParty);
        forEachObjectPtr(search.list(), [&](_OBJECT* target) {
            // A target behind something that blocks the line from the blast's centre takes no
            // damage, but the walk goes on to the next one.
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
    // The mask wraps out-of-range directions into the table: 33 becomes 1 and -1 becomes 31.
    const int32_t d = direction & 31;
    const float dx = dirX32[d] * halfLength;
    const float dy = dirY32[d] * kDiamondHalf * halfLength;
    const float x = objectMapX(*object);
    const float y = objectMapY(*object);
    // The object's position is the middle of the line, so its full extent is twice the half-length
    // before the y component is halved.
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
    // Starting from 0, ten objects in a row get 0, 100 and so on up to 900, and the eleventh gets
    // 0 again. At phase 900 the timers are set to 900 and 450. A null object uses up no phase.
    phase = (phase + kTimerPhaseStep) % kTimerPhaseCycle;
}

namespace {

constexpr int32_t kEventStopsFiring = 382;
constexpr uint32_t kAttr3Firing = 1u << 5;
constexpr uint32_t kAttr3ModeNotZero = 1u << 6;
constexpr uint32_t kAttr3FiringHeld = 1u << 16;
constexpr uint32_t kAttr3NotBuilt = 1u << 22;

}  // namespace

void setWeaponEnabled(_OBJECT* object, bool enabled)
{
    const uint32_t before = object->lObjAttribs4;
    if (enabled)
        object->lObjAttribs4 |= kAttr4WeaponReady;
    else
        object->lObjAttribs4 &= ~kAttr4WeaponReady;
    // Comparing with the earlier bits means that repeated calls with the same value send nothing.
    if (before != object->lObjAttribs4)
        writeHostObjectMessage(*object, NetMsg<NETMSG_SETATTRS4>{attribs4Wire(*object)});
}

void stopFiring(_OBJECT* object)
{
    // The event fires while the firing bits are still set, and only if the object was firing; the
    // link is dropped either way.
    if (object->lObjAttribs3 & kAttr3Firing)
        do_event_fire(object, kEventStopsFiring, false);
    object->lObjAttribs3 &= ~(kAttr3Firing | kAttr3FiringHeld);
    dropLinkedObject(object);
}

void setModeNotZeroBit(_OBJECT* object)
{
    if (object->sOperatingMode != 0)
        object->lObjAttribs3 |= kAttr3ModeNotZero;
    else
        object->lObjAttribs3 &= ~kAttr3ModeNotZero;
}

bool repairableNow(const _OBJECT& object)
{
    return !(object.lObjAttribs3 & kAttr3NotBuilt) && object.sEnergy < object.sMaxEnergy;
}

_OBJECT* nearestOwnReadyObject(const _OBJECT& object, int32_t reach)
{
    const float x = objectMapX(object);
    const float y = objectMapY(object);
    CHandlerSearch search;
    collectTObjectsInRadius(search.list(), int32_t(x), int32_t(y), reach);
    // The squared distance orders the objects just as the distance would, without a root: offsets
    // 3 and 4 give 25.
    sortObjectPtrs(search.list(), [x, y](const _OBJECT* o) {
        const float dx = objectMapX(*o) - x;
        const float dy = objectMapY(*o) - y;
        return dx * dx + dy * dy;
    });
    _OBJECT* found = nullptr;
    forEachObjectPtr(search.list(), [&](_OBJECT* o) {
        // The list is sorted nearest first, so the first match is the answer and later ones are
        // passed over. The object itself would come first at distance 0, hence the identity test.
        if (!found && o != &object && o->sParty == object.sParty && !(o->lObjAttribs3 & kAttr3NotBuilt) &&
            do_obj_isSelectable(o))
            found = o;
        return 1;
    });
    return found;
}

}  // namespace zq
