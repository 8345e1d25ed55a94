#pragma once
// Closed formulas.

#include <cstdint>

namespace zq {

class CFormula {
public:
    virtual ~CFormula() = default;

    // The real roots of x^2 + a x + b = 0 into r1 (and r2); the answer is their number.
    static int32_t solveQuadratic(float a, float b, float& r1, float& r2);
    // 2 to the power n for n >= 0; 1 for n <= 0.
    static int32_t powerOfTwo(int32_t n);
};

}  // namespace zq
