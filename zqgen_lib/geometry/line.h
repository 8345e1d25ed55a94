#pragma once
// Line segments in 2-D and 3-D: directions, intersection, cell walks and sampling.

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace zq {

class CLine {
public:
    // Called for every cell of a walk; the answer becomes traverse's result.
    using CellFn = std::function<bool(int32_t x, int32_t y)>;

    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    // Filled by intersect.
    float ix = 0.0f;
    float iy = 0.0f;

    CLine() = default;
    CLine(float ax1, float ay1, float ax2, float ay2) { set(ax1, ay1, ax2, ay2); }
    virtual ~CLine() = default;

    void set(float ax1, float ay1, float ax2, float ay2);

    virtual float getDirX();
    virtual float getDirY();
    virtual float getLength();
    // Points every step along the segment, starting at carry; see the source.
    virtual int32_t samplePoints(float step, float& carry, float* out, int32_t capacity);

    // Unit direction with the y difference doubled (the diamond projection of the map).
    float getIsoDirX() const;
    float getIsoDirY() const;

    // The crossing point of both segments into (ix, iy). A vertical line has its x1 moved by 0.001.
    bool intersect(CLine& other);
    // Moves the ends b outward along the segment, then both ends a along the normal (uy, -ux).
    void extendAndShift(float a, float b);
    // Bresenham walk of the integer cells from the start to the end; the last callback result.
    bool traverse(const CellFn& callback, bool fourConnected) const;
    // The same walk calling fn(x, y) directly (for walks that run per shot and per cell).
    template <typename Fn>
    bool traverseCells(Fn&& fn, bool fourConnected) const;

protected:
    // Writes points (dims floats each) at the distances carry, carry + step, ... from the start
    // while they lie within length and fit into capacity; updates carry for the next segment.
    int32_t sampleAlong(float length, float startZ, float dz, int dims, float step, float& carry, float* out,
                        int32_t capacity) const;
};

class CLine3D : public CLine {
public:
    float z1 = 0.0f;
    float z2 = 0.0f;

    CLine3D() = default;
    CLine3D(float ax1, float ay1, float az1, float ax2, float ay2, float az2);

    void set3D(float ax1, float ay1, float az1, float ax2, float ay2, float az2);

    float getLength() override;
    int32_t samplePoints(float step, float& carry, float* out, int32_t capacity) override;
    // The length measured with the y difference halved; the points still run the full segment.
    virtual int32_t samplePointsHalfY(float step, float& carry, float* out, int32_t capacity);
    virtual float getDirZ();
};

template <typename Fn>
bool CLine::traverseCells(Fn&& fn, bool fourConnected) const
{
    int32_t x = int32_t(x1);
    int32_t y = int32_t(y1);
    const int32_t ex = int32_t(x2);
    const int32_t ey = int32_t(y2);
    const int32_t sx = ex >= x ? 1 : -1;
    const int32_t sy = ey >= y ? 1 : -1;
    const int32_t adx = std::abs(ex - x);
    const int32_t ady = std::abs(ey - y);
    const bool xMajor = adx >= ady;
    const int32_t major = xMajor ? adx : ady;
    const int32_t minor = xMajor ? ady : adx;

    bool result = fn(x, y);
    int32_t err = 2 * minor - major;
    for (int32_t i = 0; i < major; ++i) {
        if (err >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err -= 2 * major;
            if (fourConnected)
                result = fn(x, y);
        }
        err += 2 * minor;
        if (xMajor)
            x += sx;
        else
            y += sy;
        result = fn(x, y);
    }
    return result;
}

}  // namespace zq
