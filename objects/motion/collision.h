#pragma once
// Collision prediction on copies of two object records and the intercept of a shot with a target
// moving straight at constant speed.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Item-database column of a type's collision radius (value 0, map units).
inline constexpr int16_t kColCollisionRadius = 24;

// The prediction tests the distance at the end of each step: the first ends on the next multiple
// of 500 ms of the game clock, the others last 500 ms; at most three.
inline constexpr int32_t kCollisionStep = 500;
inline constexpr int32_t kCollisionSteps = 3;
// The intercept accepts a meeting within this many map units; its best time starts above any answer.
inline constexpr float kInterceptTolerance = 1.0f;
inline constexpr float kInterceptNoTime = 1000000.0f;

// CCollision::willObjectsCollide of one object against several others: the object's own steps,
// which do not depend on the other's, are simulated once.
class CCollisionForecast {
public:
    explicit CCollisionForecast(const _OBJECT& object);
    bool willCollideWith(const _OBJECT& other) const;

private:
    float m_x[kCollisionSteps] = {};
    float m_y[kCollisionSteps] = {};
    int32_t m_radius = 0;
    int32_t m_clock = 0;
};

// Geometric services of the object store; neither touches a real object.
class CCollision {
public:
    virtual ~CCollision() = default;

    // Whether the two objects, each moving on as its movement commands say, come within the sum of
    // their collision radii at the end of one of the steps. Runs the movement on byte copies of
    // both records; nothing outside the copies is written.
    static bool willObjectsCollide(const _OBJECT& object, const _OBJECT& other);

    // Where and when a shot leaving (shooterX, shooterY) at startOffset along its direction, flying
    // at shotSpeed, meets a target at (targetX, targetY) moving along (dirX, dirY) at targetSpeed.
    // Every y is given doubled (the map is drawn at half height); the point comes back the same way.
    // False when no such meeting exists, for a shot speed of 0 or less and for non-finite input.
    static bool computeIntercept(float shooterX, float shooterY, float shotSpeed, float startOffset,
                                 float targetX, float targetY, float dirX, float dirY, float targetSpeed,
                                 float& outX, float& outY, float* outTime = nullptr);
};

}  // namespace zq
