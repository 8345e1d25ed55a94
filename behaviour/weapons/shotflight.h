#pragma once
// Shot and debris flight: the set-up of a new shot and its motion each tick.

#include "objects/records/object.h"

namespace zq {

// Sets up a shot right after its object was created (by the launch on the host, by the shot
// message on a client).
void do_shot_init(_OBJECT* shot);

}  // namespace zq
