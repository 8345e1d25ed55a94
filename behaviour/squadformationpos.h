#pragma once
// Where a squad member stands in its squad's formation around a centre. Least form until squad
// formations land: the member's slot offset turned by the squad's angle.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// The member's formation position around (centreX, centreY).
void do_squad_getFormationPos(_OBJECT* object, int32_t centreX, int32_t centreY, int32_t& x, int32_t& y);

}  // namespace zq
