#pragma once
// The start-up steps whose services are not part of this build yet (the start-up updater, the
// install path, key bindings, the message-bus listeners, sprites and animations, the in-game
// frame, the toolkit's window presentation), and
// the reachability test with its setting. Each step is one function named after
// the service it stands for; until the service lands it says so in the log and lets start-up go
// on. When a service lands, its step here calls it (or goes, and the caller
// calls the service directly).

#include "app/gamewindow.h"
#include "app/mainloop.h"

#include <cstdint>

namespace zq {

// The channels whose listeners start-up registers, in this order, then the key bytes of the
// network-packet channel.
inline constexpr int32_t kBusListenerChannels[] = {10, 0, 20, 21, 30, 40, 41, 50};
inline constexpr int32_t kNetworkPacketChannel = 100;
inline constexpr uint8_t kNetworkPacketKeys[] = {1, 240};

// The reachability test (setting "reachabilityHost" of the section "MultiPlayer"): the host it
// resolves; empty (the default) skips the test, which then counts as failed.
inline constexpr const char* kReachabilityHostKey = "reachabilityHost";
inline constexpr int32_t kReachabilityLimitMs = 2000;
// Runs the test; true when the host resolved within the limit.
bool RunReachabilityTest();

// Update, install path, source revision.
void RunStartupUpdate();
void StoreInstallPath();
void ReadSvnRevision(const char* fullCommandLine);

// Key bindings.
void SetDefaultKeyBindings();
void LoadUserKeys();

// The listeners of the message bus.
void RegisterBusListeners();

// Initialisation of a player's game and a dedicated server.
void InstallSpriteCallbacks();
void ClearAnimTables();
void LoadStandardGraphics();
// Frees the graphics resources loaded at start-up (the fonts among them); part of the exit.
void UnloadStandardGraphics();
void EnterMenuState();
bool InitWindowPresentation();
void BuildAngleTables();

}  // namespace zq
