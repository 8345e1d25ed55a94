#pragma once
// Small numeric helpers on 2-D and 3-D points and segments, clamps and swaps.

#include "zqgen_lib/geometry/vector2d.h"

#include <cstdint>

namespace zq {

float length2D(float x, float y);
float length3D(float x, float y, float z);
// The components divided by the length (no zero check).
void normalize2D(float x, float y, float& ux, float& uy);
void normalize3D(float x, float y, float z, float& ux, float& uy, float& uz);
// The absolute x (or y) part of a vector of length len in the direction (dx, dy).
float componentAlongX(float len, float dx, float dy);
float componentAlongY(float len, float dx, float dy);

bool isWithin(float x, float a, float tolerance);
bool isBetween(double x, double lo, double hi);
bool isLessOrEqual(float a, float b);
bool isLessOrEqual(int32_t a, int32_t b);

// value = max(lo, min(hi, value))
void clampFloatTo(float& value, float lo, float hi);
void clampIntTo(int32_t& value, int32_t lo, int32_t hi);
void clampShortTo(int16_t& value, int16_t lo, int16_t hi);

// a + (b - a) * ((v - lo) / (hi - lo))
float lerpMap(float a, float b, float lo, float hi, float v);

// The smallest power of two >= n (1 for n <= 1).
uint32_t nextPowerOfTwo(uint32_t n);

// Adds delta; when the sum leaves 0 .. 255 the byte becomes 0 or 255 (with wrap: the wrapped sum)
// and the result is true.
bool addToByteSaturating(uint8_t& byte, int32_t delta, bool wrap);

void swapValues(float& a, float& b);
void swapValues(int32_t& a, int32_t& b);
void swapValues(uint8_t& a, uint8_t& b);

// Strictly inside the triangle p0, p1, p2.
bool isPointInTriangle(const _vector2D& p0, const _vector2D& p1, const _vector2D& p2, float x, float y);
// Inside the diamond of width w and height h (taken as 16-bit integers) around (cx, cy).
bool isPointInDiamond(int32_t w, int32_t h, float cx, float cy, float x, float y);

// When |AB| > |AP|: q = the point on AB at P's distance from A, and true.
bool pointAlongSegment2D(const float p[2], const float a[2], const float b[2], float q[2]);
bool pointAlongSegment3D(const float p[3], const float a[3], const float b[3], float q[3]);
bool isNearSegment2D(const float p[2], const float a[2], const float b[2], float tolerance);
bool isNearSegment3D(const float p[3], const float a[3], const float b[3], float tolerance);

// The (dx, dy) offset of entry index of a square spiral around (0, 0) for 0 .. 2047; null otherwise.
// The pair is shared and overwritten by the next call on the same thread.
const int16_t* getSpiralOffsets(int32_t index);
inline constexpr int32_t kSpiralEntries = 2048;

// Whether the phase t of each second (t mod 1000) was passed by the last step of the clock from
// previous to now.
bool isMsInWindow(int32_t t, int32_t now, int32_t previous);

// The middle of the cell edge nearest to (x, y) as the cell's diagonals split it. The point is
// shared and overwritten by the next call on the same thread.
const int32_t* snapToCellEdgeMid(int32_t cellW, int32_t cellH, int32_t x, int32_t y);

}  // namespace zq
