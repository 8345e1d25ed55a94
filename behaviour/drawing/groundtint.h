#pragma once
// The ground tint: the colour the floor under a map point gives the objects standing on it, from
// the min-tile shown at the point, and an object's tint state.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The quarter attribute bit of a min-tile whose ground tints, and the attribute-grid bit that
// suppresses the tint.
inline constexpr uint32_t kMinTileTintBit = 0x80000;
inline constexpr uint32_t kAttribNoTintBit = 0x200000;

// The tint (0xAARRGGBB) of the ground at (x, y): the average colour of the top blocking min-tile
// of the 32-unit cell, brightened until its largest component is 255, when that min-tile's bottom
// right quarter tints and the attribute cell does not suppress it. False (tint untouched) without
// a tint or a level.
bool getGroundTint(int32_t x, int32_t y, uint32_t& tint);
// The tint of the ground under the object's map point.
bool do_obj_getGroundTint(const _OBJECT* object, uint32_t& tint);
// With a tint under the object: the first time lObjAttribs4 bit 20 is set and event 503 fires, and
// the tint goes into the three tint words (plain, with bit 31, plain). Without one: a set bit is
// cleared and 504 fires; the tint words keep their values.
void do_obj_updateGroundTint(_OBJECT* object);

}  // namespace zq
