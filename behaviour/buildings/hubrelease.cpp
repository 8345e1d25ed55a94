// Releasing the worker squad of a hub by its key.
#include "behaviour/buildings/hubrelease.h"

#include "behaviour/state/referencevectors.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <cstdio>

namespace zq {

void do_hub_releaseSquadOpsId(_OBJECT* hub, int32_t key)
{
    if (!hub)
        return;
    if (hub->sGroup != kTypeCuHub) {
        char text[96];
        std::snprintf(text, sizeof text, "do_hub_releaseSquadOpsId: sGroup != GROUP_CU_HUB, sObjNr: %d", int(hub->sObjNr));
        _exception::raise(text);
    }
    // Walking down from the last index keeps the indices still to visit valid while matching
    // entries leave vector 0; counting upwards would skip the entry that follows each removed one.
    for (int32_t i = do_obj_getColCount(hub, 0) - 1; i >= 0; --i) {
        // A reference that no longer resolves is passed over and stays in vector 0.
        _OBJECT* held = getRefObject(do_col_get(hub, 0, i));
        if (!held || held->sOpsId != key)
            continue;
        do_col_remove(hub, 0, held, true);
        do_col_add(hub, 2, held, true);
    }
}

}  // namespace zq
