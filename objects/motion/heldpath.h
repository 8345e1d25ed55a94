#pragma once
// A client's copy keeps the path changes the host made after its movement of a tick (a unit turned
// aside, a new route for a unit on the way) until its own movement reaches the host's date: taken
// at once, the copy would move that tick's travel again along the new path and run ahead of the
// host's object from then on. So does a new speed factor, which the host's object takes after its
// movement of the tick as well. The copy's movement takes them at their date (a movement command of
// the copy marks it), in the order the host made them.

#include "objects/records/object.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zq {

// One path message of the host.
struct HeldPathStep {
    enum class Kind : uint8_t { Clear, Points, Position, Cut, SpeedFactor };
    Kind kind = Kind::Clear;
    std::vector<_vector2D> points;  // Points: the received points; Cut: the new first point
    int32_t count = 0;              // Cut: the points dropped
    float remaining = 0.0f;         // Position: the length still to go
    float speed = 0.0f;             // Position: the speed; SpeedFactor: the factor
};

// The steps of one host date.
struct HeldPathGroup {
    int32_t date = 0;
    std::vector<HeldPathStep> steps;
};

// A copy's held steps, oldest date first.
struct HeldPath {
    int32_t uniqueId = -1;
    std::vector<HeldPathGroup> groups;
};

// The held steps of a world's copies by object number.
using HeldPaths = std::unordered_map<int16_t, HeldPath>;

// Whether steps wait for the copy's movement.
bool hasHeldPathSteps(const _OBJECT& object);
// Whether a path message dated at the host's game time date waits: the copy moves and has not moved
// to that date yet, or earlier steps wait (the order is kept).
bool holdsPathChange(const _OBJECT& object, int32_t date);
// Whether a change dated at the host's game time date waits: the copy's movement has not reached
// that date yet (moving or not), or earlier steps wait.
bool holdsChangeAfterMovement(const _OBJECT& object, int32_t date);
// Keeps the step until the copy's movement reaches date; true when it starts a new date, for which
// the caller queues the copy's movement command.
bool holdPathStep(_OBJECT& object, int32_t date, HeldPathStep step);
// Takes the held steps dated up to date, in order; those of later dates keep waiting.
void applyHeldPathSteps(_OBJECT& object, int32_t date);
// Takes every held step now.
void applyAllHeldPathSteps(_OBJECT& object);
// Drops the held steps (the host placed the copy anew, which drops its path).
void forgetHeldPathSteps(_OBJECT& object);
// What a path message does to the copy.
void applyPathStep(_OBJECT& object, const HeldPathStep& step);

// The host measured the length still to go after its move and gave its speed: a copy farther from
// the end goes on along its path to that length (the wire carries whole units: a copy less than a
// unit farther stands where the host's object stands) and takes the speed.
void do_obj_setPathPosition(_OBJECT& object, float remaining, float speed);
inline constexpr float kPathPositionResolution = 1.0f;

}  // namespace zq
