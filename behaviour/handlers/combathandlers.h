#pragma once
// The first race's fighting units and its transport: what other code reads of them (the phase
// counter of the heavy tanks' staggered timers, the artillery's strike delay, the transporter's
// free places) and the reset of the level start.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The heavy tanks' shared timer phase (0..900 in steps of 100); game-world state, so the same
// level starts with the same phases.
int32_t& heavyTankTimerPhase();
// The level start puts the handlers' phase counters back to 0.
void resetHandlerPhases();

// The artillery's strike delay in seconds for a squad of the size: value 0 - value 1 x (size - 1)
// of column 346, at least value 2.
int32_t artilleryStrikeDelay(int16_t type, int32_t squadSize);

// A transporter's free places: its capacity (column 346 value 0) less the units inside and those
// that reserved a place.
int32_t transporterFreePlaces(const _OBJECT* transporter);

// A transporter's docking offset: its first graphics point turned by its drive direction, scaled
// by the factor, projected onto the map.
void transporterDockingOffset(const _OBJECT& transporter, float scale, int16_t& x, int16_t& y);

}  // namespace zq
