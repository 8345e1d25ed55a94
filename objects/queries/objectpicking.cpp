// Picking the object under a map point (first form: none).
#include "objects/queries/objectpicking.h"

namespace zq {

_OBJECT* pickObjectAt(int32_t, int32_t)
{
    return nullptr;
}

}  // namespace zq
