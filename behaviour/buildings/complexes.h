#pragma once
// What the object store asks of building complexes: the snap offset and the diamond size of a
// type's complex. Until complexes are built every type snaps at (0, 0) with diamond size 1.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

void getComplexSnapOffset(int32_t type, int32_t& x, int32_t& y);
int32_t getComplexDiamondSize(int32_t type);
// The position a building of the type placed at (x, y) snaps to: the nearest edge middle of the
// doubled building-grid lattice plus the type's snap offset.
void complexSnapPosition(int32_t type, int32_t x, int32_t y, int32_t& sx, int32_t& sy);
// The build-effect step of the object's complex with the value and flag; logged until complexes
// are built.
void do_obj_addBuildEffect(_OBJECT* object, int16_t value, bool flag);

}  // namespace zq
