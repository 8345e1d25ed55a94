// Directions and angles: the direction tables, conversions between vectors, angles and directions,
// turning and angle differences.

#include "zqgen_lib/geometry/direction32.h"

#include <cmath>
#include <cstdlib>

namespace zq {

// Converts between vectors, angles in degrees and the steps of a circle cut into 32 or 64, with 0
// along +y and 90 degrees along +x. fillDirectionTables has to run before the table look-ups, and
// so before dirToAngle and meanAngle; until then the tables hold zeros. Vectors become angles in
// angleOfVector, and truncDir64 turns angles into 64 steps, from which the 32-step results are
// derived.
float dirX360[360];
float dirY360[360];
float dirX32[32];
float dirY32[32];

namespace {

// Remainder into 0 .. m-1, also for negative values.
int32_t wrap(int32_t v, int32_t m)
{
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// Truncates a float angle to a table index; NaN and huge values give 0.
int32_t angleIndex(float angle)
{
    // The limit is the largest float below 2^31, so the cast cannot overflow; the negated test
    // also catches NaN, which fails the comparison.
    if (!(std::fabs(angle) < 2147483520.0f))
        return 0;
    return wrap(int32_t(angle), 360);
}

int32_t truncDir64(float angle)
{
    if (!(std::fabs(angle) < 2147483520.0f))
        return 0;
    return wrap(int32_t(angle / 5.625f), 64);
}

}  // namespace

void fillDirectionTables()
{
    for (int d = 0; d < 360; ++d) {
        dirX360[d] = float(std::sin(d * kDegToRad));
        dirY360[d] = float(std::cos(d * kDegToRad));
    }
    // Sine and cosine can leave tiny remainders on the axes; exact zeros let angleOfVector take
    // its axis branches.
    dirX360[0] = dirX360[180] = 0.0f;
    dirY360[90] = dirY360[270] = 0.0f;

    for (int k = 0; k < 32; ++k) {
        dirX32[k] = float(std::sin(k * kDir32ToRad));
        dirY32[k] = float(std::cos(k * kDir32ToRad));
    }
    dirX32[0] = dirX32[16] = 0.0f;
    dirY32[8] = dirY32[24] = 0.0f;
}

// k is the radians per unit of the result. atan covers only half a circle, so the sign of x picks
// the base: in degrees, (1, 1) gives 90 - 45 = 45 and (-1, 1) gives 270 + 45 = 315. The null
// vector has no angle and gives -1.
float angleOfVector(float x, float y, double k)
{
    if (x == 0.0f) {
        if (y == 0.0f)
            return -1.0f;
        return y < 0.0f ? 180.0f : 0.0f;
    }
    if (y == 0.0f)
        return x < 0.0f ? 270.0f : 90.0f;
    const double base = x > 0.0f ? 90.0 : 270.0;
    return float(base - std::atan(double(y / x)) / k);
}

int16_t normalizeAngle360(int16_t a)
{
    if (a >= 0)
        return int16_t(a % 360);
    // Widened before negating, as 32768 does not fit 16 bits. -90 gives 270, and -360 gives 0
    // rather than 360.
    const int32_t r = (-int32_t(a)) % 360;
    return int16_t(r == 0 ? 0 : 360 - r);
}

int32_t angleDiff360(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b);
    return d < 360 - d ? d : 360 - d;
}

bool isAngleBetween(int32_t start, int32_t end, int32_t angle)
{
    if (start <= end)
        return start <= angle && angle <= end;
    // The range runs through 0: 350 to 10 accepts both 355 and 5.
    return (angle >= 0 && angle <= end) || (angle >= start && angle <= 359);
}

float CDirection32::dirX(float angle)
{
    return dirX360[angleIndex(angle)];
}

float CDirection32::dirY(float angle)
{
    return dirY360[angleIndex(angle)];
}

float CDirection32::dirX32(int32_t k)
{
    // The qualifier is needed because the plain name would mean this method.
    return zq::dirX32[wrap(k, 32)];
}

float CDirection32::dirY32(int32_t k)
{
    return zq::dirY32[wrap(k, 32)];
}

float CDirection32::vectorToAngle(float x, float y)
{
    return angleOfVector(x, y, kDegToRad);
}

int32_t CDirection32::vectorToDir64(float x, float y)
{
    if (x == 0.0f && y == 0.0f)
        return 0;
    return truncDir64(vectorToAngle(x, y));
}

int32_t CDirection32::vectorToDir32(float x, float y)
{
    // Rounds to the nearest of 32: steps 1 and 2 give direction 1, while 63 and 0 give direction
    // 0.
    return ((vectorToDir64(x, y) + 1) % 64) / 2;
}

int16_t CDirection32::vectorToDir32u(float x, float y)
{
    return int16_t(vectorToDir32(x, y));
}

int32_t CDirection32::angleToDir32(float angle)
{
    if (angle == -1.0f)
        return 0;
    return ((truncDir64(angle) + 1) % 64) / 2;
}

int32_t CDirection32::angleToDir64(float angle)
{
    if (angle == -1.0f)
        return 0;
    return truncDir64(angle);
}

float CDirection32::dirToAngle(int32_t k)
{
    return vectorToAngle(dirX32(k), dirY32(k));
}

int32_t CDirection32::dirDiff32(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b);
    return d < 32 - d ? d : 32 - d;
}

int32_t CDirection32::turnSign32(int32_t target, int32_t current)
{
    if (target == current)
        return 0;
    // From 30 to 2 the wrapped difference is 4, so the turn goes up across 31.
    const int32_t up = wrap(target - current, 32);  // steps of +1 needed
    if (up < 16)
        return 1;
    if (up > 16)
        return -1;
    // Both ways are 16 steps: take the one that does not pass between 31 and 0.
    return current < target ? 1 : -1;
}

int16_t CDirection32::turnTowards(int32_t maxSteps, int32_t current, int32_t target, bool force)
{
    if (current == target)
        return int16_t(current);
    const int32_t plain = std::abs(current - target);
    // Without force a turn of a single step is skipped; a difference of 31 is the step between 31
    // and 0.
    if (!force && (plain == 1 || plain == 31))
        return int16_t(current);
    if (maxSteps >= plain)
        return int16_t(target);

    int32_t budget = maxSteps;
    int32_t cur = current;
    if (plain == 16) {
        // Opposite directions: the first step of the budget turns down.
        --cur;
        --budget;
    }

    const int32_t start = wrap(cur, 32);
    const int32_t direct = std::abs(target - start);
    const int32_t towards = target > start ? 1 : -1;
    // Goes the other way round when that is shorter: from 30 to 3, direct is 27 against 5, so the
    // step is +1 and a budget of 2 ends at 0.
    const int32_t step = direct <= 32 - direct ? towards : -towards;
    while (budget > 0 && wrap(cur, 32) != target) {
        cur += step;
        --budget;
    }
    return int16_t(wrap(cur, 32));
}

float CDirection32::meanAngle(int32_t a, int32_t b)
{
    const int32_t ia = wrap(a, 360);
    const int32_t ib = wrap(b, 360);
    // Adding the unit vectors averages correctly across 0: 350 and 20 give about 5. Opposite
    // angles such as 0 and 180 cancel out and give -1.
    return vectorToAngle(dirX360[ia] + dirX360[ib], dirY360[ia] + dirY360[ib]);
}

}  // namespace zq
