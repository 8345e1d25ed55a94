#pragma once
// A client's game clock in a network level: it does not follow the real time but the host's frame
// steps, which the host writes into its messages where its tick runs. The client's frames without
// a step have no game time.

#include <cstdint>

namespace zq {

// Set while a client's clock follows the host's frames (from its level's start to leaving it).
extern bool g_clockFromHost;
// The host's frame step: the clock becomes the host's, the frame's game time the host's.
void StepGameClockFromHost(int32_t clock, int32_t frameMs);

}  // namespace zq
