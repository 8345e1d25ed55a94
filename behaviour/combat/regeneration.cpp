// The regeneration step (first form: nothing) and the completion ratio of buildings.
#include "behaviour/combat/regeneration.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectpredicates.h"

#include <algorithm>

namespace zq {

void do_obj_regenerate(_OBJECT*) {}

void do_obj_stepState41(_OBJECT*) {}

float do_obj_getBuildRatio(const _OBJECT* object)
{
    if (!object || !(object->lObjAttribs3 & kAttr3Carried))
        return 1.0f;
    const int32_t buildTime = do_obj_getScaledDurationMs(object);
    if (buildTime <= 0)
        return 1.0f;
    return std::min(1.0f, float(double(object->lBuildPointsReceived) / double(buildTime)));
}

}  // namespace zq
