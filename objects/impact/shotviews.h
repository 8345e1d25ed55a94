#pragma once
// Record words of the impact kept at spare offsets of the object record: a shot's hidden flag
// (its tracer is not drawn) and the map point where the last shot hit an object.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

inline constexpr size_t kShotHidden = 430;     // shots: i16, non-zero hides the tracer
inline constexpr size_t kLastHitPointX = 140;  // i16
inline constexpr size_t kLastHitPointY = 142;  // i16

inline bool shotHidden(const _OBJECT& shot) { return readRecordView<int16_t>(shot, kShotHidden) != 0; }
inline int16_t lastHitPointX(const _OBJECT& object) { return readRecordView<int16_t>(object, kLastHitPointX); }
inline int16_t lastHitPointY(const _OBJECT& object) { return readRecordView<int16_t>(object, kLastHitPointY); }
inline void setLastHitPoint(_OBJECT& object, int16_t x, int16_t y)
{
    writeRecordView(object, kLastHitPointX, x);
    writeRecordView(object, kLastHitPointY, y);
}

}  // namespace zq
