#pragma once
// The launch delay of shots: a shot waits the milliseconds of its type's column 422 before it is
// moved and drawn. The launch counter never runs past the delay.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kColLaunchDelay = 422;

// True when the shot's type has no delay or its launch counter has reached the delay. With
// advance, the counter first grows by the frame's step (held at the delay once it reaches it).
bool do_shot_tickLaunchDelay(_OBJECT* object, bool advance);

}  // namespace zq
