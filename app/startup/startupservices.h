#pragma once
// The start-up steps, one function each named after the service it starts (the start-up update,
// the install path, the source revisions, the sprite callbacks, the standard graphics, the menu
// state, the window presentation, the angle tables), and the reachability test with its setting.

#include "app/frame/gamewindow.h"
#include "app/frame/mainloop.h"
#include "app/startup/startupupdate.h"

#include <cstdint>

namespace zq {

// The reachability test (setting "reachabilityHost" of the section "MultiPlayer"): the host it
// resolves; empty (the default) skips the test, which then counts as failed.
inline constexpr const char* kReachabilityHostKey = "reachabilityHost";
inline constexpr int32_t kReachabilityLimitMs = 2000;
// Runs the test; true when the host resolved within the limit.
bool RunReachabilityTest();

// Update (to the master servers of the settings, unless the online checks are off; the hooks stand
// in for the announcement and the wait); the install path (kept once stored); the source
// revisions for the error reports.
void RunStartupUpdate(const StartupUpdateHooks& hooks = {});
void StoreInstallPath();
void ReadSvnRevision(const char* fullCommandLine);

// Initialisation of a player's game and a dedicated server.
void InstallSpriteCallbacks();
void LoadStandardGraphics();
// Frees the graphics resources (the fonts, the standard lists, the types' sprite lists and named
// points); part of the exit.
void UnloadStandardGraphics();
void EnterMenuState();
bool InitWindowPresentation();
void BuildAngleTables();

}  // namespace zq
