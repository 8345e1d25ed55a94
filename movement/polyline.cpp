// Polyline length and the point at a distance along a polyline.
#include "movement/polyline.h"

#include "zqgen_lib/geometry/geometry.h"

#include <cstddef>

namespace zq {

// Measures polylines by walking their segments from the first point. The length adds up all
// segments, while pointAtLength stops in the segment that contains the distance and interpolates
// there.
float polylineLength(const _spline2D& spline)
{
    float total = 0.0f;
    for (size_t i = 1; i < spline.points.size(); ++i) {
        const _vector2D d = spline.points[i] - spline.points[i - 1];
        total += length2D(d.x, d.y);
    }
    return total;
}

_vector2D pointAtLength(const _spline2D& spline, float s)
{
    const auto& points = spline.points;
    if (points.empty())
        return {};
    if (s <= 0.0f)
        return points.front();
    float before = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) {
        const _vector2D d = points[i] - points[i - 1];
        const float len = length2D(d.x, d.y);
        // Zero-length segments are passed over, which keeps the division defined. For (0,0),
        // (10,0), (10,10) and s = 15, the second segment gives (15 - 10) / 10 = 0.5, so (10,5).
        if (len > 0.0f && s <= before + len)
            return points[i - 1] + d * ((s - before) / len);
        before += len;
    }
    return points.back();
}

}  // namespace zq
