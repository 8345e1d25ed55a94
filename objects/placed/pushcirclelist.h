#pragma once
// The circle list of a push-circle object (type 903): at record offset 228 a count byte and up to
// 18 (dx, dy, r) signed-byte triples in steps of 32 map units, offsets from the object's position;
// the object stands at its first circle, so circle 0 is (0, 0, r0).

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zq {

inline constexpr size_t kPushCircleList = 228;
inline constexpr int32_t kPushCircleListMax = 18;
inline constexpr float kPushCircleUnit = 32.0f;

struct _PUSHCIRCLELIST {
    uint8_t count = 0;
    int8_t circles[kPushCircleListMax][3] = {};  // dx, dy, r
};

static_assert(std::is_trivially_copyable_v<_PUSHCIRCLELIST> && sizeof(_PUSHCIRCLELIST) == 55);

inline _PUSHCIRCLELIST pushCircleList(const _OBJECT& object)
{
    return readRecordView<_PUSHCIRCLELIST>(object, kPushCircleList);
}

inline void setPushCircleList(_OBJECT& object, const _PUSHCIRCLELIST& list)
{
    writeRecordView(object, kPushCircleList, list);
}

}  // namespace zq
