// Area queries over the sector grids, in cell order.
#include "objects/queries/areaqueries.h"

#include "behaviour/party/party.h"
#include "objects/drawing/objectgfx.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"

#include "zqgen_lib/geometry/line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zq {

namespace {

// Finds objects by reading just the sector cells that a shape's bounding box touches, then testing
// each entry exactly. Grid queries for objects funnel into forEachInBox, which turns stored
// references back into live records; the callers add the shape, hidden-key, party and visibility
// tests. Party queries run over the grids in ascending party number, so that is the outer order of
// the results. The diamond query filters a rectangle query through a scratch list, while the key
// queries go through the key registry or the key grids instead.
bool isPartyActive(int32_t party)
{
    const _PARTY* record = partyRecord(party);
    return record && record->bActive;
}

// Calls fn(object) for every resolving entry of the cells that the box [x0, x1] x [y0, y1] covers,
// row by row; fn answers whether it added the object. An entry that fails first(object) is passed
// over before it is resolved: a query whose own test reads fewer of the record's fields than the
// resolution tests it first (the records of the pool are always readable, a stale entry's too).
template <typename Fn, typename First>
bool forEachInBox(const CSectors& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn, First&& first)
{
    // Without cells there is nothing to clamp to: columns() - 1 would be negative and std::clamp
    // needs its low bound not above its high one.
    if (!grid.built() || grid.columns() <= 0 || grid.rows() <= 0)
        return false;
    // The fallback keeps the divisions below from dividing by zero.
    const int32_t w = grid.cellWidth() > 0 ? grid.cellWidth() : kSectorCellSize;
    const int32_t h = grid.cellHeight() > 0 ? grid.cellHeight() : kSectorCellSize;
    // Clamping makes a box that lies partly or wholly off the map read the border cells. With
    // cells 128 wide and 10 columns, x from -50 to 300 gives columns 0 to 2, and x from 5000 to
    // 6000 gives column 9 alone. Cells therefore only narrow the choice, and callers must still
    // test the exact position.
    const int32_t c0 = std::clamp(std::min(x0, x1) / w, 0, grid.columns() - 1);
    const int32_t c1 = std::clamp(std::max(x0, x1) / w, 0, grid.columns() - 1);
    const int32_t r0 = std::clamp(std::min(y0, y1) / h, 0, grid.rows() - 1);
    const int32_t r1 = std::clamp(std::max(y0, y1) / h, 0, grid.rows() - 1);
    // The entries resolve as getRefObjectValid resolves them, in the main pool of the one world of
    // the query (its records are contiguous, numbered from 0).
    _OBJECT* const records = objectWorld().mainObject(0);
    bool added = false;
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            const auto* cell = static_cast<const CObjectSector*>(grid.getCellAt(column, row));
            if (!cell)
                continue;
            for (const _REFOBJ& ref : cell->entries()) {
                // Must come before the pointer is formed, as the number is used directly as an
                // index into the pool.
                if (ref.sObjNr < 0 || ref.sObjNr >= kMainPoolSize)
                    continue;
                _OBJECT* object = records + ref.sObjNr;
                // A pool slot can hold another object than the one that was filed, so the entry
                // counts only while the unique id still matches. The id -1 is refused separately,
                // because a reference that also holds -1 would otherwise match.
                if (first(*object) && object->lUniqueId != -1 && object->lUniqueId == ref.lUniqueId &&
                    !object->bDeleted)
                    added = fn(object) || added;
            }
        }
    }
    return added;
}

// For callers whose position test sits in fn itself: the pre-test lets each entry through to the
// resolution.
template <typename Fn>
bool forEachInBox(const CSectors& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn)
{
    return forEachInBox(grid, x0, y0, x1, y1, std::forward<Fn>(fn), [](const _OBJECT&) { return true; });
}

// Truncates to whole map units before the comparison, so an object at 99.7 counts as 99 and still
// lies inside a rectangle whose right edge is 99.
int32_t pointX(const _OBJECT& object)
{
    return int32_t(objectMapX(object));
}

int32_t pointY(const _OBJECT& object)
{
    return int32_t(objectMapY(object));
}

bool hiddenKey(const _OBJECT& object)
{
    return (object.sOpsId & kHiddenKeyBit) != 0;
}

// The normalised rectangle's query over one grid.
bool rectInGrid(const CSectors& grid, const int32_t rect[4], _OBJECTPTRS* list)
{
    // The corners may come in either order, since the exact test below needs left <= right and top
    // <= bottom.
    const int32_t left = std::min(rect[0], rect[2]);
    const int32_t right = std::max(rect[0], rect[2]);
    const int32_t top = std::min(rect[1], rect[3]);
    const int32_t bottom = std::max(rect[1], rect[3]);
    return forEachInBox(grid, left, top, right, bottom, [&](_OBJECT* object) {
        if (hiddenKey(*object))
            return false;
        const int32_t x = pointX(*object);
        const int32_t y = pointY(*object);
        // Adding comes last in the chain, so the list changes only for objects that passed the
        // bounds, and the result says whether the list took the object.
        return x >= left && x <= right && y >= top && y <= bottom && addToObjectPtrs(object, list);
    });
}

// The radius query over one grid; keep(object) filters further.
template <typename Keep>
bool radiusInGrid(const CSectors& grid, int32_t x, int32_t y, int32_t radius, _OBJECTPTRS* list, bool skipHidden,
                  Keep&& keep)
{
    if (radius <= 0)
        return false;
    // The square box picks the cells, and objectWithin, passed as the pre-test, cuts them down to
    // the circle. The callback therefore only has to check the key and the caller's filter.
    return forEachInBox(
        grid, x - radius, y - radius, x + radius, y + radius,
        [&](_OBJECT* object) {
            if (skipHidden && hiddenKey(*object))
                return false;
            return keep(*object) && addToObjectPtrs(object, list);
        },
        [&](const _OBJECT& object) { return objectWithin(object, x, y, radius); });
}

// The radius query over the active party grids (or those the filter names).
template <typename Keep>
bool radiusInPartyGrids(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t onlyParty, bool everyParty,
                        Keep&& keep)
{
    CObjectWorld& world = objectWorld();
    bool added = false;
    for (int32_t party = 0; party < kPartyCount; ++party) {
        // A negative onlyParty means no restriction to one party.
        if (onlyParty >= 0 && party != onlyParty)
            continue;
        // A party named by onlyParty must still be active unless everyParty is set.
        if (!everyParty && !isPartyActive(party))
            continue;
        added = radiusInGrid(world.psectors[size_t(party)], x, y, radius, list, true, keep) || added;
    }
    return added;
}

bool keepAll(const _OBJECT&)
{
    return true;
}

// How close a single point must come to a line to meet it, in map units.
constexpr float kLineTouch = 1.0f;
// The most gfx points of a type the line test reads.
constexpr int32_t kMaxOutlinePoints = 64;

// Projects the point onto the line and clamps the foot to the segment, so points past an end are
// measured to that end. For the line (0, 0)-(10, 0) and the point (13, 4), t is 130 / 100 = 1.3,
// clamped to 1, and the distance is hypot(3, 4) = 5.
float distanceToSegment(float px, float py, const CLine& line)
{
    const float dx = line.x2 - line.x1;
    const float dy = line.y2 - line.y1;
    const float lengthSq = dx * dx + dy * dy;
    // A line of zero length keeps t at 0 and is treated as its start point, which avoids a
    // division by zero.
    float t = lengthSq > 0.0f ? ((px - line.x1) * dx + (py - line.y1) * dy) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (line.x1 + t * dx), py - (line.y1 + t * dy));
}

// Whether the segment (ax, ay)-(bx, by) crosses the line, by the signs of the turns (in doubles: the
// slope form of CLine::intersect loses whole units near vertical lines far from the origin).
bool segmentsCross(const CLine& line, float ax, float ay, float bx, float by)
{
    // Gives the side of the directed line p-q on which r lies, as 1, -1 or 0 when r is on it.
    const auto turn = [](double px, double py, double qx, double qy, double rx, double ry) {
        const double cross = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
    };
    const int32_t d1 = turn(line.x1, line.y1, line.x2, line.y2, ax, ay);
    const int32_t d2 = turn(line.x1, line.y1, line.x2, line.y2, bx, by);
    const int32_t d3 = turn(ax, ay, bx, by, line.x1, line.y1);
    const int32_t d4 = turn(ax, ay, bx, by, line.x2, line.y2);
    // Each segment must have its ends strictly on opposite sides of the other. For the line (0,
    // 0)-(10, 0) and the segment (5, -5)-(5, 5) the turns are -1, 1, 1, -1, so both products are
    // -1 and they cross. A turn of 0 makes its product 0, which does not count as a crossing.
    return d1 * d2 < 0 && d3 * d4 < 0;  // touching ends are met by the distance test
}

// Whether the object's gfx points (or its map point) meet the line.
bool meetsLine(const _OBJECT& object, const CLine& line)
{
    // The cap keeps the index inside the two fixed arrays below. An outline with more points is
    // cut to the first 64 and closed from the last of those.
    const int32_t count = std::min(objectGfxPoints(object).count, kMaxOutlinePoints);
    if (count <= 0)
        return distanceToSegment(objectMapX(object), objectMapY(object), line) <= kLineTouch;
    float xs[kMaxOutlinePoints];
    float ys[kMaxOutlinePoints];
    for (int32_t i = 0; i < count; ++i) {
        xs[i] = gfxPointMapX(i, -1, object);
        ys[i] = gfxPointMapY(i, -1, object);
        // Points are tested while they are being computed, so a touch ends the work before any
        // edge is tried.
        if (distanceToSegment(xs[i], ys[i], line) <= kLineTouch)
            return true;
    }
    // Three or more points form a closed outline: 4 points give the edges 0-1, 1-2, 2-3 and 3-0.
    // Two points give a single edge rather than the same one twice, and one point gives none.
    const int32_t edges = count >= 3 ? count : count - 1;
    for (int32_t i = 0; i < edges; ++i) {
        const int32_t j = (i + 1) % count;
        if (segmentsCross(line, xs[i], ys[i], xs[j], ys[j]))
            return true;
    }
    return false;
}

}  // namespace

bool collectObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list)
{
    CObjectWorld& world = objectWorld();
    bool added = false;
    for (int32_t party = 0; party < kPartyCount; ++party) {
        if (isPartyActive(party))
            added = rectInGrid(world.psectors[size_t(party)], rect, list) || added;
    }
    return added;
}

bool visitObjectsInRect(const int32_t rect[4], ObjectVisitor visit, void* context)
{
    // Checked once here because the callback below calls visit unconditionally.
    if (!visit)
        return false;
    const int32_t left = std::min(rect[0], rect[2]);
    const int32_t right = std::max(rect[0], rect[2]);
    const int32_t top = std::min(rect[1], rect[3]);
    const int32_t bottom = std::max(rect[1], rect[3]);
    CObjectWorld& world = objectWorld();
    bool any = false;
    for (int32_t party = 0; party < kPartyCount; ++party) {
        if (!isPartyActive(party))
            continue;
        forEachInBox(world.psectors[size_t(party)], left, top, right, bottom, [&](_OBJECT* object) {
            if (hiddenKey(*object))
                return false;
            const int32_t x = pointX(*object);
            const int32_t y = pointY(*object);
            if (x < left || x > right || y < top || y > bottom)
                return false;
            // The return value of forEachInBox is not used here; this flag carries the answer
            // across the parties.
            any = true;
            visit(context, object);
            return true;
        });
    }
    return any;
}

bool collectPartyObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list, int32_t party)
{
    // The range test comes first, as party also indexes the grid array.
    if (party < 0 || party >= kPartyCount || !isPartyActive(party))
        return false;
    return rectInGrid(objectWorld().psectors[size_t(party)], rect, list);
}

bool collectSObjectsInRect(const int32_t rect[4], _OBJECTPTRS* list)
{
    return rectInGrid(objectWorld().ssectors, rect, list);
}

bool collectPbObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party)
{
    // Hidden keys are let through here (skipHidden is false), and the grid is read without regard
    // to whether a party is active.
    return radiusInGrid(objectWorld().pbsectors, x, y, radius, list, false,
                        [party](const _OBJECT& object) { return party < 0 || object.sParty == party; });
}

bool collectObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius)
{
    return radiusInPartyGrids(list, x, y, radius, -1, false, keepAll);
}

bool visitObjectsInRadius(int32_t x, int32_t y, int32_t radius, ObjectVisitor visit, void* context)
{
    if (radius <= 0 || !visit)
        return false;
    CObjectWorld& world = objectWorld();
    bool any = false;
    for (int32_t party = 0; party < kPartyCount; ++party) {
        if (!isPartyActive(party))
            continue;
        // The place decides for most entries of the cells: it is read before the entry resolves.
        forEachInBox(
            world.psectors[size_t(party)], x - radius, y - radius, x + radius, y + radius,
            [&](_OBJECT* object) {
                // Only the key is left to check, because the distance was already tested by the
                // second callback.
                if (hiddenKey(*object))
                    return false;
                any = true;
                visit(context, object);
                return true;
            },
            [&](const _OBJECT& object) { return objectWithin(object, x, y, radius); });
    }
    return any;
}

bool collectPartyObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party)
{
    // Negative parties must be refused here: passed on, -1 would mean every active party to
    // radiusInPartyGrids.
    if (party < 0 || party >= kPartyCount)
        return false;
    return radiusInPartyGrids(list, x, y, radius, party, false, keepAll);
}

bool collectTObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius)
{
    return radiusInGrid(objectWorld().tsectors, x, y, radius, list, true, keepAll);
}

bool collectObjectsInDiamond(_OBJECTPTRS* list, int32_t x, int32_t y)
{
    // The scratch list is borrowed and locked, and must be cleared and released on the way out; a
    // return added in between would leave it locked.
    _OBJECTPTRS* box = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(box);
    const int32_t rect[4] = {x - kDiamondReach, y - kDiamondReach, x + kDiamondReach, y + kDiamondReach};
    // Active parties and hidden keys are already dealt with by the rectangle query, so only the
    // diamond shape remains to be tested.
    collectObjectsInRect(rect, box);
    bool added = false;
    forEachObjectPtr(box, [&](_OBJECT* object) {
        const int32_t dx = std::abs(pointX(*object) - x);
        const int32_t dy = std::abs(pointY(*object) - y);
        // The diamond is twice as wide as it is high, reaching 128 sideways and 64 up or down. An
        // offset of (64, 32) gives 128 and is kept; (64, 33) gives 130 and is not.
        if (dx + 2 * dy <= kDiamondReach)
            added = addToObjectPtrs(object, list) || added;
        return 0;
    });
    clearObjectPtrs(box);
    releaseObjectPtrs(box);
    return added;
}

bool collectHostileObjectsInRadius(_OBJECTPTRS* list, int32_t x, int32_t y, int32_t radius, int32_t party,
                                   bool visibleOnly, bool everyParty)
{
    return radiusInPartyGrids(list, x, y, radius, -1, everyParty, [&](const _OBJECT& object) {
        // Hostility is asked from the querying party towards the object's owner, in that argument
        // order.
        if (!isPartyHostile(party, object.sParty))
            return false;
        // The range test protects the visibility array. A party outside it sees nothing, so with
        // visibleOnly set it gets no objects.
        return !visibleOnly || (party >= 0 && party < kPartyCount && object.partyVisibility[party] != 0);
    });
}

bool collectKeyObjectsInRadius(_OBJECTPTRS* list, int32_t key, int32_t x, int32_t y, int32_t radius)
{
    _OBJECT* carrier = findObjectByOpsIdB(key);
    if (!carrier)
        return false;
    bool added = false;
    // Walks the carrier's squad instead of the grids, so the members are found wherever they are
    // filed.
    for (_OBJECT* member : squadMembersOrSelf(carrier)) {
        // Squad members may carry a different key, hence the test on each one.
        if (member->sOpsId == key && !member->bDeleted && !member->bDestroyed &&
            objectDistanceTo(*member, x, y) <= radius)
            added = addToObjectPtrs(member, list) || added;
    }
    return added;
}

bool collectObjectsAlongLine(_OBJECTPTRS* list, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const CLine line{float(x1), float(y1), float(x2), float(y2)};
    // Gfx points reach beyond an object's map point: the cells around the line's box are read too.
    const int32_t margin = kSectorCellSize;
    CObjectWorld& world = objectWorld();
    bool added = false;
    for (int32_t party = 0; party < kPartyCount; ++party) {
        if (!isPartyActive(party))
            continue;
        added = forEachInBox(world.psectors[size_t(party)], std::min(x1, x2) - margin, std::min(y1, y2) - margin,
                             std::max(x1, x2) + margin, std::max(y1, y2) + margin,
                             [&](_OBJECT* object) {
                                 // The cheap key test comes before the outline test, which may
                                 // compute up to 64 points.
                                 return !hiddenKey(*object) && meetsLine(*object, line) &&
                                        addToObjectPtrs(object, list);
                             }) ||
                added;
    }
    return added;
}

void collectKeysInRect(const int32_t rect[4], std::vector<int32_t>& keys)
{
    CObjectWorld& world = objectWorld();
    // Keys filed only in the second grid come after those of the first; a key in both is listed
    // once, at its first place.
    for (const CSectors* grid : {static_cast<const CSectors*>(&world.osectors),
                                 static_cast<const CSectors*>(&world.osectorsLastPos)}) {
        if (!grid->built() || grid->columns() <= 0 || grid->rows() <= 0)
            continue;
        const int32_t w = grid->cellWidth() > 0 ? grid->cellWidth() : kSectorCellSize;
        const int32_t h = grid->cellHeight() > 0 ? grid->cellHeight() : kSectorCellSize;
        const int32_t c0 = std::clamp(std::min(rect[0], rect[2]) / w, 0, grid->columns() - 1);
        const int32_t c1 = std::clamp(std::max(rect[0], rect[2]) / w, 0, grid->columns() - 1);
        const int32_t r0 = std::clamp(std::min(rect[1], rect[3]) / h, 0, grid->rows() - 1);
        const int32_t r1 = std::clamp(std::max(rect[1], rect[3]) / h, 0, grid->rows() - 1);
        for (int32_t row = r0; row <= r1; ++row) {
            for (int32_t column = c0; column <= c1; ++column) {
                const auto* cell = static_cast<const COpsIdSector*>(grid->getCellAt(column, row));
                if (!cell)
                    continue;
                for (const _OPSIDENTRY& entry : cell->entries()) {
                    // Entries with a count of 0 are passed over. The search covers the whole
                    // vector, so keys the caller already had in it are not repeated either. No
                    // position is tested: a key is returned for any covered cell, even when its
                    // object lies outside the rectangle.
                    if (entry.count > 0 && std::find(keys.begin(), keys.end(), entry.opsId) == keys.end())
                        keys.push_back(entry.opsId);
                }
            }
        }
    }
}

_OBJECT* findObjectByOpsIdB(int32_t key)
{
    _OBJECT* object = objectWorld().opsIds.find(key);
    // The registry may still lead to an object whose key has since changed, so the object's own
    // key decides.
    return object && object->sOpsId == key ? object : nullptr;
}

}  // namespace zq
