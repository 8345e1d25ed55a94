#pragma once
// The static push-circle objects of a level (type 903): the push circles of the placed tiles, one
// object per tile group of circles. Each object stands at its group's first circle and keeps at
// offset 228 a count byte and 18 circles of three signed bytes (dx, dy, r), in units of 32 map
// pixels relative to the object; circle 0 is therefore (0, 0, r0).

#include "map/level/tileactiondata.h"
#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int16_t kPushCircleObjectType = 903;
inline constexpr size_t kPushCircleCount = 228;  // u8
inline constexpr size_t kPushCircleTable = 229;  // 18 x (i8 dx, i8 dy, i8 r)
inline constexpr int32_t kPushCircleUnit = 32;

struct PushCircleEntry {
    int8_t dx = 0;
    int8_t dy = 0;
    int8_t r = 0;
};

// The circles an object keeps.
int32_t pushCircleCount(const _OBJECT& object);
PushCircleEntry pushCircleAt(const _OBJECT& object, int32_t index);

// Creates the objects of the circles (radius -1 separates the groups); a circle beyond an object's
// 18 or out of the signed-byte range is dropped with the limit error. Answers the objects made.
int32_t addPushCircleObjects(const std::vector<_TILEPUSHCIRCLE>& circles);

}  // namespace zq
