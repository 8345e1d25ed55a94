/*
 * Ends a variable's life: release deletes it at once, or only marks it orphaned while references
 * still count it.
 */
#include "zqscript_lib/scriptvar.h"

#include "zqgen_lib/idbcell.h"

namespace zq {

void CScriptVar::release()
{
    if (!isReference() && refCount > 0)
        varFlags |= VF_LOOSE;
    if (refCount > 0) {
        varFlags |= VF_ORPHANED;
        return;
    }
    delete this;
}

int32_t scriptFloatToInt(float value)
{
    return truncateToLong(value);
}

}  // namespace zq
