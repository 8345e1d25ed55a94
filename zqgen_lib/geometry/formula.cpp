// CFormula: the quadratic solver and powers of two.

#include "zqgen_lib/geometry/formula.h"

#include <cmath>

namespace zq {

int32_t CFormula::solveQuadratic(float a, float b, float& r1, float& r2)
{
    const float d = float(a * a / 4.0f - b);
    if (d < 0.0f)
        return 0;
    if (d == 0.0f) {
        r1 = -a / 2.0f;
        return 1;
    }
    const float s = std::sqrt(d);
    r1 = s - a / 2.0f;
    r2 = -s - a / 2.0f;
    return 2;
}

int32_t CFormula::powerOfTwo(int32_t n)
{
    if (n <= 0)
        return 1;
    if (n >= 31)
        return 0x40000000;  // the largest power of two that fits
    return int32_t(1) << n;
}

}  // namespace zq
