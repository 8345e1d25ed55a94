#pragma once
// Transfer curves: interpolation from a start value a to an end value b over a progress t
// (normally 0 … 1), used to fade and animate values.
//
//   0 linear             a + (b - a) * t
//   1 late start         a while t < 0.8, then a + (b - a) * (t - 0.8) * 5
//   2 wave               a + (sin(frac(t) * 2pi) + 1) * 0.5 * (b - a)
//   3 ease-out           a + (b - a) * (2t - t^2)
//   4 ease-in            a + (b - a) * t^2
//   5 there and back     a + (b - a) * sin(frac(t) * pi)    (transitionCurve only)
//
// frac(t) keeps the sign of t. Any other curve type gives 0.

#include <cstdint>

namespace zq {

class CTransFunc {
public:
    virtual ~CTransFunc() = default;

    // Curve types 0 to 4.
    static float calc(int16_t curve, float a, float b, float t);
};

// Curve types 0 to 5.
float transitionCurve(int16_t curve, float a, float b, float t);

// transitionCurve(curve, a, b, t1) - transitionCurve(curve, a, b, t0).
float transitionCurveDelta(int16_t curve, float a, float b, float t0, float t1);

}  // namespace zq
