// Filter and action callbacks over object-pointer lists, their sort keys and the draw-list order.
#include "objects/queries/objectptrcallbacks.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/push.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/events/events.h"
#include "behaviour/squads/squadleader.h"
#include "commands/session/sessioncontrol.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/weapons.h"
#include "objects/queries/lineoffire.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zq {

namespace {

// Provides small callbacks that walks over object lists apply to one object at a time, to filter a
// list, change the object or gather a total. The filters return 1 when they add or remove the
// object and 0 when they leave the list alone, so a walk can add the answers up to a count. The
// remove filters share removeWhen, which takes the condition for dropping the object, not for
// keeping it. Sort keys, a splash hit with its line-of-fire test, container loading and the
// draw-list order complete the set.
constexpr int16_t kVoiceEvent306 = 306;

constexpr uint32_t kAttr2Damageable = 1u << 19;
constexpr uint32_t kAttr2ImmuneWhileHeld = 1u << 3;
constexpr uint32_t kAttr2NewPartyObject = 1u << 25;
constexpr uint32_t kAttr3Hidden = 1u << 23;
constexpr uint32_t kAttr3NoProcess = 1u << 25;
constexpr uint32_t kDisplayLoaded = 1u << 5;
constexpr int32_t kFirstCheckTicker = 9;

int32_t removeWhen(bool condition, _OBJECT* object, _OBJECTPTRS* list)
{
    if (!condition)
        return 0;
    removeFromObjectPtrs(list, object);
    return 1;
}

}  // namespace

// Takes a packed cell, column in the low 16 bits and row in the high ones, the form listCentreCell
// returns: 0x00050003 becomes x = 48, y = 80. The mask after the shift removes the sign bits of a
// negative value.
int32_t objectDistanceToPacked(const _OBJECT& object, int32_t point)
{
    return objectDistanceTo(object, 16 * (point & 0xffff), 16 * ((point >> 16) & 0xffff));
}

// Leaves out the square root, since the square orders distances just as well: offsets of 3 and 4
// give 25. The sum wraps from a distance of 65536 units on, and the order no longer holds there.
uint32_t distanceSqToPoint(const _OBJECT* object, int32_t x, int32_t y)
{
    const int32_t dx = truncateToLong(double(objectMapX(*object)) - x);
    const int32_t dy = truncateToLong(double(objectMapY(*object)) - y);
    return uint32_t(dx) * uint32_t(dx) + uint32_t(dy) * uint32_t(dy);
}

// Depth fills the upper part of the key and x, in steps of 16 units, breaks ties: depth 100 at x
// 320 gives 6553600 + 20 = 6553620.
uint32_t depthSortKey(const _OBJECT* object)
{
    const double depth = double(objectMapY(*object)) + object->sDrawBias + object->sHeight;
    return uint32_t(truncateToLong(depth * 65536.0 + double(objectMapX(*object)) * 0.0625));
}

// Objects whose queue flag is 1 get key 0; the others follow their route start time.
uint32_t stateListKey(const _OBJECT* object)
{
    return object->lQueueFlag == 1 ? 0u : uint32_t(object->lRouteStartTime + 10);
}

uint32_t targetScoreKey(const _OBJECT* object)
{
    return uint32_t(object->lTargetScore);
}

int32_t addToListCallback(_OBJECT* object, _OBJECTPTRS* list)
{
    addToObjectPtrs(object, list);
    return 1;
}

int32_t removeFromListCallback(_OBJECT* object, _OBJECTPTRS* list)
{
    removeFromObjectPtrs(list, object);
    return 1;
}

int32_t addIfOpsIdMatches(_OBJECT* object, _OBJECTPTRS* list, int32_t opsId)
{
    if (object->sOpsId != opsId)
        return 0;
    addToObjectPtrs(object, list);
    return 1;
}

// Party -1 accepts every party.
int32_t addIfTypeMatches(_OBJECT* object, _OBJECTPTRS* list, int32_t type, int32_t party)
{
    if (!object->bSelectable || object->sGroup != type || object->bDeleted)
        return 0;
    if (party != -1 && object->sParty != party)
        return 0;
    addToObjectPtrs(object, list);
    return 1;
}

// An object exactly at the radius stays in the list, here and in removeIfInsideRadius: both
// comparisons are strict.
int32_t removeIfOutsideRadius(_OBJECT* object, _OBJECTPTRS* list, int32_t point, int32_t radius)
{
    return removeWhen(objectDistanceToPacked(*object, point) > radius, object, list);
}

int32_t removeIfInsideRadius(_OBJECT* object, _OBJECTPTRS* list, int32_t point, int32_t radius)
{
    return removeWhen(objectDistanceToPacked(*object, point) < radius, object, list);
}

int32_t removeIfPartyDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t party)
{
    return removeWhen(object->sParty != party, object, list);
}

int32_t removeIfTypeDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t type)
{
    return removeWhen(object->sGroup != type, object, list);
}

int32_t removeIfTypeValueDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t value)
{
    return removeWhen(getTypeClass(object->sGroup) != value, object, list);
}

// Needs every bit of the mask; a mask of 0 therefore matches, and removes, every object.
int32_t removeIfAllFlagsSet(_OBJECT* object, _OBJECTPTRS* list, uint32_t mask)
{
    return removeWhen((object->lObjAttribs2 & mask) == mask, object, list);
}

// Applies only to objects with the kAttr3Hidden bit, and only when both parties are above 0;
// everything else stays in the list whatever the relation.
int32_t removeIfHostileTo(_OBJECT* object, _OBJECTPTRS* list, int32_t party)
{
    if (!(object->lObjAttribs3 & kAttr3Hidden) || object->sParty <= 0 || party <= 0)
        return 0;
    const uint8_t relation = g_partyRelations.get(object->sParty, party);
    return removeWhen(relation == 0 || relation == 32 || relation == 33, object, list);
}

// An object stays only if all three hold: its type has a class weapon, its no-process bit is clear
// and its type's column 452 is not 0.
int32_t removeIfUnarmed(_OBJECT* object, _OBJECTPTRS* list)
{
    const bool armed = do_type_getClassWeapon(object->sGroup) && !(object->lObjAttribs3 & kAttr3NoProcess) &&
                       typeLong(object->sGroup, 452) != 0;
    return removeWhen(!armed, object, list);
}

int32_t removeAllExcept(_OBJECT* object, const _OBJECT* excluded, _OBJECTPTRS* list)
{
    return removeWhen(object != excluded, object, list);
}

// Holders matter only when both attribute bits are set; a damageable object without the second bit
// stays a valid target however many holders it has.
bool isOccupiedOrUndamageable(const _OBJECT* object)
{
    const uint32_t attribs = object->lObjAttribs2;
    const bool held = (attribs & kAttr2Damageable) && (attribs & kAttr2ImmuneWhileHeld) && holderCount(object) > 0;
    return !(attribs & kAttr2Damageable) || held;
}

int32_t removeIfOccupied(_OBJECT* object, _OBJECTPTRS* list)
{
    return removeWhen(isOccupiedOrUndamageable(object), object, list);
}

// Removes an object only while its timer is running. A timer never started, with elapsed -1 or no
// period, counts as ready.
int32_t removeIfNotReady(_OBJECT* object, _OBJECTPTRS* list)
{
    const _ticker& ticker = object->timers[kFirstCheckTicker];
    const bool started = ticker.elapsed != -1 && ticker.period > 0;
    return removeWhen(started && !ticker.hasExpired(), object, list);
}

int32_t removeIfKindOther(_OBJECT* object, _OBJECTPTRS* list)
{
    const int32_t kind = typeLong(object->sGroup, 468);
    return removeWhen(kind != 0 && kind != 2, object, list);
}

// Traces from the blast point to the object with both ends at ground level, so rising ground in
// between can block it. The object may stand on a blocking cell, but the blast point may not. The
// coordinates are map units and are divided into cells here.
bool isBlastLineClear(const _OBJECT& object, int32_t x, int32_t y)
{
    LineOfFireResult result;
    return traceLineOfFire(x / kLineOfFireCell, y / kLineOfFireCell, 0, int32_t(objectMapX(object)) / kLineOfFireCell,
                           int32_t(objectMapY(object)) / kLineOfFireCell, 0, result, true, false);
}

// Here the point packs map units, not cells as in the radius filters. Damage is scaled by the
// object's factor for the kind, so 10 at 0.5 becomes 5. The return value is 0 only for no object
// or a blocked line; a hit that do_obj_hit answers with false still returns 1, but skips the push.
int32_t splashHitCallback(_OBJECT* object, int16_t damage, int32_t kind, int32_t point, int32_t push)
{
    if (!object)
        return 0;
    const auto amount = int16_t(truncateToLong(double(damage) * double(do_type_getFloatB(object, kind))));
    const int32_t x = point & 0xFFFF;
    const int32_t y = (point >> 16) & 0xFFFF;
    // Only kind 1 is stopped by terrain; the other kinds reach the object without a trace.
    if (kind == 1 && !isBlastLineClear(*object, x, y))
        return 0;
    if (!do_obj_hit(object, nullptr, int16_t(kind), amount, 1.0f, 0))
        return 1;
    float dx = objectMapX(*object) - float(x);
    float dy = objectMapY(*object) - float(y);
    const float length = std::hypot(dx, dy);
    // An object exactly on the blast point has no direction; the test avoids a division by zero
    // and leaves the direction at 0, 0.
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    // Push arrives in hundredths: 150 becomes 1.5, directed away from the blast point.
    do_obj_push(object, dx, dy, float(push) / 100.0f);
    return 1;
}

// Leaves the number of list members whose order target is this object in lSortValue, where a later
// sort can read it.
int32_t countTargetingCallback(_OBJECT* object, const _OBJECTPTRS* list)
{
    object->lSortValue = forEachObjectPtr(
        list, [object](const _OBJECT* member) { return member->orderTarget.sObjNr == object->sObjNr ? 1 : 0; });
    return 1;
}

// Adds to the caller's sums, which must be set beforehand. Height moves y upwards: y 200 with
// height 100 adds 114.
int32_t sumPositionCallback(_OBJECT* object, int32_t& xSum, int32_t& ySum)
{
    xSum += truncateToLong(double(objectMapX(*object)));
    ySum += truncateToLong(double(objectMapY(*object)) - double(object->sHeight) / 1.176);
    return 1;
}

// Grows rect to take in this object, so one walk gives the box around a whole list. The caller
// starts with INT32_MAX entries; even one of them makes the first object replace the whole
// rectangle. Half sizes are whole numbers, so a width of 33 at x 100 gives 84 to 116.
int32_t getObjectScreenRect(_OBJECT* object, int32_t rect[4])
{
    const int32_t x = truncateToLong(double(objectMapX(*object)));
    const int32_t y = truncateToLong(double(objectMapY(*object)) - double(object->sHeight) / 1.176);
    const int32_t halfW = typeLong(object->sGroup, kColBoxWidth) / 2;
    const int32_t halfH = typeLong(object->sGroup, kColBoxHeight) / 2;
    const int32_t mine[4] = {x - halfW, y - halfH, x + halfW, y + halfH};
    const bool unset = rect[0] == INT32_MAX || rect[1] == INT32_MAX || rect[2] == INT32_MAX || rect[3] == INT32_MAX;
    if (unset) {
        for (int32_t i = 0; i < 4; ++i)
            rect[i] = mine[i];
        return 1;
    }
    rect[0] = std::min(rect[0], mine[0]);
    rect[1] = std::min(rect[1], mine[1]);
    rect[2] = std::max(rect[2], mine[2]);
    rect[3] = std::max(rect[3], mine[3]);
    return 1;
}

int32_t clearFlagsCallback(_OBJECT* object, uint32_t mask)
{
    object->lObjAttribs2 &= ~mask;
    return 1;
}

int32_t setBarFlagCallback(_OBJECT* object, int32_t flag)
{
    object->bBarFlag = flag != 0 ? 1 : 0;
    return 1;
}

int32_t raiseObjectEvent(_OBJECT* object, int32_t event, int32_t flag)
{
    // The squad's leader answers for it; a type of column 102 answers as well.
    if (event == kVoiceEvent306 && object) {
        const bool leader = css_isSessionActive() ? do_squad_isLeader(object) : do_squad_isLeaderFree(object);
        if (leader || typeHas(object->sGroup, kColThreeFloats))
            playObjectVoice(object, kVoiceEvent306);
    }
    // The event fires for every object, whether or not the voice was played.
    do_event_fire(object, event, flag != 0);
    return 1;
}

// Steps through parties 0 to 8 and wraps from 8 to 0. Returning 0 keeps the object out of a walk's
// count.
int32_t cycleObjectParty(_OBJECT* object)
{
    do_obj_setParty(object, (object->sParty + 1) % 9, true);
    return 0;
}

int32_t loadIntoContainerCallback(_OBJECT* object, _OBJECT* container, int32_t limit)
{
    const int32_t distance =
        objectDistanceTo(*object, truncateToLong(double(objectMapX(*container))),
                         truncateToLong(double(objectMapY(*container))));
    // A reference, so the increment below changes the container's own counter. With a limit of 4,
    // a container at 3 takes one more object and then refuses.
    int16_t& loadCount = container->sSpecialCounters[1];
    if (distance > 128 || loadCount >= limit)
        return 0;
    ++loadCount;
    // From here on isOccupiedOrUndamageable is true for the loaded object, so removeIfOccupied
    // drops it from lists. The checks above come first, so a refused object is left unchanged.
    object->lObjAttribs2 &= ~kAttr2Damageable;
    object->lDisplayFlags |= kDisplayLoaded;
    object->cLoadByte = 0;
    object->lLoadWord = 0;
    do_col_add(container, 0, object, true);
    do_obj_addHolder(object, container);
    return 1;
}

// Returns the average cell packed as row * 65536 + column. Objects at x 160 and 320, both at y 80,
// give column 15 and row 5, so 327695. An empty list gives 0, which is also the value of cell (0,
// 0).
int32_t listCentreCell(const _OBJECTPTRS* list)
{
    if (!list || list->lObjectCnt == 0)
        return 0;
    int32_t xSum = 0;
    int32_t ySum = 0;
    forEachObjectPtr(list, [&](const _OBJECT* object) {
        xSum = truncateToLong(double(xSum) + double(objectMapX(*object)) / 16.0);
        ySum = truncateToLong(double(ySum) + double(objectMapY(*object)) / 16.0);
        return 0;
    });
    return (ySum / list->lObjectCnt) * 65536 + xSum / list->lObjectCnt;
}

// Objects already in the list are skipped, so repeated calls add no duplicates, and only additions
// that succeed are counted.
int16_t addNewPartyObjects(const _OBJECTPTRS* partyList, _OBJECTPTRS* list)
{
    return int16_t(forEachObjectPtr(partyList, [list](_OBJECT* object) {
        if (!(object->lObjAttribs2 & kAttr2NewPartyObject) || !object->bSelectable || object->bDeleted ||
            object->bDestroyed || isInObjectPtrs(list, object))
            return 0;
        return addToObjectPtrs(object, list) ? 1 : 0;
    }));
}

void sortDrawListByDepth(_OBJECTPTRS* drawList)
{
    // Key: depth * 65536 + host object number, so that equal depths keep the host's order on
    // every machine.
    std::vector<std::pair<int64_t, _OBJECT*>> keyed;
    keyed.reserve(size_t(drawList ? drawList->lObjectCnt : 0));
    forEachObjectPtr(drawList, [&keyed](_OBJECT* object) {
        const double depth = double(objectMapY(*object)) + object->sDrawBias + object->sHeight;
        // Depth is cut to whole units before scaling, unlike in depthSortKey, so objects within
        // the same unit tie and the host number decides: depth 100.7 with number 12 gives 6553612.
        keyed.emplace_back(int64_t(truncateToLong(depth)) * 65536 + object->sHostObjNr, object);
        return 0;
    });
    sortObjectPtrsByKeys(drawList, keyed);
}

}  // namespace zq
