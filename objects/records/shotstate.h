#pragma once
// The shooter's shot state beside its reload counters, in spare words of the record: the four
// shot offsets that each reload returns to 0, the shot-fired byte that a launched shot sets, and
// the shots-fired counter into which targeted fire counts that byte at its next call.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

inline constexpr size_t kShotOffsetsAt = 1216;    // 4 x f32
inline constexpr size_t kShotsFiredAt = 1232;     // i16
inline constexpr size_t kShotFiredByteAt = 1234;  // u8
inline constexpr int32_t kShotOffsetCount = 4;

inline float shotOffset(const _OBJECT& o, int32_t i)
{
    return readRecordView<float>(o, kShotOffsetsAt + size_t(i) * sizeof(float));
}
inline void setShotOffset(_OBJECT& o, int32_t i, float v)
{
    writeRecordView<float>(o, kShotOffsetsAt + size_t(i) * sizeof(float), v);
}
inline void clearShotOffsets(_OBJECT& o)
{
    for (int32_t i = 0; i < kShotOffsetCount; ++i)
        setShotOffset(o, i, 0.0f);
}
inline int16_t shotsFired(const _OBJECT& o) { return readRecordView<int16_t>(o, kShotsFiredAt); }
inline void setShotsFired(_OBJECT& o, int16_t v) { writeRecordView<int16_t>(o, kShotsFiredAt, v); }
inline bool shotFiredByte(const _OBJECT& o) { return readRecordView<uint8_t>(o, kShotFiredByteAt) != 0; }
inline void setShotFiredByte(_OBJECT& o, bool v) { writeRecordView<uint8_t>(o, kShotFiredByteAt, uint8_t(v ? 1 : 0)); }

}  // namespace zq
