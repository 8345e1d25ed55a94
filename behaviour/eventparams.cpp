/*
 * Parameter sources that answer zero whatever the id, reading no object.
 */
#include "behaviour/eventparams.h"

namespace zq {

int32_t do_param_getLong(int16_t)
{
    return 0;
}

float do_param_getFloat(int16_t)
{
    return 0.0f;
}

uint32_t do_param_getObjectCounter()
{
    return 0;
}

}  // namespace zq
