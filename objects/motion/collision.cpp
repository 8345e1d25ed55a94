// Collision prediction by simulating record copies, and the intercept solver of aimed shots.
#include "objects/motion/collision.h"

#include "movement/movement.h"
#include "objects/records/typemotion.h"
#include "zqgen_lib/geometry/formula.h"
#include "zqgen_lib/time/gametime.h"

#include <cmath>
#include <cstring>

namespace zq {

namespace {

// One simulated step of a copy: speed reviews every 100 ms of game time and the drive-direction
// steps of its turn period inside the step, then the movement with nothing sent.
void simulateStep(_OBJECT& copy, const MotionParams& params, int32_t clock, int32_t length)
{
    simulateMarkedSpan(copy, length, clock, params);
}

bool isWithin(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

}  // namespace

// The steps end on the next multiple of kCollisionStep of the game clock, then kCollisionStep apart.
static int32_t firstStepLength(int32_t clock)
{
    return kCollisionStep - ((clock % kCollisionStep) + kCollisionStep) % kCollisionStep;
}

CCollisionForecast::CCollisionForecast(const _OBJECT& object)
{
    // A byte copy, handle slots included: the copy reads the path stores through them and the
    // movement changes only the copy's own bytes.
    _OBJECT a;
    std::memcpy(static_cast<void*>(&a), &object, sizeof(a));
    const MotionParams params = motionParamsOf(a);
    m_radius = typeMotionValues(a.sGroup).collisionRadius;
    m_clock = getGameTime();
    int32_t clock = m_clock;
    int32_t length = firstStepLength(clock);
    for (int32_t step = 0; step < kCollisionSteps; ++step) {
        simulateStep(a, params, clock, length);
        m_x[step] = a.fSubX;
        m_y[step] = a.fSubY;
        clock += length;
        length = kCollisionStep;
    }
}

bool CCollisionForecast::willCollideWith(const _OBJECT& other) const
{
    _OBJECT b;
    std::memcpy(static_cast<void*>(&b), &other, sizeof(b));
    const MotionParams params = motionParamsOf(b);
    const float reach = float(m_radius) + float(typeMotionValues(b.sGroup).collisionRadius);
    int32_t clock = m_clock;
    int32_t length = firstStepLength(clock);
    for (int32_t step = 0; step < kCollisionSteps; ++step) {
        simulateStep(b, params, clock, length);
        const double dx = double(m_x[step]) - double(b.fSubX);
        const double dy = double(m_y[step]) - double(b.fSubY);
        if (double(reach) >= std::sqrt(dx * dx + dy * dy))
            return true;
        clock += length;
        length = kCollisionStep;
    }
    return false;
}

bool CCollision::willObjectsCollide(const _OBJECT& object, const _OBJECT& other)
{
    return CCollisionForecast(object).willCollideWith(other);
}

bool CCollision::computeIntercept(float shooterX, float shooterY, float shotSpeed, float startOffset,
                                  float targetX, float targetY, float dirX, float dirY, float targetSpeed,
                                  float& outX, float& outY, float* outTime)
{
    // A shot that does not fly meets nothing, not even a standing target.
    if (!(shotSpeed > 0.0f) || !std::isfinite(shotSpeed))
        return false;
    const double s = shotSpeed;
    const double off = startOffset;
    const double dx = double(targetX) - double(shooterX);
    const double dy = double(targetY) - double(shooterY);
    const double vx = double(dirX) * double(targetSpeed);
    const double vy = double(dirY) * double(targetSpeed);
    const double vy2 = 2.0 * vy;

    if (vx == 0.0 && vy == 0.0) {
        const double time = std::sqrt(dx * dx + (dy / 2.0) * (dy / 2.0)) / s;
        if (!std::isfinite(time))
            return false;
        outX = targetX;
        outY = targetY;
        if (outTime)
            *outTime = float(time);
        return true;
    }

    // The cosine u of the firing direction solves u² + a u + b = 0.
    const double A = dx * vy2 - dy * vx;
    const double B = off * vy2 - s * dy;
    const double e = dx * s - vx * off;
    const double C = 4.0 * e * e;
    const double a = -2.0 * A * B / (B * B + C);
    const double b = (A * A - C) / (B * B + C);
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;

    float roots[2] = {};
    const int32_t count = CFormula::solveQuadratic(float(a), float(b), roots[0], roots[1]);

    double best = kInterceptNoTime;
    double bestX = 0.0;
    double bestY = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        double u = roots[i];
        double t = (dx - off * u) / (s * u - vx);
        if (t < 0.0) {
            u = -u;
            t = -t;
        }
        const double w = std::sqrt(4.0 - 4.0 * u * u);
        const double x = double(shooterX) + off * u + s * u * t;
        const double up = double(shooterY) + off * w + s * w * t;
        const double down = double(shooterY) - off * w - s * w * t;
        const double metX = double(targetX) + vx * t;
        const double metY = double(targetY) + vy2 * t;
        if (t < best && isWithin(float(metX), float(x), kInterceptTolerance) &&
            isWithin(float(metY), float(up), kInterceptTolerance)) {
            best = t;
            bestX = x;
            bestY = up;
        }
        if (isWithin(float(metX), float(x), kInterceptTolerance) && isWithin(float(metY), float(down), kInterceptTolerance)) {
            best = t;
            bestX = x;
            bestY = down;
        }
    }
    if (!(best < kInterceptNoTime))
        return false;
    outX = float(bestX);
    outY = float(bestY);
    if (outTime)
        *outTime = float(best);
    return true;
}

}  // namespace zq
