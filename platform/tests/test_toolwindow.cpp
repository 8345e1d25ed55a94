#include "platform/window/toolwindow.h"

#include <gtest/gtest.h>

using namespace zq::platform;

namespace {

int64_t g_lastMessage = 0;

int64_t procedure(WindowHandle, uint32_t message, uint64_t wParam, int64_t)
{
    g_lastMessage = message;
    return int64_t(wParam) * 2;
}

TEST(ToolWindow, ClassesWindowsAndVisibility)
{
    EXPECT_FALSE(registerWindowClass("", procedure, 0));
    EXPECT_FALSE(registerWindowClass("tool", nullptr, 0));
    ASSERT_TRUE(registerWindowClass("tool", procedure, kClassStyleHRedraw | kClassStyleVRedraw));
    EXPECT_TRUE(isWindowClassRegistered("tool"));
    EXPECT_EQ(createToolWindow("t", "unknown", 0, 0, 10, 10, true), 0u);

    const WindowHandle w = createToolWindow("Map", "tool", 100, 100, 200, 200, true);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(isWindowVisible(w));
    EXPECT_EQ(windowTitle(w), "Map");
    showWindow(w, false);
    EXPECT_FALSE(isWindowVisible(w));
    EXPECT_EQ(sendWindowMessage(w, 0x10, 21, 0), 42);
    EXPECT_EQ(g_lastMessage, 0x10);

    destroyToolWindow(w);
    EXPECT_FALSE(windowExists(w));
    EXPECT_FALSE(isWindowVisible(w));
    EXPECT_EQ(sendWindowMessage(w, 0x10, 1, 0), 0);
}

TEST(ToolWindow, DialogItemsAndFilters)
{
    ASSERT_TRUE(registerWindowClass("dialog", procedure, 0));
    const WindowHandle d = createToolWindow("Update", "dialog", 0, 0, 300, 100, false);
    EXPECT_FALSE(dialogItemPosition(d, 1102).has_value());
    sendDialogItemMessage(d, 1102, kMsgProgressSetPos, 40, 0);
    EXPECT_EQ(dialogItemPosition(d, 1102).value_or(-1), 40);

    WindowMessage key{d, 0x100, 9, 0};
    EXPECT_FALSE(dialogTakesMessage(d, key));
    setDialogMessageFilter(d, [](const WindowMessage& m) { return m.wParam == 9; });
    EXPECT_TRUE(dialogTakesMessage(d, key));
    key.wParam = 13;
    EXPECT_FALSE(dialogTakesMessage(d, key));
    destroyToolWindow(d);
}

}  // namespace

#include <SDL.h>

namespace {

TEST(ToolWindow, DisplayWindowHidesOnACloseRequest)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    ASSERT_TRUE(registerWindowClass("shown", procedure, 0));
    const WindowHandle w = createToolWindow("Debug map", "shown", 100, 100, 200, 200, true);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(isWindowVisible(w));

    // Another window's event stays in the queue for its owner.
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    other.window.event = SDL_WINDOWEVENT_CLOSE;
    other.window.windowID = 999;
    SDL_PushEvent(&other);
    pumpWindowMessages(w);
    EXPECT_TRUE(isWindowVisible(w));

    SDL_Event close = other;
    close.window.windowID = 0;
    SDL_Window* sdlWindow = nullptr;
    for (Uint32 id = 1; id < 16 && !sdlWindow; ++id) {
        SDL_Window* candidate = SDL_GetWindowFromID(id);
        if (candidate && std::string(SDL_GetWindowTitle(candidate)) == "Debug map")
            sdlWindow = candidate;
    }
    ASSERT_NE(sdlWindow, nullptr);
    close.window.windowID = SDL_GetWindowID(sdlWindow);
    SDL_PushEvent(&close);
    pumpWindowMessages(w);
    EXPECT_FALSE(isWindowVisible(w));

    SDL_Event left{};
    ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT), 1);
    EXPECT_EQ(left.window.windowID, 999u);

    destroyToolWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
