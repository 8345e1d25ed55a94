// Reference vectors (none yet).
#include "behaviour/referencevectors.h"

namespace zq {

// Gives the reference-vector calls empty bodies: changes are dropped, counts are 0 and lookups
// find nothing, so callers can loop over a count without entering the loop.
void clearReferenceVectors(_OBJECT*) {}

int32_t holderCount(const _OBJECT*)
{
    return 0;
}

void do_col_add(_OBJECT*, int32_t, _OBJECT*) {}

void do_col_remove(_OBJECT*, int32_t, const _OBJECT*) {}

void do_col_clear(_OBJECT*, int32_t) {}

void do_col_removeAt(_OBJECT*, int32_t, int32_t) {}

void do_col_collapse(_OBJECT*, int32_t) {}

int32_t do_col_count(const _OBJECT*, int32_t)
{
    return 0;
}

_REFOBJ do_col_get(const _OBJECT*, int32_t, int32_t)
{
    // A default reference has object number -1, so isSet() is false.
    return _REFOBJ();
}

_OBJECT* do_col_first(const _OBJECT*, int32_t)
{
    return nullptr;
}

}  // namespace zq
