/*
 * Pairs two floats with component-wise arithmetic; the compound operators change the vector in
 * place and return it for chaining, while the binary ones build a new vector. Length, normalising
 * and angle are defined out of line.
 */
#pragma once
// Float 2-D vector.

namespace zq {

struct _vector2D {
    float x = 0.0f;
    float y = 0.0f;

    _vector2D() = default;
    _vector2D(float ax, float ay) : x(ax), y(ay) {}

    _vector2D& operator+=(const _vector2D& o) { x += o.x; y += o.y; return *this; }
    _vector2D& operator-=(const _vector2D& o) { x -= o.x; y -= o.y; return *this; }
    _vector2D& operator*=(const _vector2D& o) { x *= o.x; y *= o.y; return *this; }
    _vector2D& operator/=(const _vector2D& o) { x /= o.x; y /= o.y; return *this; }
    _vector2D& operator*=(float f) { x *= f; y *= f; return *this; }
    _vector2D& operator/=(float f) { x /= f; y /= f; return *this; }

    _vector2D operator+(const _vector2D& o) const { return {x + o.x, y + o.y}; }
    _vector2D operator-(const _vector2D& o) const { return {x - o.x, y - o.y}; }
    _vector2D operator*(const _vector2D& o) const { return {x * o.x, y * o.y}; }
    // Divides per component with no zero test, so a zero divisor follows the float rules and gives
    // infinity or NaN.
    _vector2D operator/(const _vector2D& o) const { return {x / o.x, y / o.y}; }
    _vector2D operator*(float f) const { return {x * f, y * f}; }
    _vector2D operator/(float f) const { return {x / f, y / f}; }
    _vector2D operator-() const { return {-x, -y}; }

    void set(float ax, float ay) { x = ax; y = ay; }
    // Exact comparison with no tolerance: -0.0f counts as zero, a tiny remainder does not.
    bool isZero() const { return x == 0.0f && y == 0.0f; }
    float length() const;
    // Scales to length 1; a zero vector stays as it is.
    void normalize();
    // Degrees clockwise from +y (0 = +y, 90 = +x); -1 for the zero vector.
    float getAngle() const;
};

}  // namespace zq
