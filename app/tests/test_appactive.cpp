// Window activation and the sound-streaming thread.
#include "app/frame/appactive.h"
#include "app/frame/gamewindow.h"
#include "app/frame/streamingsoundthread.h"
#include "app/settings/settings.h"
#include "app/startup/commandline.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

TEST(AppActiveTest, DeactivationForgetsTheModifiersAndADedicatedServerIgnoresIt)
{
    const bool fullScreen = g_fullScreen;
    g_fullScreen = false;
    g_dedicatedServer = false;
    // Two separate bits are set, so the zero expected below shows that the whole mask is cleared,
    // not a single key.
    g_modifierKeys = 0x1 | 0x10;
    SetAppActive(0);
    EXPECT_EQ(g_appActive, 0);
    EXPECT_EQ(g_modifierKeys, 0u);
    SetAppActive(1);
    EXPECT_EQ(g_appActive, 1);

    // The flag is still 1 from the call before, so reading 1 after SetAppActive(0) means the
    // deactivation was ignored.
    g_dedicatedServer = true;
    SetAppActive(0);
    EXPECT_EQ(g_appActive, 1);
    g_dedicatedServer = false;
    g_fullScreen = fullScreen;
}

TEST(StreamingSoundThreadTest, StartsOnceAndStopsWhenAsked)
{
    EXPECT_FALSE(IsStreamingSoundThreadRunning());
    EXPECT_EQ(StartStreamingSoundThread(), 0);
    EXPECT_TRUE(IsStreamingSoundThreadRunning());
    // A second start is refused with -1 and adds no thread: the single stop below ends the running
    // state.
    EXPECT_EQ(StartStreamingSoundThread(), -1);
    StopStreamingSoundThread();
    EXPECT_FALSE(IsStreamingSoundThreadRunning());
    StopStreamingSoundThread();  // nothing left to stop
    // Stopping must leave the state ready for a new start.
    EXPECT_EQ(StartStreamingSoundThread(), 0);
    StopStreamingSoundThread();
}

}  // namespace
