// The units' stop routine (speeds cleared until the movement code lands).
#include "behaviour/units/unitstop.h"

namespace zq {

void do_obj_halt(_OBJECT* object, int32_t, int32_t, int32_t)
{
    if (!object)
        return;
    object->fWantedSpeed = 0.0f;
    object->fSpeed = 0.0f;
    haltedObjects().push_back(object->sObjNr);
}

std::vector<int32_t>& haltedObjects()
{
    static std::vector<int32_t> halted;
    return halted;
}

}  // namespace zq
