// _vector2D: length, normalising and angle.

#include "zqgen_lib/geometry/vector2d.h"

#include "zqgen_lib/geometry/direction32.h"

#include <cmath>

namespace zq {

namespace {
// 3.141592654 / 180, the factor this class has always used.
constexpr double kVectorDegToRad = 0.017453292522222223;
}  // namespace

float _vector2D::length() const
{
    return std::sqrt(x * x + y * y);
}

void _vector2D::normalize()
{
    const float len = length();
    if (len > 0.0f) {
        x /= len;
        y /= len;
    }
}

float _vector2D::getAngle() const
{
    return angleOfVector(x, y, kVectorDegToRad);
}

}  // namespace zq
