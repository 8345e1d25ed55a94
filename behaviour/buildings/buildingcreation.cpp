// Building creation for a command list: the building's complex is built at the place and the
// building among its objects is the answer.
#include "behaviour/buildings/buildingcreation.h"

#include "commands/orders/groupcmdutils.h"

#include <vector>

namespace zq {

_OBJECT* do_obj_createBuilding(int32_t type, int32_t x, int32_t y, int16_t party, const char* text1,
                               const char* text2)
{
    std::vector<_OBJECT*> created;
    if (!CGroupCmdUtils::buildComplex(type, text1, text2, party, x, y, true, &created))
        return nullptr;
    for (_OBJECT* object : created) {
        if (object && object->sGroup == type)
            return object;
    }
    return nullptr;
}

}  // namespace zq
