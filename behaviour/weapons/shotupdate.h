#pragma once
// The shot update: each tick a shot flies by its flight kind, tests what its flight line passed
// (piercing lines, sweeping lasers, objects that stop shots), and steps its animation, emitters,
// timers and tick events. The handlers bound by name run the same life with their own first step.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Settings row 524, column 530: how many objects a piercing shot hits, and its damage factor
// after each hit.
inline constexpr int16_t kColPiercing = 530;
inline constexpr int32_t kRequestStopsShot = 60;

// The shot step of the default class-2 handler.
void do_shot_tick(_OBJECT* shot);
// The first object near the flight line of this tick that answers request 60 (with the
// parameter); null when none.
_OBJECT* do_shot_findHitObject(_OBJECT* shot, int32_t param);
// The step of a shot bound by name: a shot still in state 22 is set up first; it flies straight
// and vanishes after 2000 units; the little missile also counts its progress.
void do_shot_tickNamed(_OBJECT* shot, bool missile);

}  // namespace zq
