#pragma once
// The host's side of the pause: the pause-message state and the resume step that unpauses the
// clients once no present player keeps the game paused.

#include <cstdint>

namespace zq {

// The state the last pause message carried (0: running).
extern int16_t g_pauseMessageState;

// Stores the state, clips or frees the cursor in fullscreen (resuming also refreshes the
// interface) and, on a host, schedules the pause message with the argument, the state and the
// current tick. The game-paused flag itself stays.
void setGamePaused(int32_t paused, int16_t argument);
// setGamePaused(0, 0) unless a present player slot still pauses.
void resumeIfNoPlayerPaused();

}  // namespace zq
