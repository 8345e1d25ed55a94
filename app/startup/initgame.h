#pragma once
// Initialisation: evaluates the command line (a tool mode ends there), then builds a player's game
// or a dedicated server.

#include <cstdint>

namespace zq {

// Set when the command line ran a tool mode.
extern bool g_toolModeRan;

// 1 when the main loop may start, 0 when a tool mode ran or a step failed.
int32_t InitGame(char* commandLine);

}  // namespace zq
