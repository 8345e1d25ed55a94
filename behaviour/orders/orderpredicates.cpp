// How objects stand to each other for squad joining, transport classes and orderability.
#include "behaviour/orders/orderpredicates.h"

#include "behaviour/squads/squads.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"

namespace zq {

namespace {

constexpr int32_t kColTransportClass = 355;
constexpr int32_t kColTransportLimit = 467;
constexpr uint32_t kAttr3BoardingMode = 7u << 2;
constexpr uint32_t kAttr3Frozen = 1u << 25;
constexpr uint32_t kAttr3OffMap = 1u << 26;

// A negative unique id counts as not live, as do null, deleted and destroyed objects.
bool isLive(const _OBJECT* object)
{
    return object && object->lUniqueId >= 0 && !object->bDeleted && !object->bDestroyed;
}

}  // namespace

int32_t do_obj_relationTo(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& kind)
{
    // Cleared before the early returns, so a caller reads 0 in both whenever one of them answers
    // kRelationNone.
    count = 0;
    kind = 0;
    if (!isLive(object) || !isLive(other) || object == other || object->sParty != other->sParty)
        return kRelationNone;
    // The null test matters: two objects that both lack a squad list would otherwise compare equal
    // and pass for members of one squad.
    const _OBJECTPTRS* squad = squadListOf(object);
    if (squad && squad == squadListOf(other))
        return kRelationNone;
    return do_squad_checkJoin(object, other, count, kind);
}

bool do_type_matchesKindCode(const _OBJECT* object, int32_t, int32_t transporterGroup)
{
    if (!object)
        return false;
    // One member off the ground, about to change height or boarding rules out the whole squad. The
    // cast only satisfies the helper's signature; the members are just read here.
    for (_OBJECT* member : squadMembersOrSelf(const_cast<_OBJECT*>(object))) {
        if (member->sHeight != 0 || member->sHeightWanted != 0 || (member->lObjAttribs3 & kAttr3BoardingMode) != 0)
            return false;
    }
    // From here on only the object's own type counts, not those of its squad members.
    const int32_t transportClass = typeLong(object->sGroup, kColTransportClass);
    const int32_t limit = typeLong(object->sGroup, kColTransportLimit);
    if (transportClass == 1 && transporterGroup == kGroupHumanTransporter)
        return limit == 0;
    if (transportClass == 3 && transporterGroup == kGroupCultTransporter)
        return limit == 0;
    // This class is looser than the other two: a limit of 1 passes here, while classes 1 and 3
    // need exactly 0. A class paired with another group falls through to false.
    if (transportClass == 2 && transporterGroup == kGroupGateship)
        return limit != 2;
    return false;
}

bool do_obj_isPlayerOrderable(const _OBJECT* object)
{
    return isLive(object) && (object->lObjAttribs3 & (kAttr3Frozen | kAttr3OffMap)) == 0;
}

}  // namespace zq
