#pragma once
// Monotonic time: the high-resolution performance counter of the game and a millisecond clock.

#include <cstdint>

namespace zq::platform {

// Ticks of the performance counter (CLOCK_MONOTONIC, nanoseconds).
int64_t perfCounter();

// Ticks per second of perfCounter().
int64_t perfFrequency();

// Milliseconds since an arbitrary fixed point, monotonic.
uint32_t monotonicMs();

}  // namespace zq::platform
