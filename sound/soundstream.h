#pragma once
// The sound-streaming thread of a player's game, which feeds the streamed sound buffers through
// CSoundEngine::updateStreams every 150 ms. The engine's stream operations are declared with the
// engine (sound/soundengine.h).

#include <cstdint>

namespace zq {

inline constexpr int32_t kStreamingPeriodMs = 150;

// Starts the thread; 0 on success, -1 (logged) when it cannot be started.
int32_t StartStreamingSoundThread();

}  // namespace zq
