#pragma once
// _spline2D: a polyline of 2-D points, in order.

#include "zqgen_lib/geometry/vector2d.h"

#include <vector>

namespace zq {

class _spline2D {
public:
    _spline2D();
    virtual ~_spline2D();

    std::vector<_vector2D> points;
};

}  // namespace zq
