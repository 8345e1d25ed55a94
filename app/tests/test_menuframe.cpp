// The game window with a graphics device: the window mode opens the engine on the game window, the
// menu frame draws and presents through it, the display set-up places the video panel and clips
// the cursor. Runs without a display: SDL's offscreen driver over Mesa's software renderer.

#include "app/startup/commandline.h"
#include "app/startup/displaysetup.h"
#include "app/frame/gamewindow.h"
#include "app/menu/guihostapp.h"
#include "app/view/igvpanel.h"
#include "app/view/cinescope.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/level/levelstart.h"
#include "app/frame/objecttick.h"
#include "app/frame/gametick.h"
#include "app/menu/menuframe.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/settings/videosettings.h"
#include "app/tests/headlesswindow.h"
#include "apptestfolder.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "hud/screenfader.h"
#include "platform/threads/clock.h"
#include "platform/files/ini.h"
#include "platform/files/userfolders.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/tests/capturelog.h"
#include "platform/window/windowsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <chrono>
#include <cstdint>
#include <vector>

using namespace zq;

namespace {

class MenuFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMenuFrameState();
        shellScripts().resetAll();
        AddStartupIncludeFolders();
        ASSERT_TRUE(zq::test::OpenHeadlessGameWindow(m_windows, 320, 240, false));
        // As at start-up: the GUI's scripted actions compile against the menu script.
        InstallGuiHost();
    }
    void TearDown() override
    {
        // The menu frames created the GUI manager and counted its frames.
        GuiShutdown();
        g_guiFrames = 0;
        SetGuiHost(nullptr);
        ReleaseGraphicsEngine();
        m_windows.shutdown();
        g_gameWindow = 0;
        g_fullScreen = true;
        shellScripts().resetAll();
        ResetMenuFrameState();
    }

    uint64_t presents() { return g_gfxEngine.api().stats().presents; }

    // The back buffer as 8-bit red, green and blue per pixel.
    std::vector<uint8_t> capture()
    {
        std::vector<uint8_t> pixels(size_t(g_gfxEngine.api().screen_getMem()), 0x55);
        const int32_t written = g_gfxEngine.api().screen_capture(pixels.data());
        pixels.resize(size_t(std::max(written, 0)));
        return pixels;
    }

    // The sample game folder (its scripts start on the first frame; settings are written there).
    zq::test::GameFolder m_folder{true};
    platform::WindowSystem m_windows;
};

}  // namespace

TEST_F(MenuFrameTest, MenuFramesDrawAndPresentThroughTheEngineOnTheGameWindow)
{
    ASSERT_TRUE(ApplyWindowMode(false, g_videoSettingsW, true));
    ASSERT_TRUE(HasGraphicsDevice());
    EXPECT_EQ(g_gfxEngine.screenWidth(), 320);
    EXPECT_EQ(g_gfxEngine.screenHeight(), 240);
    EXPECT_TRUE(g_gfxEngine.testStaticAttr(GFXSA_WINDOWED));
    const platform::ClientSize size = m_windows.getClientSize(g_gameWindow);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 240);

    const uint64_t before = presents();
    const uint64_t drawsBefore = g_gfxEngine.api().stats().drawCalls;
    const auto start = std::chrono::steady_clock::now();
    // The first frame shows the loading screen: the menu script starts at its end.
    MenuFrame(true);
    EXPECT_GE(g_gfxEngine.api().stats().drawCalls, drawsBefore + 1);

    // The loading screen is black from edge to edge.
    const std::vector<uint8_t> pixels = capture();
    ASSERT_EQ(pixels.size(), size_t(320 * 240 * 3));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), uint8_t(0)), std::ptrdiff_t(pixels.size()));

    for (int frame = 0; frame < 2; ++frame)
        MenuFrame(true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(presents(), before + 3);
    // Frames never come closer than the shortest frame, even where presenting does not wait.
    EXPECT_GE(took, std::chrono::milliseconds(2 * kMinFrameMs));
    EXPECT_TRUE(g_gfxEngine.pipe().empty());
    EXPECT_FALSE(g_gfxEngine.testStaticAttr(GFXSA_SCENEOPEN));

    // A new window mode opens the device again at the new size.
    g_videoSettingsW.width = 400;
    g_videoSettingsW.height = 300;
    ASSERT_TRUE(ApplyWindowMode(false, g_videoSettingsW, true));
    MenuFrame(true);
    EXPECT_EQ(capture().size(), size_t(400 * 300 * 3));

    // Without a device the frame waits instead of drawing.
    ReleaseGraphicsEngine();
    EXPECT_FALSE(HasGraphicsDevice());
    const auto idle = std::chrono::steady_clock::now();
    MenuFrame(true);
    EXPECT_GE(std::chrono::steady_clock::now() - idle, std::chrono::milliseconds(kNoDeviceFrameMs));
}

namespace {

int64_t g_deviceFakeNs = 0;
int64_t deviceFakeCounter()
{
    return g_deviceFakeNs;
}

}  // namespace

// A level's frames on the OpenGL device: each presents, ticks once and runs the clock at twice the
// real time.
TEST_F(MenuFrameTest, GameFramesPresentAndTickOnTheDevice)
{
    ASSERT_TRUE(ApplyWindowMode(false, g_videoSettingsW, true));
    perfCounterInit();
    g_deviceFakeNs = platform::perfCounter();
    platform::setCounterSource(deviceFakeCounter);
    ResetGameFrameState();
    ResetGameTicks(0);
    g_levelInitPhase = false;
    const int32_t ticksBefore = g_tickCounters.ticks;
    const uint64_t before = presents();
    CineScopeShow(true);
    for (int32_t frame = 0; frame < 100; ++frame) {
        g_deviceFakeNs += 16 * 1000000LL;
        GameFrame();
    }
    platform::setCounterSource(nullptr);
    EXPECT_EQ(g_tickCounters.ticks - ticksBefore, 100);
    EXPECT_EQ(lCurrentTick, 3200);
    EXPECT_EQ(presents(), before + 100);
    EXPECT_EQ(g_gameFrameCounts.drawn, 100);
    EXPECT_EQ(capture().size(), size_t(320 * 240 * 3));
    EXPECT_TRUE(g_gfxEngine.pipe().empty());
    ResetCineScope();
    ResetGameTicks(0);
}

TEST_F(MenuFrameTest, DisplaySetUpHidesTheVideoPanelAndClipsTheCursorInFullScreen)
{
    ASSERT_TRUE(ApplyWindowMode(false, g_videoSettingsW, true));
    g_igvPanel = IgvPanel{};
    FinishDisplaySetup();
    EXPECT_EQ(g_igvPanel.slidePosition, 320.0f);
    EXPECT_EQ(g_igvPanel.slideTarget, 320.0f);
    platform::ScreenRect clip;
    EXPECT_FALSE(m_windows.getClipCursor(clip));

    g_fullScreen = true;
    VideoSettings record;
    record.width = 640;
    record.height = 480;
    ASSERT_TRUE(ApplyWindowMode(true, record, true));
    EXPECT_FALSE(g_gfxEngine.testStaticAttr(GFXSA_WINDOWED));
    FinishDisplaySetup();
    EXPECT_EQ(g_igvPanel.slidePosition, 640.0f);
    EXPECT_EQ(g_igvPanel.slideTarget, 640.0f);
    ASSERT_TRUE(m_windows.getClipCursor(clip));
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(m_windows.getWindowPosition(g_gameWindow, x, y));
    const platform::ClientSize size = m_windows.getClientSize(g_gameWindow);
    EXPECT_EQ(clip.left, x);
    EXPECT_EQ(clip.top, y);
    EXPECT_EQ(clip.right, x + size.width);
    EXPECT_EQ(clip.bottom, y + size.height);
    m_windows.clipCursor(nullptr);
}

namespace {

int64_t g_fakeNs = 0;
int64_t fakeCounter()
{
    return g_fakeNs;
}

int g_exits = 0;
void countExit()
{
    ++g_exits;
}

// The menu frame's steps on the engine over a fake clock: the commands it dispatches, the exit
// fade, the intro video's guard setting and the loading screen.
class MenuFrameStepsTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        zq::test::CapturedLog::clear();
        setLogOutputHook(zq::test::CapturedLog::hook);
        // The clock starts on the real counter, before the fake one takes over.
        perfCounterInit();
        g_fakeNs = platform::perfCounter();
        platform::setCounterSource(fakeCounter);
        ResetGameTicks();
        g_exits = 0;
        SetMenuExitHandler(countExit);
        _message::getInstance().addListener(kGameControlChannelId, OnGameControlCommand);
        ASSERT_TRUE(ApplyWindowMode(false, g_videoSettingsW, true));
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
        SetMenuExitHandler(nullptr);
        platform::setCounterSource(nullptr);
        setLogOutputHook(nullptr);
        g_exitRequested = false;
        g_endOfFrame = false;
        ScreenFaderSet(0);
        MenuFrameTest::TearDown();
    }

    // One frame, the fake clock a second later.
    void frame()
    {
        g_fakeNs += 1000 * 1000000LL;
        MenuFrame(true);
    }
    static int count(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& line : zq::test::CapturedLog::calls())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

}  // namespace

TEST_F(MenuFrameStepsTest, ThreeQueuedWindowSwitchesMakeOne)
{
    frame();
    for (int i = 0; i < 3; ++i)
        PostWindowModeCommand(false, 320, 240, 1);
    frame();
    EXPECT_EQ(count("MC_MASTER: GCC_GFXENGINE_SWITCHFS"), 1);
    EXPECT_TRUE(HasGraphicsDevice());
}

TEST_F(MenuFrameStepsTest, AStartedMapEndsTheFrameRightAfterTheDispatch)
{
    frame();
    frame();
    const MenuFrameCounts before = g_menuFrameCounts;
    const uint64_t presented = presents();
    const int32_t soundUpdates = g_soundCalls.updates;
    _datastream start(64);
    start << int32_t(GCC_STARTMAP);
    start.writeText("m1");
    start.writeText("m1");
    start << uint8_t(0);
    _message::getInstance().post(kGameControlChannelId, start);
    frame();
    EXPECT_EQ(count("sm_startMap"), 1);
    EXPECT_FALSE(g_endOfFrame);
    EXPECT_EQ(presents(), presented);
    EXPECT_EQ(g_soundCalls.updates, soundUpdates);
    EXPECT_EQ(g_menuFrameCounts.menu, before.menu);
    EXPECT_EQ(g_menuFrameCounts.loading, before.loading);
}

// The exit fades over half of its 16,000 ms duration, as every timed fade does.
TEST_F(MenuFrameStepsTest, TheExitWaitsForTheEightSecondFadeToReachOpaqueBlack)
{
    frame();
    _message::getInstance().postValues(kGameControlChannelId, GCC_EXITGAME, 0);
    for (int second = 1; second < 8; ++second) {
        frame();
        EXPECT_EQ(g_exits, 0) << second;
    }
    EXPECT_NE(g_screenFader.getColor(), kOpaqueBlack);
    frame();
    EXPECT_EQ(g_screenFader.getColor(), kOpaqueBlack);
    EXPECT_EQ(g_exits, 1);
}

TEST_F(MenuFrameStepsTest, TheLoadingScreenShowsUntilTheMenuIsReady)
{
    frame();
    EXPECT_EQ(g_menuFrameCounts.loading, 1);
    EXPECT_EQ(g_menuFrameCounts.menu, 0);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(g_menuFrameCounts.loading, 1);
    EXPECT_EQ(g_menuFrameCounts.menu, 3);
    EXPECT_EQ(shellScripts().console.startedLabels(), std::vector<std::string>{"consoleInit"});
    EXPECT_EQ(shellScripts().menu.startedLabels(), std::vector<std::string>{"main"});
    EXPECT_STREQ(LoadingText(9), "Sharpening the lasers...");
    EXPECT_STREQ(LoadingText(22), "Ol'skool for the win !");
}

namespace {

int g_soundLoads = 0;

}  // namespace

// The sounds load once, at the end of the first menu frame, through the loader the application
// installed (the one entry point the reloads use too).
TEST_F(MenuFrameStepsTest, TheFirstMenuFrameLoadsTheSoundsThroughTheInstalledLoader)
{
    g_soundLoads = 0;
    g_soundCalls.soundLoader = [] { ++g_soundLoads; };
    frame();
    EXPECT_EQ(g_soundLoads, 1);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(g_soundLoads, 1);
    g_soundCalls.loadSounds();
    EXPECT_EQ(g_soundLoads, 2);
    g_soundCalls.soundLoader = nullptr;
    g_soundCalls.loadSounds();
    EXPECT_EQ(count("loadSounds"), 3);
}

namespace {

// The guard setting as the intro video finds it when it opens.
int g_guardAtOpen = -1;
void hookAtVideoOpen(const char* text)
{
    zq::test::CapturedLog::hook(text);
    if (std::string(text).rfind("introVideo_open", 0) == 0)
        g_guardAtOpen = platform::iniGetInt(SettingsFilePath(), "General", kDisableVideosKey, -1);
}

}  // namespace

TEST_F(MenuFrameStepsTest, TheIntroVideoIsGuardedByASettingWrittenToTheWriteRootCopy)
{
    // Not portable: settings writes go to the user data folder, the game folder stays as it is.
    const std::filesystem::path dataHome = m_folder.root().parent_path() / "data-home";
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    platform::setPortableMode(false);
    setLogOutputHook(hookAtVideoOpen);
    const std::filesystem::path copy = dataHome / platform::kGameFolderName / kSettingsFileName;

    // 1: nothing plays, nothing is written.
    m_folder.write(kSettingsFileName, "[General]\ndisableVideos=1\n");
    frame();
    EXPECT_EQ(g_guardAtOpen, -1);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(m_folder.read(kSettingsFileName), "[General]\ndisableVideos=1\n");

    // 0: 1 while the video plays, 0 afterwards, both in the copy; the other settings come along.
    // The clock stands still here: without its file the intro ends after its first pass.
    std::filesystem::remove(m_folder.root() / "video" / "zqintro.avi");
    ResetMenuFrameState();
    m_folder.write(kSettingsFileName, "[General]\nLanguage=de\ndisableVideos=0\n");
    frame();
    EXPECT_EQ(g_guardAtOpen, 1);
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(platform::iniGetInt(copy.string(), "General", kDisableVideosKey, -1), 0);
    char language[8] = {};
    platform::iniGetString(copy.string(), "General", "Language", "", language, sizeof language);
    EXPECT_STREQ(language, "de");
    EXPECT_EQ(m_folder.read(kSettingsFileName), "[General]\nLanguage=de\ndisableVideos=0\n");
    // Reads now take the copy.
    EXPECT_EQ(std::filesystem::path(SettingsFilePath()), copy);

    platform::setPortableMode(true);
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
