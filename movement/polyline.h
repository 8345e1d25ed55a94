#pragma once
// Polyline measures of a _spline2D: its length and the point at a distance along it.

#include "zqgen_lib/geometry/spline2d.h"

namespace zq {

// The sum of the segment lengths; 0 for fewer than two points.
float polylineLength(const _spline2D& spline);
// s <= 0: the first point; beyond the end: the last point; otherwise the point s along the
// segments. An empty polyline answers (0, 0).
_vector2D pointAtLength(const _spline2D& spline, float s);

}  // namespace zq
