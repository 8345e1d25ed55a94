#pragma once
// The sound-streaming thread of a player's game: every 150 ms it refills the streamed sound
// buffers (CSoundEngine::updateStreams, under the engine's lock) with the time that passed. The
// exit sequence stops it before the sound engine is released.

#include <cstdint>

namespace zq {

inline constexpr int32_t kStreamingPeriodMs = 150;

// Starts the thread; 0 on success, -1 when it already runs or (logged) cannot be started.
int32_t StartStreamingSoundThread();
// Asks the thread to stop and waits until it has left its loop; nothing when it does not run.
void StopStreamingSoundThread();
bool IsStreamingSoundThreadRunning();

}  // namespace zq
