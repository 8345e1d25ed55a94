#pragma once
// What the object store and the complex builder ask of building complexes: the snap offset, the
// diamond size, the snapped position and the control points of a type's complex, and which variant
// of a complex stands at a tile. Until the complex geometry is built every type snaps at (0, 0)
// with diamond size 1, every control point lies at (0, 0) and no variant is found anywhere.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CTileGroup;

void getComplexSnapOffset(int32_t type, int32_t& x, int32_t& y);
int32_t getComplexDiamondSize(int32_t type);
// The position a building of the type placed at (x, y) snaps to: the nearest edge middle of the
// doubled building-grid lattice plus the type's snap offset.
void complexSnapPosition(int32_t type, int32_t x, int32_t y, int32_t& sx, int32_t& sy);
// The offset of the type's complex control point of that index (2: the placement point).
void complexGetControlPoint(int32_t type, int32_t index, int32_t& x, int32_t& y);
// The variant sub-group ("CTYPE_..") of the complex placed with its tile (tx, ty) inside; null
// when none stands there.
CTileGroup* complexVariantAt(const CTileGroup& complex, int32_t tx, int32_t ty);
// The build-effect step of the object's complex with the value and flag; logged until complexes
// are built.
void do_obj_addBuildEffect(_OBJECT* object, int16_t value, bool flag);

}  // namespace zq
