// The fog reveal of an object (first form: column 22 radius on the own party's map).
#include "objects/objectsight.h"

#include "behaviour/party.h"
#include "objects/typeprops.h"

namespace zq {

namespace {

constexpr int32_t kColSightRadius = 22;
constexpr int32_t kSightHoldCount = 10;

}  // namespace

bool revealObjectSight(int32_t party, _OBJECT* object)
{
    if (!object || object->bDeleted || (object->lObjAttribs3 & kAttr3Inactive))
        return false;
    if (party != object->sParty)
        return true;
    CFOWMap* map = partyFowMap(party);
    if (!map)
        return true;
    map->revealCircle(kSightHoldCount, int32_t(objectMapX(*object)), int32_t(objectMapY(*object)),
                      typeLong(object->sGroup, kColSightRadius), false);
    return true;
}

}  // namespace zq
