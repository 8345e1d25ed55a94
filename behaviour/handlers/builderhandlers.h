#pragma once
// The work of the first race's builders (build bot, anti-air unit), shared with the builders of
// the other races: the work control of each tick, the work step of each second and the automatic
// repair search.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// A repair target further away than this ends the repair; the automatic search looks this far.
inline constexpr int32_t kBuilderRepairReach = 512;

// Each tick while repairing (state 7) or constructing (42): faces the work target, starts the
// work clock (timer 2, 1000 ms) once facing it, ends a repair whose target is out of reach or
// whole, and a construction whose building is done.
void do_builder_workControl(_OBJECT* builder);
// Each second of work: construction points (column 442) for the building, or as much energy for
// the repaired object.
void do_builder_workStep(_OBJECT* builder);
// The squad's first member, the whole squad idle, orders its squad to repair the last damaged,
// built and repairable object of its party within 512.
void do_builder_autoRepair(_OBJECT* builder);

}  // namespace zq
