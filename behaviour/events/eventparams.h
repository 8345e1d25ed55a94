#pragma once
// The parameters of the current event object, which the item database reads through its
// parameter sources: integer and float parameters by id, and a counter that picks among the
// choices of a random cell. The tint words and the long value are read from the object; every
// other id is the type's answer to request 40. Without a current event object every answer is 0.

#include <cstdint>

namespace zq {

int32_t do_param_getLong(int16_t parameterId);
float do_param_getFloat(int16_t parameterId);
uint32_t do_param_getObjectCounter();

}  // namespace zq
