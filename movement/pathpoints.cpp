// Path-point list operations: blending, simplification, curve smoothing, ring copy and prepend.
#include "movement/pathpoints.h"

#include "movement/bsplinefuncs.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zq {

namespace {

constexpr float kFarSegment = 1000.0f;
constexpr float kTrimDistance = 10.0f;
// A sector spans 5.625 degrees, eight of them an octant.
constexpr int32_t kOctantSectors = 8;
// The tangents of the sectors' edges within the octants on either side of an axis.
const std::array<double, 2 * kOctantSectors + 1> kSectorEdgeTangents = [] {
    std::array<double, 2 * kOctantSectors + 1> edges{};
    for (int32_t j = -kOctantSectors; j <= kOctantSectors; ++j)
        edges[size_t(j + kOctantSectors)] = std::tan(double(j) * 3.14159265358979323846 / 32.0);
    return edges;
}();
// The ratios from -1 to 1 in buckets narrower than the gap between two edges, and per bucket the
// last edge below it (less kOctantSectors), where the look for the ratio's edge starts.
constexpr int32_t kEdgeBucketsPerUnit = 64;
constexpr int32_t kEdgeBuckets = 2 * kEdgeBucketsPerUnit;
const std::array<int32_t, kEdgeBuckets> kEdgesBelowBucket = [] {
    std::array<int32_t, kEdgeBuckets> below{};
    for (int32_t b = 0; b < kEdgeBuckets; ++b) {
        const double low = double(b) / kEdgeBucketsPerUnit - 1.0;
        int32_t m = -kOctantSectors;
        while (m < kOctantSectors && kSectorEdgeTangents[size_t(m + 1 + kOctantSectors)] < low)
            ++m;
        below[size_t(b)] = m;
    }
    return below;
}();
// The headings of the four diagonals: right and down, right and up, left and down, left and up.
const std::array<int32_t, 4> kDiagonalHeadings = {
    CDirection32::vectorToDir32u(1.0f, 1.0f), CDirection32::vectorToDir32u(1.0f, -1.0f),
    CDirection32::vectorToDir32u(-1.0f, 1.0f), CDirection32::vectorToDir32u(-1.0f, -1.0f)};
// How near an edge (as a ratio; a tenth of that in sectors) a step takes the exact heading.
constexpr double kEdgeMargin = 1.0e-4;

float segmentLength(const _curvepoint* in, int32_t k)
{
    if (k < 1)
        return kFarSegment;
    return length2D(in[k].x - in[k - 1].x, in[k].y - in[k - 1].y);
}

int32_t segmentHeading(const _curvepoint* in, int32_t k)
{
    if (k < 1)
        return 0;
    return stepHeading32(in[k].x - in[k - 1].x, in[k].y - in[k - 1].y);
}

}  // namespace

namespace {

// The sector a step's heading came from when it was read off the edge tables: its octant (signs
// of the step, which side is longer) and the ratio's interval, narrowed to twice the edge
// margin, so that any step inside it takes the same heading by the same reading.
struct SectorCone {
    bool valid = false;
    bool steep = false;
    bool rightward = false;
    bool downward = false;
    double low = 0.0;
    double high = 0.0;
    int32_t heading = 0;
};

int32_t headingByEdges(float dx, float dy, SectorCone* cone)
{
    if (cone)
        cone->valid = false;
    // The sector's edges within an octant lie where the ratio of the shorter to the longer side
    // is the tangent of a multiple of a sector's angle: the ratio is compared with those, and
    // only a step within a ten-thousandth of an edge (or along an axis) takes the exact heading.
    if (dx != 0.0f && dy != 0.0f && std::isfinite(dx) && std::isfinite(dy)) {
        // A diagonal lies on an edge; its heading depends on its quadrant alone.
        if (std::fabs(dx) == std::fabs(dy))
            return kDiagonalHeadings[(dx > 0.0f ? 0 : 2) + (dy > 0.0f ? 0 : 1)];
        const bool steep = std::fabs(dy) > std::fabs(dx);
        const double u = steep ? double(dx) / double(dy) : double(dy) / double(dx);
        // Edges below u: the arc tangent of u lies between edges m and m + 1 (in sectors).
        const int32_t bucket = std::clamp(int32_t((u + 1.0) * kEdgeBucketsPerUnit), 0, kEdgeBuckets - 1);
        int32_t m = kEdgesBelowBucket[size_t(bucket)];
        while (m < kOctantSectors && kSectorEdgeTangents[size_t(m + 1 + kOctantSectors)] < u)
            ++m;
        const double below = kSectorEdgeTangents[size_t(m + kOctantSectors)];
        const double above = kSectorEdgeTangents[size_t(std::min(m + 1, kOctantSectors) + kOctantSectors)];
        if (m < kOctantSectors && u - below > kEdgeMargin && above - u > kEdgeMargin) {
            // The angle in sectors: 16 (right) or 48 (left) less the arc tangent of dy / dx,
            // which is a quarter turn (16 sectors) less the arc tangent of dx / dy when steep.
            const int32_t quarter = (dx > 0.0f) == (dy > 0.0f) ? 16 : -16;
            const int32_t base = dx > 0.0f ? 16 : 48;
            // The arc tangent of dy / dx lies between sectors low and low + 1.
            const int32_t low = steep ? quarter - m - 1 : m;
            const int32_t dir64 = ((base - low - 1) % 64 + 64) % 64;
            const int32_t heading = ((dir64 + 1) % 64) / 2;
            if (cone)
                *cone = {true, steep, dx > 0.0f, dy > 0.0f, below + 2.0 * kEdgeMargin, above - 2.0 * kEdgeMargin, heading};
            return heading;
        }
    }
    return CDirection32::vectorToDir32u(dx, dy);
}

// Whether a step lies well inside the cone. The products are within a few units in the last
// place of the exact ones, far below the margin the cone was narrowed by, so the edge reading
// would put the step into the cone's sector, away from its edges, and give its heading.
bool insideCone(const SectorCone& cone, float dx, float dy)
{
    if (!cone.valid || dx == 0.0f || dy == 0.0f || !std::isfinite(dx) || !std::isfinite(dy))
        return false;
    if ((dx > 0.0f) != cone.rightward || (dy > 0.0f) != cone.downward || (std::fabs(dy) > std::fabs(dx)) != cone.steep)
        return false;
    // The ratio num / den, as the edge reading forms it, compared without dividing.
    const double num = cone.steep ? double(dx) : double(dy);
    const double den = cone.steep ? double(dy) : double(dx);
    const double scale = std::fabs(den);
    const double signedNum = den > 0.0 ? num : -num;
    return signedNum > cone.low * scale && signedNum < cone.high * scale;
}

}  // namespace

int32_t stepHeading32(float dx, float dy)
{
    return headingByEdges(dx, dy, nullptr);
}

void blendSubCell(_curvepoint* points, int32_t n, int32_t startX, int32_t startY, int32_t targetX, int32_t targetY)
{
    if (n < 2)
        return;
    const float sx = float(startX % 16);
    const float sy = float(startY % 16);
    const float gx = float(targetX % 16);
    const float gy = float(targetY % 16);
    for (int32_t i = 0; i < n; ++i) {
        const float share = float(i) / float(n - 1);
        points[i].x += gx + (sx - gx) * share;
        points[i].y += gy + (sy - gy) * share;
    }
}

bool simplifyByTolerance(_curvepoint* points, int16_t& n, float tolerance)
{
    int32_t kept = 0;
    bool dropped = false;
    for (int32_t i = 0; i < n; ++i) {
        const _curvepoint p = points[i];
        if (kept >= 2) {
            const float a[2] = {points[kept - 2].x, points[kept - 2].y};
            const float b[2] = {p.x, p.y};
            const float q[2] = {points[kept - 1].x, points[kept - 1].y};
            if (isNearSegment2D(q, a, b, tolerance)) {
                --kept;
                dropped = true;
            }
        }
        points[kept++] = p;
    }
    n = int16_t(kept);
    return dropped;
}

int32_t simplifyByHeading(const _curvepoint* in, int32_t n, _curvepoint* out, float length)
{
    int32_t count = 0;
    bool dropping = false;
    for (int32_t k = 0; k < n; ++k) {
        if (k >= 1 && count > 0) {
            const bool shortNow = segmentLength(in, k) < length && segmentLength(in, k - 1) < length;
            if (!dropping) {
                if (shortNow) {
                    --count;
                    dropping = true;
                }
            } else if (segmentHeading(in, k) == segmentHeading(in, k - 2)) {
                if (shortNow && segmentLength(in, k - 2) < length)
                    --count;
                else
                    dropping = false;
            }
        }
        out[count++] = in[k];
    }
    return count;
}

void smoothPathBSpline(_curvepoint* points, int16_t& n, int32_t capacity, int32_t steps, float startHeading,
                       float endHeading, float handleFactor, float maxHandle)
{
    if (n < 2 || steps < 2 || capacity < 1)
        return;
    CBSplineFuncs curve;
    curve.setParams(handleFactor, maxHandle);
    // The control list lives in a buffer kept per thread, so a path allocates nothing once the
    // longest path so far fits.
    thread_local std::vector<_curvepoint> controlBuffer;
    if (controlBuffer.size() < size_t(3 * n - 2))
        controlBuffer.resize(size_t(3 * n - 2));
    _curvepoint* control = controlBuffer.data();
    const int32_t entries = curve.bsplineSmooth(points, n, control);
    if (startHeading != -1.0f)
        curve.bsplineSetStartTangent(control, startHeading, 1.0f);
    if (endHeading != -1.0f)
        curve.bsplineSetEndTangent(control, entries, endHeading, 1.0f);

    // The cubic weights of every step, worked out once per path as each evaluation would.
    constexpr int32_t kTabledSteps = 64;
    std::array<std::array<float, 4>, kTabledSteps> tabled;
    std::vector<std::array<float, 4>> untabled;
    std::array<float, 4>* weights = tabled.data();
    if (steps > kTabledSteps) {
        untabled.resize(size_t(steps));
        weights = untabled.data();
    }
    for (int32_t k = 1; k < steps; ++k) {
        const float t = float(k) / float(steps);
        const float u = 1.0f - t;
        weights[k] = {u * u * u, 3.0f * u * u * t, 3.0f * u * t * t, t * t * t};
    }

    // The points are written over the input (the control list holds all it is still needed
    // for): the first evaluated point, then, past those within the trim distance of it, every
    // point where the heading changes. emitted counts the trimmed ones too, as the bound does.
    int32_t emitted = 0;
    int32_t written = 0;
    bool trimming = true;
    int32_t lastHeading = -1;
    SectorCone cone;
    _curvepoint previous{};
    for (int32_t span = 0; span + 1 < n && emitted < capacity; ++span) {
        const _curvepoint* c = control + 3 * span;
        for (int32_t k = 1; k < steps && emitted < capacity; ++k) {
            const std::array<float, 4>& b = weights[k];
            _curvepoint p;
            p.x = b[0] * c[0].x + b[1] * c[1].x + b[2] * c[2].x + b[3] * c[3].x;
            p.y = b[0] * c[0].y + b[1] * c[1].y + b[2] * c[2].y + b[3] * c[3].y;
            p.z = b[0] * c[0].z + b[1] * c[1].z + b[2] * c[2].z + b[3] * c[3].z;
            bool emit = emitted == 0;
            if (!emit) {
                // A step inside the last step's sector takes its heading without the reading.
                const float dx = p.x - previous.x;
                const float dy = p.y - previous.y;
                const int32_t heading = insideCone(cone, dx, dy) ? cone.heading : headingByEdges(dx, dy, &cone);
                if (heading != lastHeading) {
                    emit = true;
                    lastHeading = heading;
                }
            }
            if (emit) {
                if (emitted == 0) {
                    points[written++] = p;
                } else if (!trimming ||
                           !(length2D(p.x - points[0].x, p.y - points[0].y) <= kTrimDistance)) {
                    trimming = false;
                    points[written++] = p;
                }
                ++emitted;
            }
            previous = p;
        }
    }
    n = int16_t(written);
}

void copyPathPointsToRing(const _curvepoint* points, int32_t n, _curvepoint* ring, int32_t m, int32_t start)
{
    if (m <= 0)
        return;
    for (int32_t i = 0; i < n; ++i) {
        _curvepoint& slot = ring[((start + i) % m + m) % m];
        slot.x = points[i].x;
        slot.y = points[i].y;
    }
}

bool prependPathPoints(_curvepoint* list, int16_t& count, int32_t capacity, const _curvepoint* found, int32_t n)
{
    if (n < 0 || count + n > capacity)
        return false;
    std::move_backward(list, list + count, list + count + n);
    for (int32_t i = 0; i < n; ++i) {
        list[i].x = found[i].x;
        list[i].y = found[i].y;
    }
    count = int16_t(count + n);
    return true;
}

}  // namespace zq
