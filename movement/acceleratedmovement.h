#pragma once
// CAcceleratedMovement: one step of motion toward a wanted speed along a unit direction, with an
// acceleration or deceleration phase and a constant-speed phase, never past the remaining
// distance. All in f32 as the peers compute it.

namespace zq {

struct AccelStep {
    float speed = 0.0f;      // in: current speed; out: new speed
    float remaining = 0.0f;  // in: distance to the waypoint; out: what is left of it
    float dx = 0.0f;         // out: displacement
    float dy = 0.0f;
};

class CAcceleratedMovement {
public:
    virtual ~CAcceleratedMovement() = default;

    // Moves for at most time seconds toward wanted speed along (ux, uy) with acceleration a and
    // deceleration b (units per s^2; 0 reaches the wanted speed at once); answers the time left
    // over when the waypoint was reached early (all of it for a zero direction).
    static float step(AccelStep& s, float wanted, float a, float b, float time, float ux, float uy);

private:
    static float constantPhase(AccelStep& s, float time, float ux, float uy);
};

}  // namespace zq
