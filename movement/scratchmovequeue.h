#pragma once
// The shared scratch queue of movement commands.

#include <cstdint>

namespace zq {

struct ScratchMoveQueue {
    int16_t count = 0;
    int16_t capacity = 0;
};

// Start-up sets its capacity to 1024.
extern ScratchMoveQueue g_scratchMoveQueue;

}  // namespace zq
