#pragma once
// The sound-streaming thread of a player's game, which feeds the streamed sound buffers.

namespace zq {

// Starts the thread. Until the sound engine streams anything there is nothing to feed; the call
// only says so in the log.
void StartStreamingSoundThread();

}  // namespace zq
