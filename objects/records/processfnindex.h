#pragma once
// The handler table of save games: the 41 routines an object's handler words may name, by index.
// Several routines occur twice; the lookup answers the first index.

#include "zqgen_lib/itemdb/handlertable.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kProcessFnCount = 41;

// The routine at an index; null for 0 and for an index outside the table.
GenericHandler processFnAt(int32_t index);
// The first index of the routine in the table; 0 for null, -1 when it is absent.
int16_t getProcessFnIndex(GenericHandler handler);
template <typename Fn>
int16_t getProcessFnIndex(Fn* handler)
{
    return getProcessFnIndex(reinterpret_cast<GenericHandler>(handler));
}

}  // namespace zq
