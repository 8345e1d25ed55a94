#pragma once
// Callbacks that queries run over object-pointer lists: filters that narrow a list (each answers
// 1 when it removed or added the object), actions, and the sort keys. Pass them to
// forEachObjectPtr / sortObjectPtrs in a lambda with their arguments.

#include "objects/orders/commandlists.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/geometry/saturate.h"

#include <cmath>
#include <cstdint>

namespace zq {

// A point packed as (y cell) * 65536 + (x cell), cells of 16 map units.
inline int32_t packPoint(int32_t x, int32_t y) { return (y / 16) * 65536 + (x / 16); }
// The integer distance between an object's map point and a map point (16-bit truncations).
// Inline: the radius queries take it for every object of the cells they read.
inline int32_t objectDistanceTo(const _OBJECT& object, int32_t x, int32_t y)
{
    const int16_t dx = int16_t(truncateToLong(double(objectMapX(object))) - x);
    const int16_t dy = int16_t(truncateToLong(double(objectMapY(object))) - y);
    return int16_t(int32_t(std::sqrt(double(dx) * dx + double(dy) * dy)));
}
int32_t objectDistanceToPacked(const _OBJECT& object, int32_t point);
// Whether objectDistanceTo(object, x, y) <= radius, without the square root where the squared
// distance decides it: below (radius + 1)^2 the root is at most radius, from there to 32768^2 it
// is more (a whole square has an exact root); beyond, the distance's 16-bit truncation decides.
inline bool objectWithin(const _OBJECT& object, int32_t x, int32_t y, int32_t radius)
{
    if (radius < 0 || radius >= 32767)
        return objectDistanceTo(object, x, y) <= radius;
    const int16_t dx = int16_t(truncateToLong(double(objectMapX(object))) - x);
    const int16_t dy = int16_t(truncateToLong(double(objectMapY(object))) - y);
    const int64_t squared = int64_t(dx) * dx + int64_t(dy) * dy;
    const int64_t next = int64_t(radius) + 1;
    if (squared < next * next)
        return true;
    if (squared < int64_t(32768) * 32768)
        return false;
    return objectDistanceTo(object, x, y) <= radius;
}


// Sort keys.
uint32_t distanceSqToPoint(const _OBJECT* object, int32_t x, int32_t y);
uint32_t depthSortKey(const _OBJECT* object);
uint32_t stateListKey(const _OBJECT* object);
uint32_t targetScoreKey(const _OBJECT* object);

// Filters.
int32_t addToListCallback(_OBJECT* object, _OBJECTPTRS* list);
int32_t removeFromListCallback(_OBJECT* object, _OBJECTPTRS* list);
int32_t addIfOpsIdMatches(_OBJECT* object, _OBJECTPTRS* list, int32_t opsId);
int32_t addIfTypeMatches(_OBJECT* object, _OBJECTPTRS* list, int32_t type, int32_t party);
int32_t removeIfOutsideRadius(_OBJECT* object, _OBJECTPTRS* list, int32_t point, int32_t radius);
int32_t removeIfInsideRadius(_OBJECT* object, _OBJECTPTRS* list, int32_t point, int32_t radius);
int32_t removeIfPartyDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t party);
int32_t removeIfTypeDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t type);
int32_t removeIfTypeValueDiffers(_OBJECT* object, _OBJECTPTRS* list, int32_t value);
int32_t removeIfAllFlagsSet(_OBJECT* object, _OBJECTPTRS* list, uint32_t mask);
int32_t removeIfHostileTo(_OBJECT* object, _OBJECTPTRS* list, int32_t party);
int32_t removeIfUnarmed(_OBJECT* object, _OBJECTPTRS* list);
int32_t removeAllExcept(_OBJECT* object, const _OBJECT* excluded, _OBJECTPTRS* list);
int32_t removeIfOccupied(_OBJECT* object, _OBJECTPTRS* list);
// What removeIfOccupied removes: not damageable, or immune while held and held.
bool isOccupiedOrUndamageable(const _OBJECT* object);
int32_t removeIfNotReady(_OBJECT* object, _OBJECTPTRS* list);
int32_t removeIfKindOther(_OBJECT* object, _OBJECTPTRS* list);

// Actions.
int32_t countTargetingCallback(_OBJECT* object, const _OBJECTPTRS* list);
int32_t sumPositionCallback(_OBJECT* object, int32_t& xSum, int32_t& ySum);
int32_t getObjectScreenRect(_OBJECT* object, int32_t rect[4]);
int32_t clearFlagsCallback(_OBJECT* object, uint32_t mask);
int32_t setBarFlagCallback(_OBJECT* object, int32_t flag);
int32_t raiseObjectEvent(_OBJECT* object, int32_t event, int32_t flag);
int32_t cycleObjectParty(_OBJECT* object);
int32_t loadIntoContainerCallback(_OBJECT* object, _OBJECT* container, int32_t limit);
// Whether a blast at the map point (x, y) reaches the object over the terrain: the line of fire
// from the point's cell to the cell of the object's map point, both at height 0, the object's own
// plateau not blocking.
bool isBlastLineClear(const _OBJECT& object, int32_t x, int32_t y);
// Area damage at an impact point packed as y * 65536 + x (map units): the object takes the damage
// times its defence factor for the kind; kind 1 reaches it only over a clear line of fire. An
// object the hit destroys is pushed away from the point with push / 100. 0 when not hit, else 1.
int32_t splashHitCallback(_OBJECT* object, int16_t damage, int32_t kind, int32_t point, int32_t push);

// Calls fn for every member of the object's squad (the object itself without a squad or in a
// squad of one) and answers the sum of the results.
template <typename Fn>
int32_t forEachSquadMember(_OBJECT* object, Fn&& fn)
{
    const _OBJECTPTRS* members = squadMemberList(object);
    if (!members || members->lObjectCnt <= 1)
        return fn(object);
    return forEachObjectPtr(members, fn);
}

// List operations over the members.
int32_t listCentreCell(const _OBJECTPTRS* list);
// Adds the party list's objects with attribute 2 bit 25 and the bar flag, not removed or
// destroyed; answers the number added.
int16_t addNewPartyObjects(const _OBJECTPTRS* partyList, _OBJECTPTRS* list);
// The drawing order of a draw list: (depth, host object number) ascending.
void sortDrawListByDepth(_OBJECTPTRS* drawList);

}  // namespace zq
