#include "zqscript_lib/scriptvar.h"

#include <cmath>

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
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace zq
