// CLine and CLine3D: lengths and directions, intersection, cell walks and sampling along segments.

#include "zqgen_lib/geometry/line.h"

#include <cmath>
#include <cstdlib>

namespace zq {

// Implements segments whose public end points are read afresh by each call, so no cached length or
// direction can go stale. Directions are differences divided by the virtual length, which the 3-D
// class overrides. All sampling variants choose a length and pass it to one shared routine, which
// hands a carry distance from segment to segment so that spacing continues along a chain.
void CLine::set(float ax1, float ay1, float ax2, float ay2)
{
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
}

float CLine::getLength()
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float CLine::getDirX()
{
    // getLength is virtual: on a CLine3D this is the x part of the 3-D unit vector. The segment
    // must have a length.
    return (x2 - x1) / getLength();
}

float CLine::getDirY()
{
    return (y2 - y1) / getLength();
}

float CLine::getIsoDirX() const
{
    // With differences 6 and 4 the doubled y is 8 and the length 10, so the direction is (0.6,
    // 0.8).
    const float dy2 = 2.0f * (y2 - y1);
    const float len = std::sqrt(dy2 * dy2 + (x1 - x2) * (x1 - x2));
    return (x2 - x1) / len;
}

float CLine::getIsoDirY() const
{
    const float dy2 = 2.0f * (y2 - y1);
    const float len = std::sqrt(dy2 * dy2 + (x1 - x2) * (x1 - x2));
    return dy2 / len;
}

bool CLine::intersect(CLine& other)
{
    // The slope below divides by x2 - x1. The shift stays in the line after the call, in other as
    // well.
    if (x2 == x1)
        x1 += 0.001f;
    if (other.x2 == other.x1)
        other.x1 += 0.001f;

    const float m = (y2 - y1) / (x2 - x1);
    const float e = (other.y2 - other.y1) / (other.x2 - other.x1);
    // Equal slopes count as no crossing, even when the segments lie on top of each other.
    if (m == e)
        return false;

    const float x = -((y1 - m * x1) - (other.y1 - e * other.x1)) / (m - e);
    // Each product is negative when x lies outside that segment's ends, so touching an end still
    // counts as a crossing.
    if ((x1 - x) * (x - x2) < 0.0f || (other.x1 - x) * (x - other.x2) < 0.0f)
        return false;
    const float y = y1 - m * x1 + m * x;
    if ((y1 - y) * (y - y2) < 0.0f || (other.y1 - y) * (y - other.y2) < 0.0f)
        return false;
    ix = x;
    iy = y;
    return true;
}

void CLine::extendAndShift(float a, float b)
{
    // Both parts are taken before any end moves, as the getters read the ends. (0, 0)-(10, 0) with
    // a 2 and b 1 becomes (-1, -2)-(11, -2).
    const float ux = getDirX();
    const float uy = getDirY();
    x1 -= ux * b;
    y1 -= uy * b;
    x2 += ux * b;
    y2 += uy * b;
    x1 += uy * a;
    y1 -= ux * a;
    x2 += uy * a;
    y2 -= ux * a;
}

bool CLine::traverse(const CellFn& callback, bool fourConnected) const
{
    return traverseCells(callback, fourConnected);
}

int32_t CLine::sampleAlong(float length, float startZ, float dz, int dims, float step, float& carry, float* out,
                           int32_t capacity) const
{
    carry = std::fmod(carry, step);
    // The next point lies beyond this segment, so the segment just uses up its length of the
    // carry.
    if (carry > length) {
        carry -= length;
        return 0;
    }
    // A segment without length has no direction: its points are its start.
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    const float ux = (x2 - x1) * scale;
    const float uy = (y2 - y1) * scale;
    const float uz = dz * scale;

    int32_t count = 0;
    int32_t used = 0;
    float d = carry;
    // capacity counts floats, not points, and a point is written whole or not at all.
    while (d <= length && used + dims <= capacity) {
        out[used] = x1 + ux * d;
        out[used + 1] = y1 + uy * d;
        if (dims == 3)
            out[used + 2] = startZ + uz * d;
        used += dims;
        ++count;
        d += step;
    }
    // Length 10, step 4 and carry 1 give points at 1, 5 and 9 and leave d at 13; the next segment
    // starts at 3, again 4 after the last point.
    carry = d - length;
    return count;
}

int32_t CLine::samplePoints(float step, float& carry, float* out, int32_t capacity)
{
    return sampleAlong(getLength(), 0.0f, 0.0f, 2, step, carry, out, capacity);
}

CLine3D::CLine3D(float ax1, float ay1, float az1, float ax2, float ay2, float az2)
{
    set3D(ax1, ay1, az1, ax2, ay2, az2);
}

void CLine3D::set3D(float ax1, float ay1, float az1, float ax2, float ay2, float az2)
{
    set(ax1, ay1, ax2, ay2);
    z1 = az1;
    z2 = az2;
}

float CLine3D::getLength()
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float CLine3D::getDirZ()
{
    return (z2 - z1) / getLength();
}

int32_t CLine3D::samplePoints(float step, float& carry, float* out, int32_t capacity)
{
    return sampleAlong(getLength(), z1, z2 - z1, 3, step, carry, out, capacity);
}

int32_t CLine3D::samplePointsHalfY(float step, float& carry, float* out, int32_t capacity)
{
    const float dx = x2 - x1;
    const float hy = (y2 - y1) / 2.0f;
    const float dz = z2 - z1;
    // Differences 3, 8 and 0 give length 5, and distance 5 reaches the true end, so steps along y
    // are wider than step.
    const float length = std::sqrt(hy * hy + dx * dx + dz * dz);
    return sampleAlong(length, z1, dz, 3, step, carry, out, capacity);
}

}  // namespace zq
