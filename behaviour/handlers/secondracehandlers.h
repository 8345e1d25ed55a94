#pragma once
// The second race's units and buildings: what other code reads of them (the skimmers' own timer
// phase, the dismantling gain of a worker).

#include "behaviour/economy/price.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The skimmers' shared timer phase (0..900 in steps of 100), game-world state reset by the level
// start together with the heavy tanks' phase.
int32_t& skimmerTimerPhase();

// A worker's gain of one dismantling step from a building of the type: value 1 of the worker's
// column 348 in each resource the building's type costs (columns 80 to 83), 0 in the others.
_PRICE dismantlingGain(int16_t workerType, int16_t buildingType);

}  // namespace zq
