// The in-game frame and its small services.
#include "app/frame/gameframe.h"

#include "app/console/debugconsole.h"
#include "app/frame/appactive.h"
#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/scripts/commandfile.h"
#include "app/startup/commandline.h"
#include "app/console/consolelayout.h"
#include "app/devtools/developermode.h"
#include "app/devtools/debugoverlays.h"
#include "app/devtools/devoverlays.h"
#include "behaviour/developer/devvariables.h"
#include "app/frame/framesteps.h"
#include "app/control/gamecontrol.h"
#include "app/scripts/gamescripts.h"
#include "app/frame/gametick.h"
#include "app/frame/hostclock.h"
#include "app/frame/gamewindow.h"
#include "app/input/keysets.h"
#include "app/level/levelstart.h"
#include "app/view/mapdrawing.h"
#include "app/view/igvpanel.h"
#include "app/view/hudframe.h"
#include "app/input/ingamemouse.h"
#include "app/input/mouse.h"
#include "app/server/serverterminal.h"
#include "app/frame/objecttick.h"
#include "app/server/serverstatus.h"
#include "app/view/viewposition.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/party/party.h"
#include "behaviour/orders/squadorders.h"
#include "commands/developer/statisticsgraphs.h"
#include "commands/netmsg.h"
#include "commands/session/sessioncheck.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/chatline.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/mapdisplay.h"
#include "gui/textwindows/dialogwindows.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/input/inputmode.h"
#include "hud/commandpath.h"
#include "hud/chatlinewindow.h"
#include "hud/hudcontext.h"
#include "hud/hudlogs.h"
#include "hud/screenfader.h"
#include "app/input/mousehandlersets.h"
#include "app/menu/ingamemenu.h"
#include "gui/manager/guimanager.h"
#include "scriptif/support/pickobjects.h"
#include "hud/timerwindow.h"
#include "map/fog/fowmap.h"
#include "movement/routeserver.h"
#include "objects/drawing/cmdqueuedebug.h"
#include "objects/drawing/objectdebug.h"
#include "objects/interface/gameevents.h"
#include "objects/processing/objectprocessing.h"
#include "objects/world/objectworld.h"
#include "platform/threads/thread.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/time/ticker.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zq {

GameFrameCounts g_gameFrameCounts;

namespace {

constexpr int16_t kEventSoundChannel = 30;
constexpr int16_t kVoiceFilterChannel = 40;
constexpr int16_t kVoiceChannel = 41;
constexpr uint32_t kEngineFlagBit31 = 0x80000000u;
constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr int16_t kFaderBlend = 0x71;
constexpr int32_t kStatusLines = 4;
constexpr int32_t kMinimapRefreshMs = 6000;
// A client more than this much game time behind the host's last package runs extra host frames,
// at most this many in one of its own.
constexpr int32_t kCatchUpBehindMs = 400;
constexpr int32_t kCatchUpFramesMost = 8;

struct FrameTimers {
    _ticker animation;
    _ticker viewReport;
    _ticker voice;
    int32_t listenerMs = 0;
    int32_t fogMs = 0;
    int32_t fogSteps = 0;
    int32_t repaintMs = 0;
    int32_t framesSinceRepaint = 0;
    int32_t minimapMs = 0;
    bool statusShown = false;
};
FrameTimers g_timers;

int32_t liveCount(const _OBJECTPTRS& list)
{
    return forEachObjectPtr(&list, [](_OBJECT* object) { return object->bDeleted ? 0 : 1; });
}

void defaultSleep(uint32_t milliseconds)
{
    platform::sleepMs(milliseconds);
}
FrameSleep g_sleep = defaultSleep;

// Adds ms to an accumulator; true (the remainder kept) once it reaches the period.
bool gather(int32_t& accumulator, int32_t ms, int32_t period)
{
    accumulator += ms;
    if (accumulator < period)
        return false;
    accumulator %= period;
    return true;
}

void startTimers()
{
    if (!g_timers.animation.isRunning())
        g_timers.animation.start(kAnimationTickMs, true);
    if (!g_timers.viewReport.isRunning())
        g_timers.viewReport.start(kViewReportMs, true);
    if (!g_timers.voice.isRunning())
        g_timers.voice.start(kVoiceTickMs, true);
}

void processNetwork()
{
    if (!css_isSessionActive())
        return;
    _message& bus = _message::getInstance();
    while (bus.dispatchOne(_message::kKeyedType)) {
    }
    netmsgProcessQueue(false);
    if (css_isQuitOnEmptyArmed())
        css_quitIfIdle();
}

// The key sets repeat and hold on real time, as the mouse does: a scroll key moves the view once
// per period of its binding however fast the game runs, also while it is paused.
void processKeys()
{
    if (g_debuggerView || g_consoleView)
        return;
    const int32_t elapsedMs = g_realFrameMs;
    if (g_chatMode != kChatClosed) {
        g_keysChat.process(elapsedMs);
        return;
    }
    const bool developerKeys = IsDeveloperKeyMode();
    if (!developerKeys) {
        g_keysGame.process(elapsedMs);
        g_keysHold.process(elapsedMs);
    }
    g_keysScroll.process(elapsedMs);
    g_keysDeveloper.process(elapsedMs);
    if (!developerKeys)
        g_keysLetter.process(elapsedMs);
    g_keysChat.process(elapsedMs);
}

void updateModifierBits()
{
    const int32_t pressed = g_keysModifier.getPressedKeys();
    const auto held = [pressed](int16_t command) {
        return pressed != 0 && pressed == g_keysModifier.getBindingKeys(command);
    };
    g_modifierKeys = held(kCtrlBindingCommand) ? g_modifierKeys | kModifierCtrlBinding
                                               : g_modifierKeys & ~kModifierCtrlBinding;
    g_modifierKeys = held(kShiftBindingCommand) ? g_modifierKeys | kModifierShiftBinding
                                                : g_modifierKeys & ~kModifierShiftBinding;
    g_inputFlags = held(kKeepFormationBindingCommand) ? g_inputFlags | kInputKeepFormation
                                                      : g_inputFlags & ~kInputKeepFormation;
}

// The next unit voice: older queued requests of each kind give way to the newest.
void voiceHousekeeping()
{
    if (g_timers.voice.advance(g_frameMs) <= 0)
        return;
    _message& bus = _message::getInstance();
    for (int32_t kind : {5, 1, 3, 2, 4}) {
        _datastream pattern(4);
        pattern.writeLong(kind);
        bus.unpost(kVoiceChannel, pattern.getData(), 4);
    }
    bus.dispatchOne(kVoiceChannel);
}

// The parties' fog maps age on game time inside the tick, alike on every machine (the world reads
// them and a save keeps them); true when they took a step.
bool ageFogMaps()
{
    if (!gather(g_timers.fogMs, g_frameMs, kFogDisplayStepMs))
        return false;
    ++g_timers.fogSteps;
    for (int32_t party = 0; party < kPartyRecordCount; ++party) {
        if (CFOWMap* map = partyFowMap(party))
            fowStepDisplayCells(map, g_timers.fogSteps % 5 == 0);
    }
    return true;
}

// The local player's fog display fades toward its party's map: drawing only.
void fadeFogDisplay()
{
    if (CMemRectBuffer* display = mapDisplay().fogDisplay())
        fowFadeDisplayToward(*display, partyFowMap(getLocalParty()));
}

void updateSound()
{
    if (gather(g_timers.listenerMs, g_frameMs, 100)) {
        g_soundCalls.setListenerPos(g_viewX + g_screenWidth / 2, g_viewY + g_screenHeight / 2);
        g_soundCalls.applyVolSFX();
    }
    g_soundCalls.update(2 * g_realFrameMs, uint32_t(GetTimeMs()));
}

// The command queue of the first locked object, while its switch is on and Shift is held.
void drawCommandQueueText(CGfxEngine& gfx)
{
    if (!g_devVars.commandQueueText || !(g_modifierKeys & kModifierShiftBinding))
        return;
    _OBJECT* first = nullptr;
    forEachObjectPtr(&objectWorld().lockList, [&first](_OBJECT* object) {
        if (!first)
            first = object;
        return 0;
    });
    if (first)
        cmdQueueDebugText(gfx, first);
}

// The order path of the first selected object when it is one of the local player's.
void drawSelectionCommandPath()
{
    _OBJECT* first = nullptr;
    forEachObjectPtr(&objectWorld().lockList, [&first](_OBJECT* object) {
        if (!first)
            first = object;
        return 0;
    });
    if (first && !g_dedicatedServer && first->sParty == getLocalParty())
        drawCommandPath(first);
}

// Which command-menu items can be clicked now.
void updateCommandMenu()
{
    if (!g_dedicatedServer)
        updateMenuItemAvailability();
}

void drawWorld(CGfxEngineBrimel& gfx)
{
    DrawMapGround(gfx);
    DrawMapObjects(gfx, objectWorld());
    drawSelectionCommandPath();
    DrawObjectOverlays(gfx);
    DrawMapFog(gfx);
    DrawCameraHighlight();
    DrawCineScope();
}

void drawFader(CGfxEngineBrimel& gfx)
{
    const uint32_t color = g_screenFader.getColor();
    if (!(color >> 24))
        return;
    gfx.setBlendFx(kFaderBlend);
    gfx.setColor(color);
    gfx.drawRect(0, 0, g_screenWidth - 1, g_screenHeight - 1);
}

void drawFrame()
{
    CGfxEngineBrimel& gfx = g_gfxEngine;
    HandIgvPanelToDrawUtils();
    PrepareMapDrawing(gfx);
    HoverTracking();
    RoutePickMouseMove();
    gfx.setScroll(g_viewX, g_viewY, -1);
    gfx.resetBlendFx();
    gfx.beginPipe();
    gfx.sceneBegin();
    gfx.setViewport(0, 0, g_screenWidth, g_screenHeight, 0);
    FillHudContext();
    if (!g_levelInitPhase) {
        updateCommandMenu();
        drawWorld(gfx);
        DrawHudRallyMarkers(gfx);
    }
    drawFader(gfx);
    if (!g_levelInitPhase) {
        HudLogsUpdate(g_frameMs);
        HudLogsDraw(g_gamePaused != 0);
        DrawHudIllos(gfx);
    }
    CObjectWorld& world = objectWorld();
    if (!g_levelInitPhase && !IsCineScopeVisible() && g_screenFader.getColor() != kOpaqueBlack) {
        drawObjectList(world, &world.pool2Used, false);
        drawObjectList(world, &world.markerUsed, false);
        // The resource bar and the bottom panels lie over the minimap, which the pointed panel
        // meets on a narrow screen.
        DrawHudBarAndPanels(gfx);
    }
    if (!g_levelInitPhase) {
        DrawDebugOverlays(gfx);
        pickObjects().display(gfx, {g_viewX, g_viewY, g_screenWidth, g_screenHeight});
    }
    // The open dialog windows.
    if (!g_levelInitPhase && !g_dedicatedServer)
        GameDialogWindows().layout();
    g_timerWindow.draw();
    if (!g_levelInitPhase && !IsCineScopeVisible())
        DrawHudInfoPanels();
    if (!g_levelInitPhase) {
        updateChatInputLine();
        drawChatLines();
    }
    LayoutConsoleWindows();
    if (!g_levelInitPhase && IsDeveloperKeyMode() && !g_consoleView && !g_debuggerView)
        DrawDevKeysNotice(gfx);
    DrawConsoleWindow();
    // The overlay last: the cursor and its previews stay over the panels and the console. An open
    // in-game menu lies over everything and draws the menu's cursor instead.
    if (IsInGameMenuOpen())
        GuiFrame();
    else if (!g_levelInitPhase)
        DrawHudOverlay(gfx);
    gfx.sceneEnd();
    DrawSectorDumpName(gfx);
    DrawFogGridOverlay(gfx);
    DrawPanelFrameOverlay(gfx);
    DrawLineOfFireOverlay(gfx);
    DrawVertexCacheStats(gfx);
    DrawStatisticsOverlay(gfx);
    if (g_devVars.statisticsOverlay == kStatisticsGraphsMode)
        DrawStatisticsGraphs(gfx, ConsoleFont());
    DrawHudTextureStats(gfx);
    gfx.endPipe();
    ReplayMapFrame(gfx);
    if (g_hud.cacheViewer != 0) {
        gfx.sceneBegin();
        DrawHudCacheViewer(gfx);
        gfx.sceneEnd();
    }
    ++g_gameFrameCounts.drawn;
}

void endFrame()
{
    // A dedicated server's frame does not sleep: its main loop waits for the next tick or
    // datagram.
    if (g_dedicatedServer) {
        if (!g_appActive)
            g_sleep(kInactiveFrameSleepMs);
        return;
    }
    if (!g_appActive) {
        g_sleep(kInactiveFrameSleepMs);
        return;
    }
    if (HasGraphicsDevice())
        g_gfxEngine.sceneFlush();
    else
        g_sleep(kInactiveFrameSleepMs);
    // Every few seconds the minimap takes up the ground that tile commands changed and the fog
    // shading.
    if (gather(g_timers.minimapMs, g_frameMs, kMinimapRefreshMs)) {
        g_gfxEngine.minimapShadeTerrain(mapDisplay().fogDisplay());
        g_gfxEngine.minimapUpload();
    }
}

void flushNetwork()
{
    if (!css_isSessionActive())
        return;
    // What the frame wrote after its tick (the step at its head): the scheduled package before the
    // immediate one, in the order the two streams go out at the tick.
    if (css_isHost()) {
        netmsgFlush();
        netmsgFlushImm();
        return;
    }
    netmsgFlushImm();
}

// Steps 1 to the abort flag: what every frame runs before the level's own work.
bool frameInput()
{
    if (g_appActive && (g_devVars.drawFlags & kDrawFlagPipeTest)) {
        DrawPipeTest();
        return false;
    }
    RepaintDedicatedWindow();
    UpdateGameTicks(0);
    AdvanceAnimationTicks();
    if (g_devVars.engineFlagBit31)
        g_gfxEngine.setAttr(kEngineFlagBit31);
    else
        g_gfxEngine.clearAttr(kEngineFlagBit31);
    // The mouse runs on real time: a paused game must not stop holds and double-clicks.
    g_mouse.update(g_realFrameMs);
    processNetwork();
    // A client's clock moved by the host's frame step just now: its animation periods follow it.
    if (g_clockFromHost && g_frameMs != 0)
        AdvanceAnimationTicks();
    if (css_isClient() && !css_isHost() && g_timers.viewReport.advance(g_frameMs) > 0)
        SendViewportToHost();
    CollapseDisplayCommands();
    _message& bus = _message::getInstance();
    bus.dispatchAll(kGameControlChannelId);
    bus.dispatchAll(kEventSoundChannel);
    bus.dispatchAll(kVoiceFilterChannel);
    processKeys();
    updateModifierBits();
    bus.dispatchAll(kKeyCommandChannel);
    voiceHousekeeping();
    UpdateChatClients();
    if (g_endOfFrame) {
        g_endOfFrame = false;
        return false;
    }
    return true;
}

void runTick()
{
    if (g_levelInitPhase || g_frameMs == 0)
        return;
    if (ageFogMaps() && !g_dedicatedServer)
        fadeFogDisplay();
    GameTick();
    ++g_gameFrameCounts.ticks;
    routeServer().run(g_frameMs);
    // The delayed event lines are the world's: every machine runs them with the tick.
    do_event_processQueue(g_frameMs);
    // A host's clients run their tick behind everything the host's frame wrote up to the end of its
    // tick, immediate messages too: a change the tick made at a time inside the frame (a wanted
    // speed, a path) reaches a client before its tick and is taken there at the same time. What
    // follows in the frame goes behind the step. The host's state hash follows the step: a client
    // compares it right after its own tick, where its world is the host's after this tick.
    if (css_isHost() && css_isSessionActive()) {
        netmsgFlush();
        netmsgFlushImm();
        sessionWriteFrameStep(netmsgLayer(), lCurrentTick, g_frameMs);
        sessionHashStep(netmsgLayer());
    }
}

// A client whose clock the host steps and that lies behind the host's last package by more than a
// few frames runs further host frames (their messages, scripts and tick) within this one, so that a
// slow start or a busy window does not leave it behind for good.
void catchUpWithHost()
{
    if (!g_clockFromHost || g_levelInitPhase)
        return;
    // What follows the tick in the frame (chat lines, the input mode, sound) takes the game time of
    // every step run.
    int32_t frameMs = g_frameMs;
    for (int32_t extra = 0; extra < kCatchUpFramesMost; ++extra) {
        // The host's latest clock among the queued packages (they lie in the order they came).
        int32_t latest = lCurrentTick;
        for (const NetMsgQueuedPackage& package : netmsgLayer().queuedPackages())
            latest = std::max(latest, package.stamp);
        if (latest - lCurrentTick <= kCatchUpBehindMs)
            break;
        g_frameMs = 0;
        processNetwork();
        if (g_frameMs == 0)
            break;
        frameMs += g_frameMs;
        AdvanceAnimationTicks();
        RunGameScripts();
        runTick();
    }
    g_frameMs = frameMs;
}

}  // namespace

void DrawObjectOverlays(CGfxEngine& gfx)
{
    objectDebugText(gfx);
    drawCommandQueueText(gfx);
}

void DrawGameFrame()
{
    drawFrame();
}

void SetFrameSleep(FrameSleep sleep)
{
    g_sleep = sleep ? sleep : defaultSleep;
}

void GameFrame()
{
    ++g_gameFrameCounts.frames;
    RunCommandFile();
    startTimers();
    if (!frameInput())
        return;
    UpdateCameraView();
    if (!g_gamePaused || g_frameMs != 0)
        RunGameScripts();
    CineScopeUpdate();
    ScreenFaderAdvance(g_realFrameMs);
    runTick();
    catchUpWithHost();
    gameEvents().expire(getGameTime());
    // Chat lines leave on game time: a paused game keeps them.
    expireChatLines(g_frameMs);
    // The local player's timed action (its input mode) runs out on game time.
    if (!g_dedicatedServer)
        if (_NETPLAYER* player = localPlayerRecord())
            tickPartyInputMode(*player, g_frameMs);
    // The selection steps: on a change of the selected opsids the command menu and the
    // preferred-target item are made again; then the quick-select groups follow their members.
    if (cui_updateSelectedOpsIds() && !g_dedicatedServer) {
        cui_updateSelectionInfo();
        cui_updateSelectionMarker();
    }
    g_quickSelect.update();
    if (g_dedicatedServer) {
        CObjectWorld& world = objectWorld();
        drawObjectList(world, &world.mainUsed, false);
    } else {
        updateSound();
        HudEdgeScroll();
        if (g_appActive && HasGraphicsDevice())
            DrawGameFrame();
    }
    flushNetwork();
    endFrame();
}

void RepaintDedicatedWindow()
{
    if (!g_dedicatedServer)
        return;
    ServerTerminalStep(g_realFrameMs);
    ++g_timers.framesSinceRepaint;
    if (!gather(g_timers.repaintMs, g_realFrameMs, kDedicatedRepaintMs))
        return;
    const int32_t framesPerSecond = g_timers.framesSinceRepaint * 1000 / kDedicatedRepaintMs;
    g_timers.framesSinceRepaint = 0;
    CObjectWorld& world = objectWorld();
    const _string status =
        FormatServerStatus(framesPerSecond, liveCount(world.mainUsed), liveCount(world.partyList), 0);
    // A terminal shows the lines in place: the cursor goes back up over the previous report.
    if (g_timers.statusShown && isatty(STDOUT_FILENO))
        std::printf("\x1b[%dF", kStatusLines);
    std::printf("%s", status.text());
    std::fflush(stdout);
    g_timers.statusShown = true;
}

void SendViewportToHost()
{
    NetMsg<NETMSG_CLIENTTELLVIEWPORT> msg;
    msg.slot = netmsgLayer().session().localSlot;
    msg.x1 = int16_t(g_viewX);
    msg.y1 = int16_t(g_viewY);
    msg.x2 = int16_t(g_viewX + g_screenWidth);
    msg.y2 = int16_t(g_viewY + g_screenHeight);
    netmsgWrite(netmsgLayer(), NetStream::Immediate, msg);
}

void AdvanceAnimationTicks()
{
    if (!g_timers.animation.isRunning())
        g_timers.animation.start(kAnimationTickMs, true);
    g_animTicks = g_timers.animation.advance(g_frameMs);
}

void ResetFrameSimState()
{
    g_timers.animation.reset();
    g_timers.fogMs = 0;
    g_timers.fogSteps = 0;
}

std::vector<int32_t> FrameSimStateValues()
{
    return {g_timers.animation.isRunning() ? g_timers.animation.elapsed : -1, g_timers.fogMs, g_timers.fogSteps};
}

void RestoreFrameSimState(const std::vector<int32_t>& values, size_t& at)
{
    if (values.size() < at + 3)
        return;
    g_timers.animation.reset();
    if (values[at] >= 0) {
        g_timers.animation.start(kAnimationTickMs, true);
        g_timers.animation.elapsed = values[at] % kAnimationTickMs;
    }
    g_timers.fogMs = values[at + 1] >= 0 ? values[at + 1] % kFogDisplayStepMs : 0;
    g_timers.fogSteps = values[at + 2];
    at += 3;
}

void ResetGameFrameState()
{
    g_timers = FrameTimers{};
    g_gameFrameCounts = GameFrameCounts{};
    g_endOfFrame = false;
}

}  // namespace zq
