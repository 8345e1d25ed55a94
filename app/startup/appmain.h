#pragma once
// The application main: sets up every global service in a fixed order, runs the initialisation
// and enters the main loop.

#include "zqgen_lib/text/string.h"

#include <cstdint>

namespace zq {

// The interval tickers of the frames: the game tick (40 ms), the half-second ticker of the
// in-game frame (500 ms) and a one-shot ticker (50 ms).
struct _ticker;
extern _ticker g_tickGameTick;
extern _ticker g_tickHalfSecond;
extern _ticker g_tickOneShot;

// A game folder named on the command line ("-gamedir:"); empty: the current folder, or the
// executable's folder (see EnterGameFolder).
extern _string g_gameFolderOverride;

// Makes the game folder, the folder holding "Brimel.ini", the working folder: the one named by
// "-gamedir:"; without it the current folder when it holds the file, else the executable's folder
// (after the tools rule) when that one does. When there is none it writes one line on standard
// error saying so and how to name one, and answers false.
bool EnterGameFolder();

// The working folder a program in folder runs in: folder, or folder + "\.." when its last five
// characters are exactly "tools" (development builds started from a tools folder).
_string ApplyToolsFolderRule(const _string& folder);

// The start-up without the main loop: true when the main loop may run; false when the
// initialisation failed or a tool mode ran (as AppMain's 1). Without the network no socket opens
// and, as in a tool mode, no online check runs (a headless level run).
bool AppStart(char* commandLine, const char* fullCommandLine, bool network);

// Runs the start-up. Returns 1 when the initialisation failed or a tool mode ran; otherwise the
// main loop runs (and, once it exists, never returns). Without a game folder, and for a player's
// game without a display (see DisplayNamed), it stops with one line on standard error. A tool mode
// runs no online check: no reachability test, no start-up update.
int32_t AppMain(char* commandLine, const char* fullCommandLine);

}  // namespace zq
