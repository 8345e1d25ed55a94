// Picking the object under a map point.
#include "objects/queries/objectpicking.h"

#include "behaviour/drawing/screengeometry.h"
#include "commands/session/localparty.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"

#include <cmath>

namespace zq {

namespace {

// Finds the object under a map point in up to two stages. pickObjectAt first asks pool 2, where a
// box hit wins at once, and only then scores main-pool objects by the distance from the point to
// the centre of their screen rectangle. The marker lookups are separate from this: they walk the
// marker list and return the first box that overlaps. All box and rectangle edges count as inside.
bool boxContains(const _OBJECT& object, int32_t x, int32_t y)
{
    const float left = object.fSubX;
    const float top = object.fSubY;
    return float(x) >= left && float(x) <= left + float(object.sBoxWidth) && float(y) >= top &&
           float(y) <= top + float(object.sBoxHeight);
}

// Party 0 counts as seen by everyone. The range test guards the array index when there is no valid
// local party.
bool seenLocally(const _OBJECT& object, int16_t local)
{
    return object.sParty == local || object.sParty == 0 ||
           (local >= 0 && local < kPartyCount && object.partyVisibility[local] != 0);
}

// Pool 2, newest first: the first selectable object whose box holds the point and that the local
// party owns or sees.
_OBJECT* pickFromPool2(int32_t x, int32_t y)
{
    const std::vector<_OBJECT*> used = objectPtrsMembers(&objectWorld().pool2Used);
    const int16_t local = getLocalParty();
    for (auto it = used.rbegin(); it != used.rend(); ++it) {
        _OBJECT* object = *it;
        if (object->bSelectable && boxContains(*object, x, y) && seenLocally(*object, local))
            return object;
    }
    return nullptr;
}

}  // namespace

_OBJECT* pickObjectAt(int32_t x, int32_t y, int32_t mode)
{
    if (_OBJECT* object = pickFromPool2(x, y))
        return object;
    if (mode > 3)
        return nullptr;
    _OBJECTPTRS* pooled = nullptr;
    const _OBJECTPTRS* candidates = &objectWorld().mainUsed;
    if (mode <= 2) {
        // This list is borrowed from a pool and must go back before the function returns, so
        // nothing between here and the release may return early.
        pooled = GetNextFreeObjectPtrs();
        LockAndClearObjectPtrs(pooled);
        const int32_t square[4] = {x - kPickReach, y - kPickReach, x + kPickReach, y + kPickReach};
        collectObjectsInRect(square, pooled);
        candidates = pooled;
    }
    const int16_t local = getLocalParty();
    _OBJECT* best = nullptr;
    int64_t bestScore = 0;
    const std::vector<_OBJECT*> members = objectPtrsMembers(candidates);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        _OBJECT* object = *it;
        // Only mode 1 filters here; the other modes can return objects that are not selectable or
        // not seen.
        if (mode == 1 && (!object->bSelectable || (object->lObjAttribs3 & kAttr3Inactive) ||
                          !(local >= 0 && local < kPartyCount && object->partyVisibility[local])))
            continue;
        ScreenRect rect;
        do_obj_getScreenRect(object, rect);
        if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
            continue;
        const double cx = (double(rect.left) + double(rect.right)) / 2.0;
        const double cy = (double(rect.top) + double(rect.bottom)) / 2.0;
        int64_t score = std::llround(std::hypot(double(x) - cx, double(y) - cy));
        // A unit 40 away scores 40 while another object 3 away scores 1879048195, so the unit
        // wins. The 64-bit score leaves room for the sum.
        if (getTypeClass(object->sGroup) != 3)
            score += kPickOtherClassScore;
        // On equal scores the first one met stays, which is the later one in the list because the
        // walk runs backwards.
        if (!best || score < bestScore) {
            best = object;
            bestScore = score;
        }
    }
    // Only the borrowed list is cleared; in mode 3 the candidates are the world's own list, which
    // must stay as it is.
    if (pooled) {
        clearObjectPtrs(pooled);
        releaseObjectPtrs(pooled);
    }
    return best;
}

_OBJECT* findPoolObjectAt(int32_t x, int32_t y)
{
    return findPoolObjectInBox(x, y, 0, 0);
}

// Touching edges overlap: a marker at x 100 with width 32 is still hit by a box starting at 132,
// but not at 133. A width and height of 0 make it a point test.
_OBJECT* findPoolObjectInBox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    for (_OBJECT* marker : objectPtrsMembers(&objectWorld().markerUsed)) {
        const int32_t left = int32_t(marker->fSubX);
        const int32_t top = int32_t(marker->fSubY);
        const bool overlaps = x <= left + marker->sBoxWidth && x + width >= left &&
                              y <= top + marker->sBoxHeight && y + height >= top;
        if (overlaps)
            return marker;
    }
    return nullptr;
}

}  // namespace zq
