// The cargo value of a factory or holder.
#include "behaviour/economy/cargovalue.h"

#include "behaviour/state/referencevectors.h"
#include "objects/orders/buildlist.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// Prices a holder's contents as its whole build queue plus the part still to be done of the first
// unit in vector 0. do_obj_getCargoValue adds both, and do_obj_holdsFinished drops the second part
// as soon as one finished unit is held.
constexpr int16_t kStateRebuilding = 40;
constexpr int16_t kStateRebuilt = 41;

double queuedValue(const _OBJECT& holder)
{
    const _BUILDLIST* list = buildListOf(&holder);
    if (!list)
        return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < kBuildListEntries; ++i) {
        if (list->sTypes[i] != 0 && list->sCounts[i] != 0)
            sum += double(list->sCounts[i]) * double(typeLong(list->sTypes[i], kColUnitValue));
    }
    return sum;
}

}  // namespace

bool do_obj_holdsFinished(const _OBJECT* holder)
{
    const int32_t count = holder ? do_obj_getColCount(holder, 0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        // References that do not resolve are skipped, so a vector of dead entries counts as
        // holding nothing finished.
        const _OBJECT* held = getRefObject(do_col_get(holder, 0, i));
        if (held && held->sState != kStateRebuilding && held->sState != kStateRebuilt)
            return true;
    }
    return false;
}

int32_t do_obj_getCargoValue(const _OBJECT* holder)
{
    if (!holder || !typeHas(holder->sGroup, kColCargoValue))
        return 0;
    double value = queuedValue(*holder);
    if (do_obj_getColCount(holder, 0) >= 1 && !do_obj_holdsFinished(holder)) {
        // With a unit value of 800 and a progress of 0.25 this adds 600; the share shrinks to 0 as
        // progress nears 1.
        if (const _OBJECT* first = getRefObject(do_col_get(holder, 0, 0)))
            value += double(typeFloat(first->sGroup, kColUnitValue)) * (1.0 - double(holder->fProgress));
    }
    return static_cast<int32_t>(value);
}

}  // namespace zq
