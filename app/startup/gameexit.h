#pragma once
// The exit sequence: the only orderly end of the program once the main loop runs. It leaves the
// network session, shuts the network and sound down, releases graphics and game data in a fixed
// order with a log line for each group, writes the logs, shuts the locks down and ends the
// process with exit code 0 (or the one set; GameExitIfEnding: 1 when the display was lost).
//
// Each step tolerates what does not exist. The services of other subsystems are reached through
// GameExitServices, filled in by the start-up as they exist; an empty slot is skipped.

#include <string>

namespace zq {

struct GameExitServices {
    void (*leaveSession)() = nullptr;          // css_quit
    void (*shutdownNetwork)() = nullptr;       // the UDP layer's shutdown and the socket library
    void (*destroyGui)() = nullptr;            // the GUI manager
    void (*releaseVoices)() = nullptr;         // the voice lists and their sound buffers
    void (*destroyConsoles)() = nullptr;       // the console window, debugger view, chat input
    void (*freeServerConsole)() = nullptr;     // the dedicated server's console text
    void (*deleteAllObjects)() = nullptr;
    void (*releaseGfxCaches)() = nullptr;      // graphics caches, named graphics and meshes
    void (*unloadDynamicGfx)() = nullptr;
    void (*unloadStandardGfx)() = nullptr;
    void (*unloadStandard3dGfx)() = nullptr;
    void (*deleteRouteMap)() = nullptr;
    void (*deleteAddMap)() = nullptr;
    void (*stopSounds)() = nullptr;            // the streaming thread (waited for), then all buffers
};

void SetGameExitServices(const GameExitServices& services);

// The quick-save file the exit deletes: "savegames\q0.sg" below the write root (the game folder
// in portable mode) unless set.
void SetQuickSavePath(const std::string& gamePath);

// Runs every step up to and including the lock shut-down.
void RunGameExitSteps();

// Runs the steps and ends the process with the exit code: 0 unless SetGameExitCode set another.
[[noreturn]] void GameExit();
// The exit code GameExit ends the process with (a dedicated server whose level could not start
// ends with 1).
void SetGameExitCode(int code);
int GameExitCode();

// The exit code of a game whose display connection was lost.
inline constexpr int kExitCodeDisplayLost = 1;

// Ends the program through the exit sequence when it is asked to end from outside: with a log line
// saying so and exit code kExitCodeDisplayLost when the display connection was lost (no window to
// play in any more), with exit code 0 on a termination request (SIGINT, SIGTERM, SIGHUP).
// Returns when neither holds.
void GameExitIfEnding();

}  // namespace zq
