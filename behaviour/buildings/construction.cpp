// Building construction as the tile-group animation reads it: the build points received and the
// build time they fill.
#include "behaviour/buildings/construction.h"

#include "behaviour/party/party.h"

#include <algorithm>

namespace zq {

int32_t do_obj_getBuildStatus(const _OBJECT* object)
{
    return object ? object->lBuildPointsReceived : 0;
}

int32_t do_obj_getFullBuildAmount(const _OBJECT* object)
{
    return std::max(1, do_obj_getScaledDurationMs(object));
}

}  // namespace zq
