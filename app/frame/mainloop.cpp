// The main loop: the three message passes, the frame by game state and the progress lines.
#include "app/frame/mainloop.h"

#include "app/control/gamecontrol.h"
#include "app/startup/commandline.h"
#include "app/startup/gameexit.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "hud/consolebuffer.h"
#include "platform/process/termination.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/system/genwindowsfuncs.h"
#include "zqgen_lib/diagnostics/rtmmgr.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace zq {

int16_t g_gameState = 0;
uint32_t g_frameCounter = 0;
uint32_t g_loopStartMs = 0;
uint16_t g_debugFlags = 0;

namespace {

FrameHandlers g_frames;
ConsoleAppendFunc g_progressConsole = nullptr;

// The longest progress line.
constexpr size_t kProgressLineSize = 2000;

void progressLine(const char* line)
{
    if (g_progressConsole) {
        g_progressConsole(line);
    } else if (g_dedicatedServer) {
        // The server's console text keeps the newest lines; the terminal shows every line.
        ConsoleBufferAppend(line);
        std::fputs(line, stdout);
        std::fflush(stdout);
    }
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    if (g_gameWindow)
        system->invalidate(g_gameWindow);
    platform::WindowMessage message;
    while (system->peekMessage(message, 0, 0)) {
        system->translateMessage(message);
        system->dispatchMessage(message);
    }
}

// Takes and dispatches every message of the range; keyboard messages first go to the modeless
// dialogs (the game window has no accelerators). A key's characters follow it as WM_CHAR
// messages: the text SDL's text input gave with it (the console and the GUI take them).
void pumpRange(platform::WindowSystem& system, uint32_t first, uint32_t last, bool dialogsFirst)
{
    platform::WindowMessage message;
    while (system.peekMessage(message, first, last)) {
        if (dialogsFirst && CGenWindowsFuncs::isDialogMessage(message))
            continue;
        system.translateMessage(message);
        system.dispatchMessage(message);
    }
}

// When the next frame of a player's game is due; none before the first frame.
PaceClock::time_point g_nextFrameDue{};

// Sleeps until the next frame of a player's game is due at the frame rate. Where vertical sync
// holds the frame in the driver's present, the frame has taken its period already and nothing is
// left to sleep.
void sleepToNextFrame()
{
    const auto period = std::chrono::duration_cast<PaceClock::duration>(
        std::chrono::duration<double>(1.0 / double(FrameRateCap())));
    const FramePace pace = PaceFrame(PaceClock::now(), g_nextFrameDue, period);
    std::this_thread::sleep_until(pace.wakeAt);
    g_nextFrameDue = pace.nextDue;
}

// A dedicated server waits for its next game tick or the next datagram, whichever comes first;
// `seen` is the datagram count before its frame, so one that came during the frame ends the
// wait at once.
void waitForTickOrDatagram(uint64_t seen)
{
    _message::getInstance().waitForKeyedPost(seen, DedicatedServerWaitMs());
}

}  // namespace

int32_t FrameRateCap()
{
    const VideoSettings& record = g_fullScreen ? g_videoSettings : g_videoSettingsW;
    if (record.refreshRate <= 0)
        return kDefaultFrameRate;
    return std::min(record.refreshRate, kMaxFrameRate);
}

FramePace PaceFrame(PaceClock::time_point now, PaceClock::time_point due, PaceClock::duration period)
{
    if (due == PaceClock::time_point{} || now - due > period)
        return {now, now + period};
    return {std::max(now, due), due + period};
}

uint32_t DedicatedServerWaitMs()
{
    if (g_fixedFrameStepMs != 0)
        return kDedicatedStepWaitMs;
    const int32_t tickMs = kGameTickMs;
    const auto idleMs = uint32_t(float(tickMs) / kDefaultSpeedFactor);
    if (g_gamePaused || g_gameState != kGameStateInGame || g_speedFactor <= 0.0f)
        return idleMs;
    const int32_t intoTick = ((lCurrentTick % tickMs) + tickMs) % tickMs;
    const float realMs = float(tickMs - intoTick) / g_speedFactor;
    return std::clamp(uint32_t(std::ceil(realMs)), uint32_t(1), kDedicatedLongestWaitMs);
}

void SetFrameHandlers(const FrameHandlers& handlers)
{
    g_frames = handlers;
}

const FrameHandlers& CurrentFrameHandlers()
{
    return g_frames;
}

void RunFrame()
{
    ++g_frameCounter;
    if (g_dedicatedServer) {
        if (g_frames.gameFrame)
            g_frames.gameFrame();
        return;
    }
    if (g_gameState == kGameStateMenu) {
        if (g_frames.menuFrame)
            g_frames.menuFrame(true);
    } else if (g_gameState == kGameStateInGame) {
        if (g_frames.gameFrame)
            g_frames.gameFrame();
    }
}

void PumpMessages()
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system)
        return;
    // Keys tapped since the last frame read as down for this frame's polls only.
    system->keys().newFrame();
    pumpRange(*system, platform::WM_KEYFIRST, platform::WM_KEYLAST, true);
    pumpRange(*system, platform::WM_MOUSEFIRST, platform::WM_MOUSELAST, false);
    pumpRange(*system, 0, 0, false);
}

void MainLoopStep()
{
    // A lost display or a termination request ends the program in order (with a window, the close
    // request the window system posts for them comes to the same); a dedicated server also ends on
    // the exit command (game::exit).
    GameExitIfEnding();
    if (g_dedicatedServer && g_exitRequested)
        GameExit();
    PumpMessages();
    const bool singleStep = g_gamePaused && g_singleStepRequest;
    if (singleStep)
        _rtmMgr::getInstance().enabled = true;
    RunFrame();
    if (singleStep)
        _rtmMgr::getInstance().enabled = false;
    if ((g_debugFlags & kDebugFlagSlowLoop) && (!g_gamePaused || singleStep))
        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowLoopSleepMs));
}

void SetProgressConsole(ConsoleAppendFunc append)
{
    g_progressConsole = append;
}

void ProgressPrintInt(int32_t number, const char* format)
{
    char line[kProgressLineSize];
    std::snprintf(line, sizeof line, format ? format : "", int(number));
    progressLine(line);
}

void ProgressPrintStr(const char* text, const char* format)
{
    char line[kProgressLineSize];
    std::snprintf(line, sizeof line, format ? format : "", text ? text : "");
    progressLine(line);
}

void MainLoop()
{
    g_loopStartMs = uint32_t(GetTimeMs());
    platform::watchTerminationRequests();
    _message& bus = _message::getInstance();
    for (;;) {
        const uint64_t datagramsSeen = bus.keyedPostCount();
        MainLoopStep();
        if (g_dedicatedServer)
            waitForTickOrDatagram(datagramsSeen);
        else if (g_gameState == kGameStateMenu || g_gameState == kGameStateInGame)
            sleepToNextFrame();
    }
}

}  // namespace zq
