// Squad leaders and formation positions.
#include "behaviour/squads/squadleader.h"

#include "behaviour/squads/squads.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/geometry/direction32.h"

#include <vector>

namespace zq {

namespace {

// Decides which member leads a squad, finds a successor by slot distance and turns a formation
// slot into a map point. For a main type with column 31 leadership follows the slot fields,
// otherwise the order of the member list. Reading the leader can also write: do_squad_getLeader
// puts the first member into slot (0, 0) when nobody stands in a leader slot.
constexpr int32_t kColFormationSpacing = 26;
constexpr int32_t kSnap = 16;

bool inLeaderSlot(const _OBJECT* object)
{
    return object->sFormationY == 0 && (object->sFormationX == -1 || object->sFormationX == 0);
}

}  // namespace

bool do_squad_isLeader(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list || list->lObjectCnt < 2)
        return true;
    return squadListFirst(list) == object;
}

bool do_squad_isLeaderFree(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list || list->lObjectCnt <= 1)
        return true;
    if (do_squad_mainTypeHasCol31(object))
        return inLeaderSlot(object);
    return do_squad_isLeader(object);
}

_OBJECT* do_squad_getLeader(_OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list)
        return object;
    const std::vector<_OBJECT*> members = objectPtrsMembers(list);
    if (members.empty())
        return nullptr;
    for (_OBJECT* member : members) {
        if (do_squad_isLeaderFree(member))
            return member;
    }
    // Without column 31 the first member already passes the test above, so this serves formation
    // squads whose leader slots are empty. Resetting the slot lets the next call find the same
    // member.
    _OBJECT* first = members.front();
    first->sFormationX = 0;
    first->sFormationY = 0;
    return first;
}

_OBJECT* do_squad_pickNewLeader(_OBJECT* object)
{
    if (!object)
        return nullptr;
    _OBJECT* best = nullptr;
    int64_t bestDistance = 0;
    for (_OBJECT* member : squadMembersOrSelf(object)) {
        if (member->bDestroyed)
            continue;
        const int64_t x = member->sFormationX;
        const int64_t y = member->sFormationY;
        const int64_t distance = x * x + y * y;
        // The !best test admits the first living member at whatever distance; the initial 0 alone
        // would beat every slot.
        if (!best || distance < bestDistance) {
            best = member;
            bestDistance = distance;
        }
    }
    return best;
}

void do_squad_getFormationPos(_OBJECT* object, int32_t cx, int32_t cy, int32_t& x, int32_t& y)
{
    if (!object)
        return;
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list) {
        // Integer division cuts toward zero: 47 gives 32, -5 gives 0.
        x = cx / kSnap * kSnap;
        y = cy / kSnap * kSnap;
        return;
    }
    if (!isInObjectPtrs(list, object))
        return;
    const int16_t heading = normalizeAngle360(objExtGetAngle(objExtOf(object)));
    const float dx = dirX360[heading];
    const float dy = dirY360[heading];
    const float spacing = float(typeLong(do_squad_getMainType(object), kColFormationSpacing, 0));
    const float sx = object->sFormationX;
    const float sy = object->sFormationY;
    // The slot is turned by the heading, then scaled, with y at half the scale of x. With spacing
    // 32, dx 1, dy 0 and slot (2, 1) the offset is (32, 8).
    x = cx + int32_t(spacing * (dx * sx - dy * sy) / 2.0f);
    y = cy + int32_t(spacing * (dy * sx + dx * sy) / 4.0f);
}

}  // namespace zq
