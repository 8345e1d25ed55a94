#pragma once
// The game-control script functions: they post game-control commands on bus channel 0 for the
// shell to carry out: game::startMap, game::stopMap, game::restartMap and game::exit so far.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

// The bus channel and the command numbers: a map start, a stop of the game, the program's exit, a
// map restart.
inline constexpr int16_t kGameControlChannel = 0;
inline constexpr int32_t kStartMapCommand = 1;
inline constexpr int32_t kStopSessionCommand = 3;
inline constexpr int32_t kExitGameCommand = 20;
inline constexpr int32_t kRestartMapCommand = 36;

// The callback of a game-control function by its script name; null for other names.
ScriptCommandCallback GameControlFunction(const char* name);

}  // namespace zq
