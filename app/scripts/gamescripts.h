#pragma once
// The script step of the in-game frame: the game script's threads and the scripts that run beside
// it (started by key bindings, the command file and the game's script functions), and the
// requests to restart or replace the game script.

#include <cstdint>

namespace zq {

class CScript;

// The game script runs one single step of this many milliseconds while the game is paused.
inline constexpr int32_t kPausedScriptStepMs = 10;
// process() results.
inline constexpr int32_t kScriptResultError = 0x100;
inline constexpr int32_t kScriptResultFinished = 0x1000;

// Set by a map restart: the running scripts are dropped and the game script starts afresh.
extern bool g_restartGameScriptRequested;
// Set by game::loadscript: the running scripts are dropped, the game script is initialised again
// and the map restarts.
extern bool g_loadGameScriptRequested;

void RunGameScripts();
// The process() result of a running script as the frame counts it: also finished when its one
// thread left has ended.
int32_t RunningScriptResult(CScript& script, int32_t processResult);
// Asks the game script to skip a running long sequence ("igs_longseq_skip();").
void RunLongSequenceSkip();

}  // namespace zq
