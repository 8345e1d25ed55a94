#pragma once
// The game-control script functions: most post game-control commands on bus channel 0 for the
// shell to carry out (map start and stop, exit, pause, speed, language change); the others end a
// level's initialisation, print, use the message bus, control parties and read the view.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

// The bus channel and the command numbers: a map start, a stop of the game, the program's exit, a
// map restart.
inline constexpr int16_t kGameControlChannel = 0;
inline constexpr int32_t kStartMapCommand = 1;
inline constexpr int32_t kStopSessionCommand = 3;
inline constexpr int32_t kExitGameCommand = 20;
inline constexpr int32_t kPauseCommand = 32;
inline constexpr int32_t kSetSpeedCommand = 33;
inline constexpr int32_t kKillSessionCommand = 34;
inline constexpr int32_t kLeaveSessionCommand = 35;
inline constexpr int32_t kRestartMapCommand = 36;
inline constexpr int32_t kLanguageChangedCommand = 38;
inline constexpr int32_t kInGameMenuCommand = 61;

// The version this program writes and expects (sessions, _game::getVersion).
inline constexpr int32_t kGameVersion = 1098;

// The bus channels scripts may use (msg::send, msg::post): 0 to 1023 but the one the network
// layer posts received datagrams on.
inline constexpr int32_t kLastScriptChannel = 1023;
inline constexpr int32_t kNetworkPacketChannel = 100;

// The callback of a game-control function by its script name; null for other names.
ScriptCommandCallback GameControlFunction(const char* name);

}  // namespace zq
