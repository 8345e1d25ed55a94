#pragma once
// The ground tint under a map point. Until the map's tint colours are read, no ground tints.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// The tint (0x00RRGGBB) of the ground at (x, y); false when the ground gives none.
bool getGroundTint(int32_t x, int32_t y, uint32_t& tint);
// The tint of the ground under the object's map point.
bool do_obj_getGroundTint(const _OBJECT* object, uint32_t& tint);
// With a tint under the object: the first time lObjAttribs4 bit 20 is set and event 503 fires, and
// the tint is stored in the object's tint words. Without one: a set bit is cleared and 504 fires.
void do_obj_updateGroundTint(_OBJECT* object);

}  // namespace zq
