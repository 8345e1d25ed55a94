#pragma once
// The game-control script functions: they post game-control commands on bus channel 0 for the
// shell to carry out. Only game::startMap is here so far.

#include <cstdint>

namespace zq {

class CScript;

// The bus channel and command number of a map start.
inline constexpr int16_t kGameControlChannel = 0;
inline constexpr int32_t kStartMapCommand = 1;

// Adds the game-control functions to the engine's commands.
bool RegisterGameControlFunctions(CScript& script);

}  // namespace zq
