// Reference vectors (none yet).
#include "behaviour/referencevectors.h"

namespace zq {

void clearReferenceVectors(_OBJECT*) {}

int32_t holderCount(const _OBJECT*)
{
    return 0;
}

void do_col_add(_OBJECT*, int32_t, _OBJECT*) {}

}  // namespace zq
