#pragma once
// The fixture of tests that run the sample skirmish map in a headless game window (software GL)
// through the program's own frame: a copy of the sample folder, the level-start steps and the
// application's shell installed, game-control command 1 taken on the bus, and a fake clock the test
// moves. What earlier tests of the process may have left (a fader, hidden layers, another party, the
// game state) is kept and put back afterwards.

#include "app/control/appgameshell.h"
#include "app/control/gamecontrol.h"
#include "app/frame/appactive.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/headlesswindow.h"
#include "app/tests/levelstartsupport.h"
#include "app/typedata/unitgfx.h"
#include "app/view/cinescope.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/handlers/specialdrawing.h"
#include "behaviour/party/party.h"
#include "commands/gameshell.h"
#include "commands/session/sessioncontrol.h"
#include "hud/overlaypreviews.h"
#include "hud/screenfader.h"
#include "map/level/levelcalls.h"
#include "objects/world/objectworld.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zq::test {

class SampleMapFrameTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 1024;
    static constexpr int32_t kHeight = 768;
    // One frame of the fake clock.
    static constexpr int64_t kFrameNs = 16 * 1000000LL;

    void SetUp() override
    {
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ASSERT_NO_FATAL_FAILURE(PrepareLevelStart());
        setObjectWorld(&m_world);
        InstallLevelStartSteps();
        m_shell = &gameShell();
        InstallAppGameShell();
        _message::getInstance().addListener(kGameControlChannelId, OnGameControlCommand);
        ASSERT_TRUE(OpenHeadlessGameWindow(m_windows, kWidth, kHeight, true));
        m_fader = g_screenFader;
        m_devVars = g_devVars;
        m_localPlayer = g_localPlayer;
        m_appActive = g_appActive;
        m_gameState = g_gameState;
        ScreenFaderSet(0);
        ResetDevVariables();
        ResetCineScope();
        g_localPlayer = LocalPlayer{};
        g_appActive = 1;
        perfCounterInit();
        s_fakeNs = platform::perfCounter();
        platform::setCounterSource([] { return s_fakeNs; });
        ResetGameFrameState();
        ResetGameTicks(0);
        setObjectDrawSteps(nullptr);
        setTypeSpriteListLookup(&TypeSpriteList);
        setTileGroupDrawer(&DrawTileGroupInView);
    }

    void TearDown() override
    {
        setTypeSpriteListLookup(nullptr);
        setTileGroupDrawer(nullptr);
        setLevelStartSteps(nullptr);
        setLevelRestartSteps(nullptr);
        platform::setCounterSource(nullptr);
        _message::getInstance().removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
        LeaveGame();
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        ForgetCurrentMapName();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ReleaseLevelStartResources();
        ReleaseGraphicsEngine();
        m_windows.shutdown();
        g_gameWindow = 0;
        g_fullScreen = true;
        ResetGameTicks(0);
        ResetGameFrameState();
        g_screenFader = m_fader;
        g_devVars = m_devVars;
        g_localPlayer = m_localPlayer;
        g_appActive = m_appActive;
        g_gameState = m_gameState;
        installGameShell(m_shell);
    }

    // Posts game-control command 1, as the menu's Skirmish button does; the next frame carries it out.
    static void postSampleMapStart()
    {
        _datastream payload(256);
        payload.writeLong(1);
        payload.writeText("Levels\\skirmish1.ini");
        payload.writeText("Skirmish Valley");
        payload << uint8_t(0);
        _message::getInstance().post(kGameControlChannelId, payload);
    }

    // The fake clock (ns) the program reads.
    static inline int64_t s_fakeNs = 0;

    CObjectWorld m_world;
    GameFolder m_folder{true};
    platform::WindowSystem m_windows;

private:
    CScreenFader m_fader;
    DevVariables m_devVars;
    LocalPlayer m_localPlayer;
    int32_t m_appActive = 0;
    int16_t m_gameState = 0;
    IGameShell* m_shell = nullptr;
};

}  // namespace zq::test
