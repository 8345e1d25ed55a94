// The squad join: the object's squad gives members to the other's squad by their relation.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/orders/squadorders.h"
#include "behaviour/orders/orderpredicates.h"
#include "behaviour/squads/squads.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"

#include <vector>

namespace zq {

namespace {

constexpr int32_t kColLeadsSquad = 102;
constexpr int32_t kColReformAfterJoin = 127;
constexpr int32_t kReformRadius = 512;
constexpr uint32_t kExtJoinClear = 0x10000000u;
constexpr uint32_t kExtJoinSet = 0x40000000u | 0x80000000u;

bool isLive(const _OBJECT* object)
{
    return object && object->lUniqueId != -1 && !object->bDeleted && !object->bDestroyed;
}

}  // namespace

_OBJECT* CGroupCmdUtils::joinSquad(_OBJECT* object, _OBJECT* other)
{
    if (!isLive(object) || !isLive(other))
        return object;
    // 1. The squad stops; a type that re-forms after a join stops the other's squad too.
    do_obj_stopSquad(object);
    const bool reform = typeLong(object->sGroup, kColReformAfterJoin, 0) != 0;
    if (reform)
        do_obj_stopSquad(other);
    // 2. Where the other squad stands, the object's main type, and the relation.
    const SquadPoint centre = do_squad_getCenter(other, false);
    const int16_t mainType = do_squad_getMainType(object);
    int32_t count = 0;
    int32_t kind = 0;
    const int32_t relation = do_obj_relationTo(object, other, count, kind);
    _OBJECT* answer = object;
    if (relation == 2) {
        // 3. Only the commander goes.
        if (_OBJECT* commander = findSquadMemberWithCol102(object)) {
            CJoinInProgress joining;
            releaseFromCmdGroup(commander);
            appendToCmdGroup(commander, other, true, true, true);
            for (_OBJECT* side : {commander, other}) {
                if (_OBJEXT* ext = getObjExt(side)) {
                    ext->lFlags &= ~kExtJoinClear;
                    ext->lFlags |= kExtJoinSet;
                }
            }
        }
    } else {
        // 4. Which members go: commanders (kind below 2) and count members of the main type.
        std::vector<_OBJECT*> taken;
        _OBJECT* left = nullptr;
        for (_OBJECT* member : squadMembersOrSelf(object)) {
            bool take = kind < 2 && typeHas(member->sGroup, kColLeadsSquad);
            if (member->sGroup == mainType && count > 0) {
                take = true;
                --count;
            }
            if (take)
                taken.push_back(member);
            else if (!left)
                left = member;
        }
        if (left)
            answer = left;
        // 5. The taken members form one squad first (relation 1), which then joins.
        CJoinInProgress joining;
        _OBJECT* joiner = object;
        if (relation == 1 && !taken.empty()) {
            for (_OBJECT* member : taken)
                releaseFromCmdGroup(member);
            joiner = taken.front();
            for (size_t i = 1; i < taken.size(); ++i)
                appendToCmdGroup(taken[i], joiner, false, true, true);
        }
        appendToCmdGroup(joiner, other, true, true, true);
    }
    // 6. The joined squad re-forms where the other stood.
    if (reform)
        addNewDestination(object, 0, centre.x, centre.y, kReformRadius, -1);
    return answer;
}

}  // namespace zq
