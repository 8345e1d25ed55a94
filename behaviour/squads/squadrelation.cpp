// The least form of the squad relation between two objects.
#include "behaviour/squads/squadrelation.h"

#include "objects/records/objext.h"

namespace zq {

int32_t do_obj_relationTo(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& kind)
{
    count = 0;
    kind = 0;
    if (!object || !other || object == other || object->sParty != other->sParty)
        return -1;
    const _OBJECTPTRS* squad = squadListOf(object);
    if (squad && squad == squadListOf(other))
        return -1;
    count = squadBlockGetSize(object);
    return 0;
}

}  // namespace zq
