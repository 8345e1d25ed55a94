// The transfer curves and their differences between two progress values.

#include "zqgen_lib/time/transfunc.h"

#include <cmath>
#include <numbers>

namespace zq {

namespace {

// Interpolates between two values along a numbered curve. transitionCurve computes curve 5 itself
// and passes other types to calc.
constexpr float kPi = std::numbers::pi_v<float>;

float frac(float t)
{
    // Whole turns drop out: 2.25 acts as 0.25, and 1 acts as 0.
    return std::fmod(t, 1.0f);
}

}  // namespace

float CTransFunc::calc(int16_t curve, float a, float b, float t)
{
    switch (curve) {
    case 0:
        return a + (b - a) * t;
    case 1:
        return t < 0.8f ? a : a + (b - a) * (t - 0.8f) * 5.0f;
    case 2:
        // The wave starts halfway: from 0 to 10, t = 0 gives 5, 0.25 gives 10 and 0.75 gives 0.
        return a + (std::sin(frac(t) * 2.0f * kPi) + 1.0f) * 0.5f * (b - a);
    case 3:
        return a + (b - a) * (2.0f * t - t * t);
    case 4:
        return a + (b - a) * t * t;
    default:
        return 0.0f;
    }
}

float transitionCurve(int16_t curve, float a, float b, float t)
{
    if (curve == 5)
        return a + (b - a) * std::sin(frac(t) * kPi);
    return CTransFunc::calc(curve, a, b, t);
}

float transitionCurveDelta(int16_t curve, float a, float b, float t0, float t1)
{
    return transitionCurve(curve, a, b, t1) - transitionCurve(curve, a, b, t0);
}

}  // namespace zq
