// Building construction as the tile-group animation reads it (first form: nothing under way).
#include "behaviour/buildings/construction.h"

namespace zq {

int32_t do_obj_getBuildStatus(const _OBJECT*)
{
    return 0;
}

int32_t do_obj_getFullBuildAmount(const _OBJECT*)
{
    return 1;
}

}  // namespace zq
