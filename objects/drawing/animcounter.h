#pragma once
// Animation frame counters: the current frame of a range advanced by elapsed time, looping,
// bouncing or stopping at the ends of the range.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Counter modes.
inline constexpr int16_t kAnimNeverStarted = -1;
inline constexpr int16_t kAnimLoop = 1;
inline constexpr int16_t kAnimPingPong = 2;
inline constexpr int16_t kAnimStopped = 3;
inline constexpr int16_t kAnimFinished = 4;
inline constexpr int16_t kAnimForwardBackOnce = 5;
inline constexpr int16_t kAnimForwardBackOnceSlow = 6;

void setAnimationRange(_ANIMCNT& counter, int16_t first, int16_t last, int16_t frameTime, int16_t mode);
// Advances by `elapsedMs`; true when the counter is (or just became) stopped.
bool stepAnimationCounter(_ANIMCNT& counter, int32_t elapsedMs);
bool isAnimationStopped(const _ANIMCNT& counter);
bool isAnimationStarted(const _ANIMCNT& counter);
bool isAnimationRunning(const _ANIMCNT& counter);
// Stops at the frame (mode 4, frame and previous frame := frame).
void stopAnimationAt(_ANIMCNT& counter, int16_t frame);
// The same, only for a started counter.
void stopAnimationAtIfStarted(_ANIMCNT& counter, int16_t frame);
// Frames due for a time span: 1 without a frame time.
int32_t animationFramesDue(const _ANIMCNT& counter, int32_t spanMs);
// Length of the range in milliseconds; 0 when never started.
int32_t animationLengthMs(const _ANIMCNT& counter);

}  // namespace zq
