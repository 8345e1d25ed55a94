#pragma once
// Directions and angles. Angles are degrees clockwise from +y: 0 is +y, 90 is +x, 180 is -y,
// 270 is -x; the zero vector has the angle -1. Direction k of 32 points at k * 11.25 degrees,
// a 64-step direction counts steps of 5.625 degrees.

#include <cstdint>

namespace zq {

// sin and cos of every whole degree, and of the 32 directions. Filled once by
// fillDirectionTables() during initialisation, before any use.
extern float dirX360[360];
extern float dirY360[360];
extern float dirX32[32];
extern float dirY32[32];

// Degrees to radians of the tables and of vectorToAngle.
inline constexpr double kDegToRad = 0.017453293005625408;
// One 32-step direction in radians.
inline constexpr double kDir32ToRad = 0.19634954631328583;

// Fills the four tables; the entries that must be zero are exactly 0.
void fillDirectionTables();

// The angle of (x, y) in degrees with the given degrees-to-radians factor k, rounded to a float.
float angleOfVector(float x, float y, double k);

// a modulo 360 into 0 .. 359 (-360 gives 0).
int16_t normalizeAngle360(int16_t a);
// The smaller of |a - b| and 360 - |a - b|.
int32_t angleDiff360(int32_t a, int32_t b);
// start <= end: start <= angle <= end; start > end (the arc passes 360): angle <= end or angle >= start.
bool isAngleBetween(int32_t start, int32_t end, int32_t angle);

class CDirection32 {
public:
    virtual ~CDirection32() = default;

    // Table components at the angle (truncated, modulo 360) or the direction (modulo 32).
    static float dirX(float angle);
    static float dirY(float angle);
    static float dirX32(int32_t k);
    static float dirY32(int32_t k);

    static float vectorToAngle(float x, float y);
    static int32_t vectorToDir64(float x, float y);
    // The 32-direction nearest to the vector.
    static int32_t vectorToDir32(float x, float y);
    // The same rule: the 64-step direction plus one, modulo 64, halved; 0 for the zero vector.
    static int16_t vectorToDir32u(float x, float y);
    static int32_t angleToDir32(float angle);
    static int32_t angleToDir64(float angle);
    static float dirToAngle(int32_t k);

    // The smaller of |a - b| and 32 - |a - b|.
    static int32_t dirDiff32(int32_t a, int32_t b);
    // 0, +1 or -1: the step that brings current one direction closer to target the shorter way.
    static int32_t turnSign32(int32_t target, int32_t current);
    // The direction reached from current by at most maxSteps 32nd-turns towards target.
    static int16_t turnTowards(int32_t maxSteps, int32_t current, int32_t target, bool force);
    // The mean of two angles in degrees; -1 for opposite angles.
    static float meanAngle(int32_t a, int32_t b);
};

}  // namespace zq
