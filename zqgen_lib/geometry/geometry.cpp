// The numeric helpers on points and segments: lengths, normalising, clamps, swaps and point tests
// against triangles, diamonds and segments.

#include "zqgen_lib/geometry/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zq {

// Gives the numeric groundwork for points, segments and ranges: lengths and unit vectors, clamps
// and mappings, point tests, a table of spiral offsets, a clock phase test and snapping to cell
// edges. The functions keep no state between calls apart from the spiral table, built once on
// first use, and the per-thread result buffers of getSpiralOffsets and snapToCellEdgeMid. The 2-D
// and 3-D segment functions share templates that take the number of coordinates, and the near test
// builds on the point-along test.
float length2D(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

float length3D(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

void normalize2D(float x, float y, float& ux, float& uy)
{
    const float len = length2D(x, y);
    ux = x / len;
    uy = y / len;
}

void normalize3D(float x, float y, float z, float& ux, float& uy, float& uz)
{
    const float len = length3D(x, y, z);
    ux = x / len;
    uy = y / len;
    uz = z / len;
}

// Scales dx / |d| by len under one root, so the sign is lost: len 10 along (3, 4) gives sqrt(9 *
// 100 / 25) = 6. The direction must not be zero, as its squared length is the divisor.
float componentAlongX(float len, float dx, float dy)
{
    return std::sqrt(dx * dx * len * len / (dx * dx + dy * dy));
}

float componentAlongY(float len, float dx, float dy)
{
    return std::sqrt(dy * dy * len * len / (dx * dx + dy * dy));
}

bool isWithin(float x, float a, float tolerance)
{
    return std::fabs(x - a) <= tolerance;
}

bool isBetween(double x, double lo, double hi)
{
    return lo <= x && x <= hi;
}

bool isLessOrEqual(float a, float b)
{
    return a <= b;
}

bool isLessOrEqual(int32_t a, int32_t b)
{
    return a <= b;
}

void clampFloatTo(float& value, float lo, float hi)
{
    // The lower bound is applied last and wins when the bounds cross: lo 5 and hi 3 give 5 for
    // every ordinary value. std::clamp would demand lo <= hi.
    value = std::max(lo, std::min(hi, value));
}

void clampIntTo(int32_t& value, int32_t lo, int32_t hi)
{
    value = std::max(lo, std::min(hi, value));
}

void clampShortTo(int16_t& value, int16_t lo, int16_t hi)
{
    value = std::max(lo, std::min(hi, value));
}

float lerpMap(float a, float b, float lo, float hi, float v)
{
    // Values of v outside lo .. hi extrapolate: mapping 10 .. 20 onto 0 .. 100 sends 15 to 50 and
    // 25 to 150. lo and hi must differ.
    return a + (b - a) * ((v - lo) / (hi - lo));
}

uint32_t nextPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    // The second test stops at the top bit; one more shift would turn p into 0 and the loop would
    // not end. Larger n therefore answer 0x80000000.
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

bool addToByteSaturating(uint8_t& byte, int32_t delta, bool wrap)
{
    const int32_t sum = int32_t(byte) + delta;
    if (sum >= 0 && sum <= 255) {
        byte = uint8_t(sum);
        return false;
    }
    // 250 + 10 = 260 becomes 4 with wrap and 255 without; a negative sum such as -1 becomes 255 or
    // 0.
    if (wrap)
        byte = uint8_t(sum & 0xff);
    else
        byte = sum < 0 ? 0 : 255;
    return true;
}

void swapValues(float& a, float& b)
{
    std::swap(a, b);
}

void swapValues(int32_t& a, int32_t& b)
{
    std::swap(a, b);
}

void swapValues(uint8_t& a, uint8_t& b)
{
    std::swap(a, b);
}

namespace {

// The sign tells on which side of the line a-b the point lies, 0 on the line itself: a (0, 0), b
// (4, 0) and the point (1, 2) give 8.
float cross(const _vector2D& a, const _vector2D& b, float x, float y)
{
    return float((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x));
}

}  // namespace

bool isPointInTriangle(const _vector2D& p0, const _vector2D& p1, const _vector2D& p2, float x, float y)
{
    const float c0 = cross(p0, p1, x, y);
    const float c1 = cross(p1, p2, x, y);
    const float c2 = cross(p2, p0, x, y);
    // Both products are positive when the three signs agree, so either winding of the corners
    // works; a point on an edge gives a 0 and fails.
    return c0 * c1 > 0.0f && c1 * c2 > 0.0f;
}

bool isPointInDiamond(int32_t w, int32_t h, float cx, float cy, float x, float y)
{
    // Halving whole numbers drops the odd unit, so widths 10 and 11 both give 5.
    const int16_t halfW = int16_t(int16_t(w) / 2);
    const int16_t halfH = int16_t(int16_t(h) / 2);
    if (halfW == 0 || halfH == 0)
        return false;  // a diamond without width or height holds no point
    const float fx = std::fabs(x - cx) / float(halfW);
    const float fy = std::fabs(y - cy) / float(halfH);
    // The shares of both half axes must sum to less than 1. With w 10 and h 6, the offset (2, 1)
    // gives 0.4 and 0.33 and is inside.
    return fx <= 1.0f && fy < 1.0f - fx;
}

namespace {

template <int N>
bool pointAlongSegment(const float* p, const float* a, const float* b, float* q)
{
    float ab2 = 0.0f;
    float ap2 = 0.0f;
    for (int i = 0; i < N; ++i) {
        ab2 += (b[i] - a[i]) * (b[i] - a[i]);
        ap2 += (p[i] - a[i]) * (p[i] - a[i]);
    }
    const float ab = std::sqrt(ab2);
    const float ap = std::sqrt(ap2);
    // As ap is at least 0, passing this test also means ab > 0, which the division below needs.
    // The negated form rejects NaN lengths too.
    if (!(ab > ap))
        return false;
    for (int i = 0; i < N; ++i)
        q[i] = a[i] + ap * (b[i] - a[i]) / ab;
    return true;
}

// Measures from P to the point at P's own distance from A, not to the foot of the perpendicular.
// For A (0, 0), B (10, 0), P (3, 4) that point is (5, 0), and the distance is about 4.47 instead
// of 4.
template <int N>
bool isNearSegment(const float* p, const float* a, const float* b, float tolerance)
{
    float q[N];
    if (!pointAlongSegment<N>(p, a, b, q))
        return false;
    float d2 = 0.0f;
    for (int i = 0; i < N; ++i)
        d2 += (p[i] - q[i]) * (p[i] - q[i]);
    return std::sqrt(d2) <= tolerance;
}

}  // namespace

bool pointAlongSegment2D(const float p[2], const float a[2], const float b[2], float q[2])
{
    return pointAlongSegment<2>(p, a, b, q);
}

bool pointAlongSegment3D(const float p[3], const float a[3], const float b[3], float q[3])
{
    return pointAlongSegment<3>(p, a, b, q);
}

bool isNearSegment2D(const float p[2], const float a[2], const float b[2], float tolerance)
{
    return isNearSegment<2>(p, a, b, tolerance);
}

bool isNearSegment3D(const float p[3], const float a[3], const float b[3], float tolerance)
{
    return isNearSegment<3>(p, a, b, tolerance);
}

namespace {

struct SpiralTables {
    std::array<int16_t, kSpiralEntries> dx{};
    std::array<int16_t, kSpiralEntries> dy{};

    // Walks runs of 1, 1, 2, 2, 3, 3, ... cells and turns after each run. The entries start (0,
    // 0), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0).
    SpiralTables()
    {
        static constexpr int16_t kStepX[4] = {-1, 0, 1, 0};
        static constexpr int16_t kStepY[4] = {0, -1, 0, 1};
        int16_t x = 0;
        int16_t y = 0;
        int dir = 0;
        int run = 1;
        int taken = 0;
        int runsAtLength = 0;
        for (int i = 0; i < kSpiralEntries; ++i) {
            dx[i] = x;
            dy[i] = y;
            x = int16_t(x + kStepX[dir]);
            y = int16_t(y + kStepY[dir]);
            if (++taken < run)
                continue;
            // A run is complete: turn, and every second run grows by one.
            taken = 0;
            dir = (dir + 1) % 4;
            if (++runsAtLength == 2) {
                runsAtLength = 0;
                ++run;
            }
        }
    }
};

}  // namespace

const int16_t* getSpiralOffsets(int32_t index)
{
    if (index < 0 || index >= kSpiralEntries)
        return nullptr;
    // Built by the first call with a valid index; the language makes this initialisation run once
    // even with several threads.
    static const SpiralTables tables;
    thread_local int16_t pair[2];
    pair[0] = tables.dx[size_t(index)];
    pair[1] = tables.dy[size_t(index)];
    return pair;
}

bool isMsInWindow(int32_t t, int32_t now, int32_t previous)
{
    // An unmoved clock passes nothing. The phases alone are compared below, so the answer presumes
    // steps shorter than a second.
    if (now == previous)
        return false;
    const int32_t p = previous % 1000;
    const int32_t q = now % 1000;
    const int32_t a = t % 1000;
    if (p <= a && a < q)
        return true;
    // The step crossed a full second: from 950 to 1020, p is 950 and q is 20, so phases 970 and 10
    // hit while 20 waits for the next step.
    return q < p && (a < q || a >= p);
}

const int32_t* snapToCellEdgeMid(int32_t cellW, int32_t cellH, int32_t x, int32_t y)
{
    thread_local int32_t point[2];
    // Without this exit the remainders below would divide by zero; the point itself is the answer.
    if (cellW == 0 || cellH == 0) {
        point[0] = x;
        point[1] = y;
        return point;
    }
    const int32_t gx = x - x % cellW;
    const int32_t gy = y - y % cellH;
    const float fx = float(x - gx) / float(cellW);
    const float fy = float(y - gy) / float(cellH);
    // Two comparisons, one per diagonal, choose among four triangles. In a 10 by 10 cell, (18, 13)
    // gives fx 0.8 and fy 0.3: above the first diagonal, past the second, hence the right edge at
    // (20, 15).
    if (fy < fx) {
        if (fy < 1.0f - fx) {
            point[0] = gx + cellW / 2;  // top edge
            point[1] = gy;
        } else {
            point[0] = gx + cellW;  // right edge
            point[1] = gy + cellH / 2;
        }
    } else if (fy < 1.0f - fx) {
        point[0] = gx;  // left edge
        point[1] = gy + cellH / 2;
    } else {
        point[0] = gx + cellW / 2;  // bottom edge
        point[1] = gy + cellH;
    }
    return point;
}

}  // namespace zq
