// Index-list queries: groups, their kinds and their triangles.
#include "gfx/meshes/rcl.h"

#include <algorithm>

namespace zq {

namespace {

// The position of group g's terminator; -1 when there is none.
int32_t terminatorOf(const rcl& list, int32_t g)
{
    // Without this test a negative g would scan the whole list and match nothing, since seen
    // starts at 0.
    if (g < 0)
        return -1;
    int32_t seen = 0;
    // The && raises seen at terminators only. In {0,1,2,3,-2,4,5,6,-1} group 1 ends at position 8.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] < 0 && seen++ == g)
            return static_cast<int32_t>(i);
    return -1;
}

// Kept between calls and shared by all lists, so rclGetTriangle can answer with the previous
// triangle; 0, 0, 0 before the first success.
int16_t s_lastTriangle[3] = {};

}  // namespace

int32_t rclGroupCount(const rcl& list)
{
    return static_cast<int32_t>(std::count_if(list.begin(), list.end(), [](int16_t v) { return v < 0; }));
}

int32_t countNonNegative16(const rcl& list)
{
    return static_cast<int32_t>(list.size()) - rclGroupCount(list);
}

int32_t rclGroupKind(const rcl& list, int32_t g)
{
    const int32_t end = terminatorOf(list, g);
    return end < 0 ? 0 : list[static_cast<size_t>(end)];
}

int32_t rclGroupStart(const rcl& list, int32_t g)
{
    if (g == 0)
        return 0;
    const int32_t previous = terminatorOf(list, g - 1);
    // A terminator in the last place closes its group and opens no empty one after it.
    if (previous < 0 || previous + 1 >= static_cast<int32_t>(list.size()))
        return -1;
    return previous + 1;
}

int32_t rclTriangleCount(const rcl& list, int32_t g)
{
    const int32_t start = rclGroupStart(list, g);
    const int32_t end = terminatorOf(list, g);
    // A group without a terminator has end -1 and counts 0 triangles, which also covers an empty
    // list, where group 0 still starts at 0.
    if (start < 0 || end < start)
        return 0;
    const int32_t n = end - start;
    switch (list[static_cast<size_t>(end)]) {
    case kRclStrip: return std::max(n - 2, 0);
    case kRclList: return n / 3;
    default: return 0;
    }
}

void rclGetTriangle(int32_t g, const rcl& list, int16_t out[3], int32_t t)
{
    const int32_t start = rclGroupStart(list, g);
    const int32_t kind = rclGroupKind(list, g);
    if (start >= 0 && t >= 0 && t < rclTriangleCount(list, g)) {
        // Strip triangles overlap, list triangles do not: with start 5, t = 1 begins at 6 in a
        // strip and at 8 in a list.
        const int32_t first = kind == kRclStrip ? start + t : start + 3 * t;
        if (kind == kRclStrip || kind == kRclList)
            std::copy_n(list.begin() + first, 3, s_lastTriangle);
    }
    std::copy_n(s_lastTriangle, 3, out);
}

int32_t rclSetTriangle(rcl& list, const int16_t indices[3], int32_t t)
{
    if (rclGroupKind(list, 0) != kRclList || t < 0 || t >= rclTriangleCount(list, 0))
        return -1;
    // Group 0 starts at position 0, so no start has to be added.
    const int32_t position = 3 * t;
    std::copy_n(indices, 3, list.begin() + position);
    return position;
}

void rotateTriangleIndices(int16_t indices[3])
{
    // (a, b, c) becomes (b, c, a), which keeps the winding.
    std::rotate(indices, indices + 1, indices + 3);
}

bool rclIsIndex(int32_t position, const rcl& list)
{
    return position >= 0 && position < static_cast<int32_t>(list.size()) && list[static_cast<size_t>(position)] >= 0;
}

}  // namespace zq
