#pragma once
// The sound engine's option word; the command line sets it before the engine starts.

#include <cstdint>

namespace zq {

// No sound at all: the loader loads nothing and nothing plays.
inline constexpr uint32_t kSoundOptionNoSound = 0x1;

extern uint32_t g_soundOptions;

}  // namespace zq
