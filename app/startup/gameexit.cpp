// The exit sequence: its steps in their fixed order over the services start-up filled in.
#include "app/startup/gameexit.h"

#include "app/frame/mainloop.h"
#include "app/frame/streamingsoundthread.h"
#include "app/reports/logfiles.h"
#include "app/startup/commandline.h"
#include "platform/files/userfolders.h"
#include "platform/process/termination.h"
#include "platform/window/displayconnection.h"
#include "platform/window/windowsystem.h"
#include "sound/directsound.h"
#include "sound/soundnet.h"
#include "sound/voices.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/filesystem.h"
#include "zqgen_lib/system/lock.h"

#include <cstdio>
#include <cstdlib>

namespace zq {

namespace {

GameExitServices g_services;
std::string g_quickSavePath;

void run(void (*step)())
{
    if (step)
        step();
}

std::string quickSavePath()
{
    if (!g_quickSavePath.empty())
        return g_quickSavePath;
    // Save games are files the game writes: they live below the write root.
    return platform::writeRoot() + "/savegames/q0.sg";
}

}  // namespace

void SetGameExitServices(const GameExitServices& services)
{
    g_services = services;
}

void SetQuickSavePath(const std::string& gamePath)
{
    g_quickSavePath = gamePath;
}

void RunGameExitSteps()
{
    const bool dedicated = g_dedicatedServer;
    run(g_services.leaveSession);
    run(g_services.shutdownNetwork);
    deleteFile(quickSavePath().c_str());
    run(g_services.destroyGui);
    run(g_services.releaseVoices);
    run(g_services.destroyConsoles);

    dbgLog("\n\n** Entering GameExit()...\n*******************************\n");
    if (dedicated) {
        dbgLog("Freeing dedicated log...\n");
        run(g_services.freeServerConsole);
    }
    run(g_services.leaveSession);
    run(g_services.deleteAllObjects);

    dbgLog("Releasing gfx caches...\n");
    run(g_services.releaseGfxCaches);
    dbgLog("Unloading dynamic gfx...\n");
    run(g_services.unloadDynamicGfx);
    dbgLog("Unloading standard gfx...\n");
    run(g_services.unloadStandardGfx);
    dbgLog("Unloading standard 3d gfx...\n");
    run(g_services.unloadStandard3dGfx);

    dbgLog("Deleting route map...\n");
    run(g_services.deleteRouteMap);
    dbgLog("Deleting add map...\n");
    run(g_services.deleteAddMap);

    if (!dedicated)
        dbgLog("Fade out and stop sounds...\n");
    StopStreamingSoundThread();
    run(g_services.stopSounds);

    dbgLog("ReleaseCDSound()...\n");
    g_soundVoices.releaseUnitVoices();
    g_soundVoices.releasePartyVoiceMessages();
    g_soundEngine.release();
    releaseDirectSound();

    dbgLog("ClipCursor()...\n");
    // A lost display keeps no cursor to free.
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (system && !platform::displayConnectionLost())
        system->clipCursor(nullptr);

    dbgLog("Updating logs()...\n");
    LogFlush();
    NetLogFlush();

    shutdownLocks();
}

namespace {

int g_gameExitCode = 0;

[[noreturn]] void exitWith(int code)
{
    RunGameExitSteps();
    std::exit(code);
}

}  // namespace

void SetGameExitCode(int code)
{
    g_gameExitCode = code;
}

int GameExitCode()
{
    return g_gameExitCode;
}

void GameExit()
{
    exitWith(g_gameExitCode);
}

void GameExitIfEnding()
{
    if (platform::displayConnectionLost()) {
        dbgLog("[exit] the connection to the display was lost: the game ends\n");
        RunGameExitSteps();
        // The libraries' own clean-up at exit may still wait for the dead display's answers
        // (SDL's window destruction does, for ever): what is to be written is written, the process
        // ends without it.
        std::fflush(nullptr);
        std::_Exit(kExitCodeDisplayLost);
    }
    if (platform::terminationRequested()) {
        dbgLog("[exit] asked to end by a signal\n");
        exitWith(g_gameExitCode);
    }
}

}  // namespace zq
