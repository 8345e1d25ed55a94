#pragma once
// A client's copy of a shot the host launched: created from the start point, direction, gravity
// and height values the host's shot message carries, then set up like a shot of the host.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The flight a shot message describes: the start point (y doubled), the direction per unit of
// speed (y doubled), the gravity (the growth of the vertical direction and of the height slope
// per unit flown), the height slope and the height offset, and the 32-step direction.
struct ClientShotFlight {
    float x = 0.0f;
    float y3 = 0.0f;
    float z = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    float gravity = 0.0f;
    float heightSlope = 0.0f;
    float heightOffset = 0.0f;
    int16_t direction = 0;
};

// Byte scales of the shot messages: direction x x 127, direction y x 63.5, direction z x 100.
inline constexpr float kShotDirXScale = 127.0f;
inline constexpr float kShotDirYScale = 63.5f;
inline constexpr float kShotDirZScale = 100.0f;
// The state of a shot that was created and not yet set up.
inline constexpr int16_t kStateShotCreated = 22;

// Creates the shot of the type for party 0 with its flight (state 22, attribute word 3 cleared)
// and runs the shot set-up; null when no record is free.
_OBJECT* createClientShot(int16_t type, int16_t hostObjNr, const ClientShotFlight& flight);

}  // namespace zq
