// CBSplineFuncs: handles from headings, Bernstein evaluation and end tangents.
#include "movement/bsplinefuncs.h"

#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <algorithm>

namespace zq {

namespace {

float distance(const _curvepoint& a, const _curvepoint& b)
{
    return length2D(b.x - a.x, b.y - a.y);
}

// A handle: its third value is 0.
_curvepoint handleAt(const _curvepoint& c)
{
    return {c.x, c.y, 0.0f};
}

// A negative k gives a point behind c, which is how bsplineSmooth places its in-handles.
_curvepoint along(const _curvepoint& c, float heading, float k)
{
    return {c.x + k * CDirection32::dirX(heading), c.y + k * CDirection32::dirY(heading), 0.0f};
}

}  // namespace

void CBSplineFuncs::setParams(float handleFactor, float maxHandle)
{
    m_handleFactor = handleFactor;
    m_maxHandle = maxHandle;
}

// A negative count is taken as 0. The pointer is good only until the next call, which may move the
// storage.
_curvepoint* CBSplineFuncs::allocScratch(int32_t count)
{
    m_scratch.assign(size_t(std::max(count, 0)), _curvepoint{});
    return m_scratch.data();
}

// out needs room for 3n - 2 entries and must not overlap points, because writing runs ahead of
// reading.
int32_t CBSplineFuncs::bsplineSmooth(const _curvepoint* points, int32_t n, _curvepoint* out) const
{
    if (n < 2)
        return 0;
    int32_t k = 0;
    // A segment's heading and length serve as the outgoing ones of its first point and the
    // incoming ones of its second: each is worked out once. The ends use their zero step.
    float inAngle = CDirection32::vectorToAngle(points[0].x - points[0].x, points[0].y - points[0].y);
    float lenIn = distance(points[0], points[0]);
    for (int32_t i = 0; i < n; ++i) {
        const _curvepoint& c = points[i];
        const _curvepoint& q = i + 1 < n ? points[i + 1] : c;
        const float outAngle = CDirection32::vectorToAngle(q.x - c.x, q.y - c.y);
        const float lenOut = distance(c, q);
        float heading = outAngle;
        if (m_mode == kIncomingHeading)
            heading = inAngle;
        else if (m_mode == kMeanHeading)
            heading = CDirection32::meanAngle(int32_t(inAngle), int32_t(outAngle));
        if (i > 0) {
            // With factor 0.25 and maximum 50, a segment of 100 gives a handle of 25, and one of
            // 400 gives 50 instead of 100.
            const float handle = std::min(m_maxHandle, m_handleFactor * lenIn);
            // The length tested is the other segment's. At the last point lenOut is 0, so the
            // in-handle falls on the point itself; in the same way lenIn is 0 for the first
            // point's out-handle.
            out[k++] = lenOut == 0.0f ? handleAt(c) : along(c, heading, -handle);
        }
        out[k++] = c;
        if (i + 1 < n) {
            const float handle = std::min(m_maxHandle, m_handleFactor * lenOut);
            out[k++] = lenIn == 0.0f ? handleAt(c) : along(c, heading, handle);
        }
        inAngle = outAngle;
        lenIn = lenOut;
    }
    return k;
}

// The points are copied. Without p3 the fourth slot keeps its old value, which the quadratic
// branch does not read.
void CBSplineFuncs::setControlPoints(const _curvepoint& p0, const _curvepoint& p1, const _curvepoint& p2,
                                     const _curvepoint* p3)
{
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = p2;
    m_cubic = p3 != nullptr;
    if (p3)
        m_p[3] = *p3;
}

// t is not clamped; 0 gives the first control point and 1 the last. The weights add up to 1: at t
// = 0.5 they are 0.125, 0.375, 0.375, 0.125 for a cubic and 0.25, 0.5, 0.25 for a quadratic.
_curvepoint CBSplineFuncs::bsplineEval(float t)
{
    ++m_evalCount;
    const float u = 1.0f - t;
    _curvepoint r;
    if (m_cubic) {
        const float b0 = u * u * u;
        const float b1 = 3.0f * u * u * t;
        const float b2 = 3.0f * u * t * t;
        const float b3 = t * t * t;
        r.x = b0 * m_p[0].x + b1 * m_p[1].x + b2 * m_p[2].x + b3 * m_p[3].x;
        r.y = b0 * m_p[0].y + b1 * m_p[1].y + b2 * m_p[2].y + b3 * m_p[3].y;
        r.z = b0 * m_p[0].z + b1 * m_p[1].z + b2 * m_p[2].z + b3 * m_p[3].z;
        return r;
    }
    const float b0 = u * u;
    const float b1 = 2.0f * u * t;
    const float b2 = t * t;
    r.x = b0 * m_p[0].x + b1 * m_p[1].x + b2 * m_p[2].x;
    r.y = b0 * m_p[0].y + b1 * m_p[1].y + b2 * m_p[2].y;
    r.z = b0 * m_p[0].z + b1 * m_p[1].z + b2 * m_p[2].z;
    return r;
}

// control needs at least four entries; m_maxHandle does not limit this handle.
void CBSplineFuncs::bsplineSetStartTangent(_curvepoint* control, float heading, float factor) const
{
    control[1] = along(control[0], heading, factor * m_handleFactor * distance(control[0], control[3]));
}

void CBSplineFuncs::bsplineSetEndTangent(_curvepoint* control, int32_t count, float heading, float factor) const
{
    const int32_t e = count - 1;
    // With fewer than four entries, e - 3 would fall before the list, so nothing is changed.
    if (e < 3)
        return;
    control[e - 1] = along(control[e], heading, factor * m_handleFactor * distance(control[e], control[e - 3]));
}

}  // namespace zq
