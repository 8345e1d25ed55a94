#pragma once
// Integer rectangle with an "unset" state: 0x7fffffff in any field means unset.

#include <cstdint>

namespace zq {

struct _rect {
    static constexpr int32_t kUnset = 0x7fffffff;

    int32_t x0 = kUnset;
    int32_t y0 = kUnset;
    int32_t x1 = kUnset;
    int32_t y1 = kUnset;

    _rect() = default;
    _rect(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}

    void reset() { x0 = y0 = x1 = y1 = kUnset; }
    bool isSet() const { return x0 != kUnset && y0 != kUnset && x1 != kUnset && y1 != kUnset; }
    void set(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1)
    {
        x0 = ax0;
        y0 = ay0;
        x1 = ax1;
        y1 = ay1;
    }

    bool differs(const _rect& other) const;
    bool operator==(const _rect& other) const { return !differs(other); }

    // Swaps the corners so that x0 <= x1 and y0 <= y1; only when set.
    void normalize();
    // The same without the set check.
    void normalizeUnchecked();

    // x1 - x0 + 1 and y1 - y0 + 1; 0 when unset.
    int32_t width() const;
    int32_t height() const;
    int32_t widthUnchecked() const { return x1 - x0 + 1; }
    int32_t heightUnchecked() const { return y1 - y0 + 1; }

    int32_t centerX() const { return x0 + (x1 - x0 + 1) / 2; }
    int32_t centerY() const { return y0 + (y1 - y0 + 1) / 2; }

    // Grows by n on every side (when set), then normalizes.
    void inflate(int32_t n);
    // The bounding rectangle of both; an unset other changes nothing, an unset this copies other.
    void unite(const _rect& other);
    // min of the starts, max of the ends, without set checks.
    void bound(const _rect& other);
    // Becomes the overlap and answers true; an empty overlap leaves this unchanged and answers false.
    bool intersect(const _rect& other);
    // Inclusive, corners in either order.
    bool contains(int32_t x, int32_t y) const;
    void clampPoint(int32_t& x, int32_t& y) const;
};

}  // namespace zq
