#pragma once
// Area queries over the sector grids: the objects within a rectangle, a radius or a diamond of a
// map point, those hostile to a party, and those registered under a key. Each
// visits the cells the shape's bounding box covers row by row and each cell's entries in order,
// appends to the caller's list (never twice) and answers whether it added anything. A radius of 0
// or less finds nothing.

#include "objects/world/objectptrs.h"
#include "objects/world/sectors.h"

#include <cstdint>
#include <vector>

namespace zq {

// A key with this bit is never returned (except by the probe-grid query).
inline constexpr int32_t kHiddenKeyBit = 1 << 30;
// The diamond of collectObjectsInDiamond: |dx| + 2 |dy| <= 128.
inline constexpr int32_t kDiamondReach = 128;

// Every active party grid: map points inside the normalised rectangle, edges included.
bool collectObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list);
// The objects collectObjectsInRect would list, in its order, handed to visit(context, object) one
// by one without a list (see visitObjectsInRadius). True when any object came.
using ObjectVisitor = void (*)(void* context, _OBJECT* object);
bool visitObjectsInRect(const int32_t rect[4], ObjectVisitor visit, void* context);
// One party's grid; false at once when the party is not active.
bool collectPartyObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list, int32_t party);
// The further grid ("ssectors").
bool collectSObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list);
// The probe grid ("pbsectors") within the radius; of the party's objects when party >= 0.
bool collectPbObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party);
// Every active party grid within the radius (16-bit differences, truncated square root).
bool collectObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius);
// The objects collectObjectsInRadius would list, in its order, handed to visit(context, object)
// one by one without a list: for a hot path that reads them once. An object is filed in one cell
// of its party's grid, so none comes twice; unlike a list, objects of different pools all come.
// The grids must not change while it runs. True when any object came.
bool visitObjectsInRadius(int32_t x, int32_t y, int32_t radius, ObjectVisitor visit, void* context);
// One party's grid within the radius; false when the party is not active.
bool collectPartyObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party);
// The terrain grid ("tsectors") within the radius.
bool collectTObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius);
// The rectangle of 128 around the point, keeping |dx| + 2 |dy| <= 128.
bool collectObjectsInDiamond(_OBJECTPTRS* list, int32_t x, int32_t y);
// Within the radius and hostile to the party; visibleOnly: only those the party sees; everyParty:
// every party grid, active or not.
bool collectHostileObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party,
                                   bool visibleOnly, bool everyParty = false);
// The objects registered under the key (the carrier of the key and its squad) within the radius.
bool collectKeyObjectsInRadius(_OBJECTPTRS* list, int32_t key, int32_t x, int32_t y, int32_t radius);
// Every active party grid: objects whose gfx points (turned to their direction, in map
// coordinates) meet the line from (x1, y1) to (x2, y2): a segment between two consecutive points,
// the outline closed, crosses it, or a point lies within one map unit of it. An object without gfx
// points meets it with its map point.
bool collectObjectsAlongLine(_OBJECTPTRS* list, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The distinct keys filed in the cells of the two key grids ("osectors", then "osectors_lp") that
// the rectangle covers, row by row, in entry order.
void collectKeysInRect(const int32_t rect[4], std::vector<int32_t>& keys);

// The object registered under the key while its own key still equals it (a stale entry is erased).
_OBJECT* findObjectByOpsIdB(int32_t key);

}  // namespace zq
