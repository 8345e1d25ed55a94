#pragma once
// The game speed: the factor that scales the game clock, stepped through a table of fourteen
// factors and mirrored from a host to its clients. Players see the factor halved, so 2.0 is
// normal speed.

#include <cstdint>

namespace zq {

inline constexpr int32_t kSpeedStepCount = 14;
inline constexpr int16_t kDefaultSpeedIndex = 4;
inline constexpr float kSpeedFactors[kSpeedStepCount] = {0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f,
                                                        5.0f, 6.0f, 7.0f, 8.0f, 16.0f, 32.0f, 256.0f};
// The range a factor from a script or a host is clamped into.
inline constexpr float kMinSpeedFactor = 0.1f;
inline constexpr float kMaxSpeedFactor = 256.0f;

extern int16_t g_speedIndex;

// -1: one step slower, +1: one step faster (both wrap around the table), other values keep the
// index; then applies the table's factor and prints "speed = %.1f..." in the chat area.
void SetGameSpeed(int16_t step);
// Sets the factor; a host mirrors it to the clients with the current tick. A factor that is not
// finite is refused with a log line (false); others are clamped into 0.1 ... 256.
bool SetSpeedFactor(float factor);

}  // namespace zq
