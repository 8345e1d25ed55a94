#pragma once
// CBSplineFuncs: turns a polyline into a chain of cubic curve segments whose handles follow the
// path's headings, and evaluates one segment. Parameters, control points and scratch belong to
// the instance.

#include "movement/curvepoint.h"

#include <cstdint>
#include <vector>

namespace zq {

class CBSplineFuncs {
public:
    // Which heading a point's handles follow.
    enum HeadingMode : int32_t { kMeanHeading = 0, kIncomingHeading = 1, kOutgoingHeading = 2 };

    CBSplineFuncs() = default;
    virtual ~CBSplineFuncs() = default;

    // Handle length = handleFactor x the adjacent segment's length, never above maxHandle.
    void setParams(float handleFactor, float maxHandle);
    // Room for count control entries; the previous scratch is dropped.
    _curvepoint* allocScratch(int32_t count);
    void resetEvalCounter() { m_evalCount = 0; }
    int32_t evalCount() const { return m_evalCount; }
    void setHeadingMode(HeadingMode mode) { m_mode = mode; }

    // Control list of 3n - 2 entries for n >= 2 points into out: p0, out-handle(p0), then per
    // inner point in-handle, point, out-handle, finally in-handle(pn-1), pn-1. Answers the count
    // (0 for n < 2).
    int32_t bsplineSmooth(const _curvepoint* points, int32_t n, _curvepoint* out) const;

    // The segment to evaluate: cubic with p3, quadratic without.
    void setControlPoints(const _curvepoint& p0, const _curvepoint& p1, const _curvepoint& p2,
                          const _curvepoint* p3 = nullptr);
    _curvepoint bsplineEval(float t);

    // Entry 1 := entry 0 + f x D x |entry 0 - entry 3| x (sin a, cos a).
    void bsplineSetStartTangent(_curvepoint* control, float heading, float factor) const;
    // With e the last entry: entry e-1 := entry e + f x D x |entry e - entry e-3| x (sin a, cos a).
    void bsplineSetEndTangent(_curvepoint* control, int32_t count, float heading, float factor) const;

private:
    float m_handleFactor = 0.0f;
    float m_maxHandle = 0.0f;
    HeadingMode m_mode = kMeanHeading;
    _curvepoint m_p[4];
    bool m_cubic = false;
    int32_t m_evalCount = 0;
    std::vector<_curvepoint> m_scratch;
};

}  // namespace zq
