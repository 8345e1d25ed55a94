#pragma once
// The game's clock: milliseconds since start, read from the performance counter.

#include <cstdint>

namespace zq {

// Takes the counter's current value as the start and its frequency. The application calls it at
// start-up; the clock functions call it while it has not run yet.
void perfCounterInit();

// Counter ticks since the start; 0 if the counter reads below the start.
uint64_t perfCounterElapsed();

// Milliseconds since the start.
double getTimeMsFloat();

// Milliseconds since the start, truncated to 32 bits; also stored through out (when given), to
// start a stopwatch for getMsSince.
int32_t getTimeMsInto(int32_t* out);

// Milliseconds since the start, truncated to 32 bits: the game's usual millisecond clock.
int32_t GetTimeMs();

// Milliseconds since the stopwatch start that getTimeMsInto stored.
int32_t getMsSince(const int32_t* start);

}  // namespace zq
