#pragma once
// The path markers of the object debug overlay: effects at the points of an object's path that
// show its turning flags and its zero-length segments.

#include "objects/records/object.h"

namespace zq {

// For each counted point of the object's path (with segment data): 0x8004 with parameter 7 for a
// tight turn (flag 1), 0x105 for a medium turn (flag 2), 0x10A for the first segment (flag 4), and
// 0x8002 with 0x20A where the segment length is 0.
void drawPathDebug(const _OBJECT& object);

}  // namespace zq
