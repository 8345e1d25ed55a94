#include "app/startupservices.h"

#include "app/errorhandling.h"
#include "app/gamewindow.h"
#include "app/mainloop.h"
#include "platform/crashlogfile.h"
#include "platform/ini.h"
#include "platform/systemexception.h"
#include "zqgen_lib/dbglog.h"
#include "zqgen_lib/exception.h"

#include <chrono>
#include <string>
#include <thread>

namespace zq {

bool g_allowAdapterQueries = true;

namespace {

void notYet(const char* step)
{
    dbgLog("[start] %s: not part of this build yet\n", step);
}

}  // namespace

void StartSockets()
{
    notYet("socket library");
}

void ReadNetworkAdapters()
{
    notYet("network adapters");
}

bool RunReachabilityTest()
{
    char host[256] = {};
    platform::iniGetString("Brimel.ini", "MultiPlayer", kReachabilityHostKey, "", host, sizeof host);
    if (!host[0]) {
        dbgLog("[start] reachability test: no host set, skipped\n");
        return false;
    }
    notYet("reachability test");
    return false;
}

void StartUdpLayer()
{
    notYet("UDP layer");
}

void ReadStartSettingsStep()
{
    notYet("start-up settings");
}

void RunStartupUpdate()
{
    notYet("start-up update");
}

void StoreInstallPath()
{
    notYet("install path");
}

void ReadSvnRevision(const char*)
{
    notYet("source revision");
}

void SetDefaultKeyBindings()
{
    notYet("default key bindings");
}

void LoadUserKeys()
{
    notYet("user key bindings");
}

void InstallLibraryErrorCallback()
{
    _exception::setHandler(OnLibraryException);
}

void RegisterBusListeners()
{
    std::string channels;
    for (int32_t channel : kBusListenerChannels)
        channels += " " + std::to_string(channel);
    dbgLog("[start] message-bus listeners (channels%s; channel %d keys %d and %d): not part of this build yet\n",
           channels.c_str(), int(kNetworkPacketChannel), int(kNetworkPacketKeys[0]), int(kNetworkPacketKeys[1]));
}

void InstallExceptionTranslator()
{
    // The crash log of the fault reports is the library's: "crash.txt" in the working folder.
    platform::setCrashLogPath("");
    platform::installSystemExceptionHandler(TranslateSystemException);
}

bool EnumerateDisplayModes()
{
    notYet("display modes");
    return true;
}

void ReadSettingsStep()
{
    notYet("settings");
}

void LoadTextDatabases()
{
    notYet("text databases");
}

void InitErrorBoxHooks()
{
    // The graphics layer has no dialog-box mode to switch yet.
    InitErrorBoxHooks(g_gameWindow, nullptr, nullptr);
}

void ApplyWindowMode(bool fullScreen)
{
    notYet(fullScreen ? "full-screen mode" : "windowed mode");
}

void SetPixelLayout16(int32_t pixelFormat)
{
    dbgLog("[start] pixel format %d\n", int(pixelFormat));
}

void InstallSpriteCallbacks()
{
    notYet("sprite drawing callbacks");
}

void ClearAnimTables()
{
    notYet("animation tables");
}

void FinishDisplaySetup()
{
    notYet("display set-up");
}

void LoadStandardGraphics()
{
    notYet("standard graphics, fonts and 3D graphics");
}

void EnterMenuState()
{
    g_gameState = kGameStateMenu;
    notYet("menu state's mouse handlers");
}

namespace {

// Until the menu and in-game frames exist, a frame waits as the menu frame does without a
// graphics device, so that the loop does not spin.
void waitingFrame()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void waitingMenuFrame(bool)
{
    waitingFrame();
}

}  // namespace

bool InitWindowPresentation()
{
    notYet("window presentation");
    SetFrameHandlers({waitingMenuFrame, waitingFrame});
    return true;
}

void BuildAngleTables()
{
    notYet("angle tables");
}

}  // namespace zq
