#pragma once
// The cargo value of a factory or holder: what its queued and held units are worth.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kColCargoValue = 104;
inline constexpr int32_t kColUnitValue = 4;

// Whether one of the references of vector 0 resolves to an object whose state word is neither 40
// nor 41 (a finished unit).
bool do_obj_holdsFinished(const _OBJECT* holder);
// 0 unless the holder's type has column 104. Otherwise the sum over the build list of count times
// value 0 of column 4 of the entry's type, plus, while vector 0 holds only unfinished units, the
// first one's column 4 value (float) times (1 - the holder's progress factor); truncated.
int32_t do_obj_getCargoValue(const _OBJECT* holder);

}  // namespace zq
