// The menu frame, the menu update, the loading screen and the intro video.
#include "app/menu/menuframe.h"

#include "app/console/consolelayout.h"
#include "app/control/gamecontrol.h"
#include "app/devtools/developermode.h"
#include "app/frame/framesteps.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/input/keysets.h"
#include "app/input/mouse.h"
#include "app/menu/loadingscreen.h"
#include "app/scripts/commandfile.h"
#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "app/settings/settings.h"
#include "app/startup/commandline.h"
#include "app/startup/gameexit.h"
#include "app/view/viewposition.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/session/chatline.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "gfx/display/introvideo.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gui/manager/guimanager.h"
#include "hud/interactionoverlay.h"
#include "hud/screenfader.h"
#include "platform/files/ini.h"
#include "platform/input/virtualkeys.h"
#include "platform/process/termination.h"
#include "platform/window/displayconnection.h"
#include "platform/window/windowsystem.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/input/input.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptexecute.h"

#include <chrono>
#include <memory>
#include <thread>

namespace zq {

// Runs one pass of the menu's loop in MenuFrame: commands and messages come first, then network,
// clocks, drawing and finally the scripts. Drawing calls MenuUpdate, which runs a kept line of
// script in the menu script's thread and then the GUI; as long as that fails, the frame shows the
// loading screen instead. The statics below carry the start-up steps from frame to frame, and
// ResetMenuFrameState sets them back for a new start. PlayIntroVideo has a loop of its own inside
// the first frame.
MenuFrameCounts g_menuFrameCounts;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBlack = 0xFF000000;
// Blend modes of a plain colour fill and of the screen fader (its colour's alpha blends it over
// the frame, as the in-game frame draws it).
constexpr int16_t kBlendOpaque = 7;
constexpr int16_t kBlendFader = 0x71;
constexpr const char* kMenuUpdateCode = "menu_update ();";

bool g_firstFrame = true;
bool g_scriptsStarted = false;
// True while the kept update line still has to be compiled against the running menu thread.
bool g_updatePending = true;
int32_t g_listenerMs = 0;
int16_t g_loadingIndex = -1;
MenuExitHandler g_exitHandler = nullptr;

// Keeps frames at least kMinFrameMs apart, so that a present that does not wait for the display
// never lets the loop spin.
void paceFrame()
{
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    const auto shortest = std::chrono::milliseconds(kMinFrameMs);
    // The first call finds last at zero and does not sleep. The clock is read again afterwards, so
    // that the next interval counts from the end of the sleep.
    if (last.time_since_epoch().count() != 0 && now - last < shortest)
        std::this_thread::sleep_for(shortest - (now - last));
    last = Clock::now();
}

// Compiled once per menu script and then run each frame, which saves compiling the same line again
// and again. It is created on first use.
CScript& keptUpdateScript()
{
    static std::unique_ptr<CScript> kept = std::make_unique<CScript>();
    return *kept;
}

int32_t disableVideos()
{
    return platform::iniGetInt(SettingsFilePath(), "General", kDisableVideosKey, 0);
}

// A crash during the video leaves 1 behind, so the next start skips it.
void playIntroOnce()
{
    // A value other than 0 that is already in the settings ends the function before anything is
    // written, so a player's own choice to disable videos stays.
    if (disableVideos() != 0)
        return;
    WriteSetting("General", kDisableVideosKey, "1");
    // An exception is caught here so that the key still returns to 0 and the next start tries the
    // video again.
    try {
        PlayIntroVideo();
    } catch (...) {
        dbgLog("[W] the intro video failed\n");
    }
    WriteSetting("General", kDisableVideosKey, "0");
}

void moveSoundListener()
{
    g_listenerMs += g_frameMs;
    if (g_listenerMs < kListenerStepMs)
        return;
    // The remainder is kept so that the steps do not drift: if the step were 100 ms, 130 ms would
    // move the listener once and carry 30 over.
    g_listenerMs %= kListenerStepMs;
    g_soundCalls.setListenerPos(g_viewX + g_screenWidth / 2, g_viewY + g_screenHeight / 2);
    g_soundCalls.applyVolSFX();
}

void processNetwork()
{
    _message& bus = _message::getInstance();
    while (bus.dispatchOne(_message::kKeyedType)) {
    }
    netmsgProcessQueue(false);
    if (css_isQuitOnEmptyArmed())
        css_quitIfIdle();
    netmsgFlushImm();
    if (css_isHost())
        netmsgFlush();
}

void advanceClocks()
{
    // The ticks are updated first, so that the mouse, the sound and the fader work with this
    // frame's times.
    UpdateGameTicks();
    // The mouse runs on real time: a paused game must not stop holds and double-clicks.
    g_mouse.update(g_realFrameMs);
    g_soundCalls.update(2 * g_realFrameMs, uint32_t(GetTimeMs()));
    ScreenFaderAdvance(g_realFrameMs);
}

void fillScreen(CGfxEngineBrimel& gfx, uint32_t color, int16_t blend = kBlendOpaque)
{
    gfx.setBlendFx(blend);
    gfx.setColor(color);
    gfx.drawRect(0, 0, gfx.screenWidth() - 1, gfx.screenHeight() - 1);
}

void drawFrame()
{
    CGfxEngineBrimel& gfx = g_gfxEngine;
    gfx.beginPipe();
    gfx.sceneBegin();
    gfx.setViewport(0, 0, gfx.screenWidth(), gfx.screenHeight(), 0);
    // Called between the scene's begin and end because the GUI draws its widgets during the
    // update.
    if (MenuUpdate()) {
        ++g_menuFrameCounts.menu;
        LayoutConsoleFullWidth();
        DrawVersionText(gfx);
    } else {
        ++g_menuFrameCounts.loading;
        fillScreen(gfx, kBlack);
        DrawLoadingScreen();
    }
    DrawConsoleWindow();
    // The fader's ticker advanced with the clocks: once per frame, so the exit fade takes its time.
    if (g_exitRequested) {
        const uint32_t color = g_screenFader.getColor();
        // The top byte is the alpha: 0x80000000 gives 0x80 and is blended over the frame, console
        // included, while alpha 0 skips the fill.
        if (color >> 24)
            fillScreen(gfx, color, kBlendFader);
    }
    gfx.sceneEnd();
    gfx.sceneFlush();
    gfx.endPipe();
    gfx.flushPipe();
}

void startScripts()
{
    InitConsoleScript(false);
    InitMenuScript(true);
    g_scriptsStarted = true;
}

void runScripts()
{
    ShellScripts& scripts = shellScripts();
    for (CScriptEngineSlot* slot : {&scripts.console, &scripts.menu}) {
        slot->engine().timeBudgetMs = kMenuScriptBudgetMs;
        slot->engine().process(g_frameMs);
    }
}

// The "rs" and "rf" switches, once the console script has finished.
void runSwitchedScripts()
{
    if (shellScripts().console.engine().isRunning())
        return;
    if (g_packageResetText[0]) {
        netmsgReset();
        netmsgResetImm();
        // Emptying the text marks the switch as done, so the reset happens once and not every
        // frame.
        g_packageResetText[0] = '\0';
    }
    if (!g_runAtMenuScript[0])
        return;
    // This slot is local and goes at the end of the function, so the script is run to its end here
    // instead of being processed frame by frame.
    CScriptEngineSlot extra("command line", ScriptEngineKind::Level);
    extra.setParent(&shellScripts().console);
    if (extra.loadFile(g_runAtMenuScript) && extra.compile())
        extra.runToEnd("");
    else
        dbgLog("%s\n", extra.lastError());
    // Cleared after a failure too, so a script that does not compile is reported once.
    g_runAtMenuScript[0] = '\0';
}

void loadSoundsAndVoices()
{
    g_soundCalls.loadSounds();
    g_soundCalls.loadUnitVoices(g_languageVoice);
    g_soundCalls.loadPartyVoiceMessages(g_languageVoice);
}

}  // namespace

// With a null handler the finished exit fade calls GameExit.
void SetMenuExitHandler(MenuExitHandler handler)
{
    g_exitHandler = handler;
}

void ResetMenuFrameState()
{
    g_firstFrame = true;
    g_scriptsStarted = false;
    g_updatePending = true;
    g_listenerMs = 0;
    g_menuFrameCounts = MenuFrameCounts{};
    keptUpdateScript().reset();
}

// Returns true when the update line ran and the GUI made its frame; false tells drawFrame to show
// the loading screen.
bool MenuUpdate()
{
    CScript& kept = keptUpdateScript();
    if (g_menuScriptRestarted) {
        g_menuScriptRestarted = false;
        g_updatePending = true;
    }
    // Null until the menu script has a running thread; the update then stays pending and is tried
    // again next frame.
    CScriptThread* menuThread = shellScripts().menu.engine().runningThread;
    if (g_updatePending && menuThread) {
        g_updatePending = false;
        CompileDirectScript(kept, menuThread, kMenuUpdateCode);
    }
    // A restarted menu script's old thread is gone: nothing runs until the update is linked anew.
    if (g_updatePending)
        return false;
    // The line stays linked after an error, so each further frame runs it again, and logs again if
    // it still fails.
    if (kept.run(nullptr) == SCRIPT_LINE_ERROR) {
        dbgLog("%s\n", kept.getError());
        return false;
    }
    if (g_devLevel >= kDevLevelReload && isKeyDown(platform::VK_CONTROL) && isKeyDown('L')) {
        // The GUI goes first, so that the reloaded menu script does not build on the old script's
        // widgets.
        DestroyGuiManager();
        InitMenuScript(true);
    }
    GuiFrame();
    return true;
}

const char* LoadingText(int32_t index)
{
    // The choice is made by index, so a text entered several times comes up more often.
    static const char* const texts[kLoadingTextCount] = {
        "Loading...",
        "Loading...",
        "Loading...",
        "Loading...",
        "Loading. Almost there...",
        "Loading. Almost there...",
        "Loading. Almost there...",
        "Loading, please wait...",
        "Loading pure RTS awesomeness...",
        "Sharpening the lasers...",
        "It's 23:42, i'm dizzily crunching, and don't know why the lasers damage twice...",
        "Counting the troops...",
        "In FOW we trust...",
        "11 years in the making and still no time for a worthy loading splash...",
        "Drawing the map...",
        "Zirezodev is made of win...",
        "Fear my mighty snipers...",
        "Coders' knowledge #1: baadf00d > cdcdcdcd...",
        "Polishing the tiles...",
        "Waking the scripts...",
        "Ol'skool for the win !",
        "Ol'skool for the win !",
        "Ol'skool for the win !",
    };
    return index >= 0 && index < kLoadingTextCount ? texts[index] : texts[0];
}

void DrawLoadingScreen()
{
    // Chosen once per run.
    if (g_loadingIndex < 0)
        g_loadingIndex = int16_t(uint64_t(perfCounterElapsed()) % kLoadingTextCount);
    DrawLoadingText(g_gfxEngine, gameFont(kMessageFontName), LoadingText(g_loadingIndex));
}

void PlayIntroVideo()
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (system)
        system->hideCursor();
    // Nothing has been opened at this point, so there is nothing to close on the way out.
    if (!introVideo_createTexture())
        return;
    introVideo_open();
    UpdateGameTicks(1);
    int32_t videoMs = 0;
    do {
        if (system)
            system->pumpEvents();
        // A lost display or a request to end the program stops the video at once.
        if (platform::displayConnectionLost() || platform::terminationRequested())
            break;
        UpdateGameTicks();
        // The video clock advances by half of g_frameMs, rounded down: a frame of 33 adds 16.
        videoMs += g_frameMs / 2;
        introVideo_buildQuads();
        introVideo_updateFrame(videoMs);
        introVideo_present();
        // Escape counts only after kVideoSkipAfterMs, so a key still held from the start does not
        // skip the video. It moves the clock to kVideoEndMs and leaves the ending to the loop's
        // own condition.
        if (isKeyDown(platform::VK_ESCAPE) && videoMs > kVideoSkipAfterMs)
            videoMs = kVideoEndMs;
        paceFrame();
        // Without a video the first pass is the last, whatever the clock does.
    } while (introVideo_streamer().isOpen() && videoMs <= introVideo_getDuration());
    // Both the normal end and the break arrive here, so the stream is closed before its texture is
    // released.
    introVideo_streamer().close();
    introVideo_releaseTexture();
}

void MenuFrame(bool networkEnabled)
{
    RunCommandFile();
    const bool device = HasGraphicsDevice();
    if (g_firstFrame && device) {
        playIntroOnce();
        // The video loop also stops on a request to end the program, so that is checked before the
        // frame goes on.
        GameExitIfEnding();
    }
    CollapseDisplayCommands();
    _message& bus = _message::getInstance();
    bus.dispatchAll(kGameControlChannelId);
    bus.dispatchAll(30);
    // The developer keys rest while the console or the chat line is open, as typed letters would
    // trigger them. They are processed before the key command channel is emptied, so their
    // commands act in this frame.
    if (!IsConsoleViewShown() && g_chatMode == kChatClosed)
        g_keysDeveloper.process(g_realFrameMs);
    bus.dispatchAll(kKeyCommandChannel);
    // A message handler can set this to give up the rest of the frame; the flag is cleared so that
    // the next one runs normally.
    if (g_endOfFrame) {
        g_endOfFrame = false;
        return;
    }
    if (!g_dedicatedServer)
        moveSoundListener();
    UpdateChatClients();
    if (networkEnabled && css_isSessionActive())
        processNetwork();
    advanceClocks();
    if (device)
        drawFrame();
    // The exit waits until the fader has reached opaque black, which lets the fade finish on
    // screen.
    if (g_exitRequested && g_screenFader.getColor() == kOpaqueBlack) {
        if (g_exitHandler)
            g_exitHandler();
        else
            GameExit();
    }
    // Scripts start after the drawing, so the first frame already shows the loading screen while
    // they are compiled.
    if (!g_scriptsStarted)
        startScripts();
    runScripts();
    runSwitchedScripts();
    if (g_firstFrame) {
        g_firstFrame = false;
        // Loading the sounds and voices is also left until a frame has been drawn.
        loadSoundsAndVoices();
    }
    // Without a device nothing is presented, so a fixed sleep keeps the loop from taking a whole
    // processor core.
    if (!device)
        std::this_thread::sleep_for(std::chrono::milliseconds(kNoDeviceFrameMs));
    else
        paceFrame();
}

}  // namespace zq
