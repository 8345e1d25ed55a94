#pragma once
// The motion values of a type that every movement step and collision prediction reads, kept per
// type and read again after the item database changed (main thread only): column 16 values 0-4
// (the speed profile; value 0 the yield speed, value 1 the acceleration), column 14 value 0 (the
// deceleration), column 24 value 0 (the collision radius) and column 25 value 0 (the avoidance
// radius). The same answers as typeFloat/typeLong give.

#include "zqgen_lib/itemdb/itemdbchanges.h"

#include <cstdint>
#include <vector>

namespace zq {

struct TypeMotionValues {
    float speedProfile[5] = {};
    float deceleration = 0.0f;
    int32_t collisionRadius = 0;
    int32_t avoidRadius = 0;
    bool known = false;
};

namespace typemotion_detail {
// One row per item of the database, filled at its first read; emptied when the database changed.
struct Cache {
    uint32_t changes = 0;
    std::vector<TypeMotionValues> rows;
};
extern Cache g_cache;
TypeMotionValues readRow(int32_t type);
}  // namespace typemotion_detail

// Inline: the speed control of every moving object and every prediction step reads it.
inline TypeMotionValues typeMotionValues(int32_t type)
{
    typemotion_detail::Cache& cache = typemotion_detail::g_cache;
    if (type >= 0 && size_t(type) < cache.rows.size() && cache.rows[size_t(type)].known &&
        cache.changes == itemDbChangeCount())
        return cache.rows[size_t(type)];
    return typemotion_detail::readRow(type);
}

}  // namespace zq
