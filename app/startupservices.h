#pragma once
// The start-up steps whose services are not part of this build yet (the network layer, the
// settings file, the updater, key bindings, the message-bus listeners, the error and crash
// handlers, the window and the graphics engine, the text databases). Each step is one function
// with the name of the service it stands for; until the service lands it logs what it would do
// and lets start-up go on. When a service lands, its step here calls it (or goes, and the caller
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

// The reachability test (section "MultiPlayer"): the host it resolves; empty skips the test,
// which then counts as failed.
inline constexpr const char* kReachabilityHostKey = "reachabilityHost";
// Whether the network layer may query its adapters (ARP) again; cleared by a failed test.
extern bool g_allowAdapterQueries;

// Network (sockets, adapters, reachability test, UDP layer).
void StartSockets();
void ReadNetworkAdapters();
// True when the reachability host resolved within 2000 ms.
bool RunReachabilityTest();
void StartUdpLayer();

// Settings, update, install path.
void ReadStartSettingsStep();
void RunStartupUpdate();
void StoreInstallPath();
void ReadSvnRevision(const char* fullCommandLine);

// Key bindings.
void SetDefaultKeyBindings();
void LoadUserKeys();

// Error handling.
void InstallLibraryErrorCallback();
void RegisterBusListeners();
void InstallExceptionTranslator();

// Initialisation of a player's game and a dedicated server.
bool EnumerateDisplayModes();
void ReadSettingsStep();
void LoadTextDatabases();
void InitErrorBoxHooks();
void ApplyWindowMode(bool fullScreen);
void SetPixelLayout16(int32_t pixelFormat);
void InstallSpriteCallbacks();
void ClearAnimTables();
void FinishDisplaySetup();
void LoadStandardGraphics();
void EnterMenuState();
bool InitWindowPresentation();
void BuildAngleTables();

}  // namespace zq
