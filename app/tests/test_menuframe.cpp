// The game window with a graphics device: the window mode opens the engine on the game window, the
// menu frame draws and presents through it, the display set-up places the video panel and clips
// the cursor. Runs without a display: SDL's offscreen driver over Mesa's software renderer.

#include "app/commandline.h"
#include "app/displaysetup.h"
#include "app/gamewindow.h"
#include "app/igvpanel.h"
#include "app/menuframe.h"
#include "app/scriptengineslot.h"
#include "app/settings.h"
#include "app/videosettings.h"
#include "apptestfolder.h"
#include "gfx/gfxenginebrimel.h"
#include "platform/windowsystem.h"
#include "zqgapi_lib/glheadless.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        gapiUseHeadlessGL();
        ASSERT_TRUE(m_windows.init());
        g_dedicatedServer = false;
        g_gameWindow = 0;
        g_fullScreen = false;
        g_videoSettingsW = VideoSettings{};
        g_videoSettingsW.width = 320;
        g_videoSettingsW.height = 240;
        ASSERT_TRUE(CreateGameWindow());
    }
    void TearDown() override
    {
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
    for (int frame = 0; frame < 3; ++frame)
        MenuFrame(true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(presents(), before + 3);
    EXPECT_GE(g_gfxEngine.api().stats().drawCalls, drawsBefore + 3);  // the background of each frame
    // Frames never come closer than the shortest frame, even where presenting does not wait.
    EXPECT_GE(took, std::chrono::milliseconds(2 * kMinFrameMs));
    EXPECT_TRUE(g_gfxEngine.pipe().empty());
    EXPECT_FALSE(g_gfxEngine.testStaticAttr(GFXSA_SCENEOPEN));

    // The loading screen is black from edge to edge.
    const std::vector<uint8_t> pixels = capture();
    ASSERT_EQ(pixels.size(), size_t(320 * 240 * 3));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), uint8_t(0)), std::ptrdiff_t(pixels.size()));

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
