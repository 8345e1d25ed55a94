#include "platform/window/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zq::platform;

namespace {

TEST(Clipboard, FakeHoldsTextAndCanBeBusy)
{
    FakeClipboard fake;
    setClipboard(&fake);
    EXPECT_FALSE(clipboard().getText().has_value());
    EXPECT_TRUE(clipboard().setText("screenshots\\shot.jpg"));
    EXPECT_EQ(clipboard().getText().value_or(""), "screenshots\\shot.jpg");
    fake.setOpenable(false);
    EXPECT_FALSE(clipboard().setText("other"));
    EXPECT_FALSE(clipboard().getText().has_value());
    fake.setOpenable(true);
    EXPECT_EQ(clipboard().getText().value_or(""), "screenshots\\shot.jpg");
    setClipboard(nullptr);
}

TEST(Clipboard, SdlClipboardCannotOpenWithoutVideo)
{
    SdlClipboard sdl;
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_FALSE(sdl.setText("x"));
    EXPECT_FALSE(sdl.getText().has_value());
}

}  // namespace

namespace {

TEST(Clipboard, SdlClipboardRoundTripOnTheOffscreenDriver)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    SdlClipboard sdl;
    EXPECT_TRUE(sdl.setText("copied text"));
    EXPECT_EQ(sdl.getText().value_or(""), "copied text");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
