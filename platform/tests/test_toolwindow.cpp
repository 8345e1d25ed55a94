#include "platform/window/toolwindow.h"

#include "platform/window/builtinglyphs.h"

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

#include <thread>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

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

// The progress item on the display: a bar across the bottom of the grey face that fills from the
// left with the position, and hides below 0. Drawing takes the display's own memory for the face,
// so bringing the display up and down again leaves nothing behind for the leak check.
TEST(ToolWindow, AProgressItemDrawsItsBarOnTheFace)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!acquireToolWindowDisplay())
        GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    ASSERT_TRUE(registerWindowClass("progress", procedure, 0));
    const int32_t width = 440;
    const int32_t height = 86;
    const WindowHandle w = createToolWindow("Update", "progress", 0, 0, width, height, true);
    ASSERT_NE(w, 0u);

    const ItemRect frame = progressItemFrame(width, height);
    const int32_t y = frame.y + frame.height / 2;
    const int32_t inside = frame.width - 2;
    // The colour at a quarter, a half and three quarters of the bar's inside.
    const int32_t at[] = {frame.x + 1 + inside / 4, frame.x + 1 + inside / 2, frame.x + 1 + inside * 3 / 4};
    struct Case {
        int32_t position;
        uint32_t expected[3];
    };
    const Case cases[] = {
        {0, {kProgressFrame, kProgressFrame, kProgressFrame}},
        {40, {kProgressBar, kProgressFrame, kProgressFrame}},
        {60, {kProgressBar, kProgressBar, kProgressFrame}},
        {100, {kProgressBar, kProgressBar, kProgressBar}},
        {250, {kProgressBar, kProgressBar, kProgressBar}},
        {-1, {kToolWindowFace, kToolWindowFace, kToolWindowFace}},
    };
    for (const Case& c : cases) {
        sendDialogItemMessage(w, 1102, kMsgProgressSetPos, uint64_t(int64_t(c.position)), 0);
        EXPECT_EQ(toolWindowPixel(w, 2, 2).value_or(0), kToolWindowFace) << c.position;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(toolWindowPixel(w, at[k], y).value_or(0), c.expected[k]) << c.position << " at " << at[k];
    }
    EXPECT_FALSE(toolWindowPixel(w, width, 0).has_value());

    // Another thread neither draws on the window nor reads its face.
    std::thread([&] {
        sendDialogItemMessage(w, 1102, kMsgProgressSetPos, 100, 0);
        EXPECT_FALSE(toolWindowPixel(w, at[0], y).has_value());
    }).join();
    EXPECT_EQ(dialogItemPosition(w, 1102).value_or(-2), 100);
    EXPECT_EQ(toolWindowPixel(w, at[0], y).value_or(0), kToolWindowFace);

    destroyToolWindow(w);
    releaseToolWindowDisplay();
#ifdef __SANITIZE_ADDRESS__
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// The ink pixels of the face's first line of text, counted over the line's whole width.
int32_t inkInFirstLine(WindowHandle w, int32_t width)
{
    const ItemRect line = textItemLine(0);
    int32_t ink = 0;
    for (int32_t y = line.y; y < line.y + line.height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ink += toolWindowPixel(w, x, y).value_or(kToolWindowFace) == kToolWindowText ? 1 : 0;
    return ink;
}

int32_t glyphInk(const std::string& text)
{
    int32_t ink = 0;
    for (const char c : text)
        if (const GlyphBits* glyph = findBuiltinGlyph(uint8_t(c)))
            for (const uint8_t column : glyph->columns)
                ink += __builtin_popcount(column);
    return ink;
}

// A static item's text on the face: drawn in the built-in glyphs at the top, replaced (not drawn
// over) by the next text, cut at the right edge, kept when the bar moves, and drawn by the window's
// own thread only.
TEST(ToolWindow, AStaticItemShowsItsTextOnTheFace)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!acquireToolWindowDisplay())
        GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    ASSERT_TRUE(registerWindowClass("status", procedure, 0));
    // 8 pixels of margin on either side leave room for 30 glyphs of 6 pixels.
    const int32_t width = 196;
    const int32_t height = 60;
    const WindowHandle w = createToolWindow("Update", "status", 0, 0, width, height, true);
    ASSERT_NE(w, 0u);
    EXPECT_FALSE(dialogItemText(w, 1101).has_value());

    const ItemRect line = textItemLine(0);
    // The first column of "L" is a full stroke from the top of the line down.
    setDialogItemText(w, 1101, "L");
    EXPECT_EQ(dialogItemText(w, 1101).value_or(""), "L");
    EXPECT_EQ(toolWindowPixel(w, line.x, line.y), kToolWindowText);
    EXPECT_EQ(toolWindowPixel(w, line.x - 1, line.y), kToolWindowFace);

    struct Case {
        std::string text;
        int32_t expected;
    };
    // 40 "M" need 240 pixels: only the 30 before the right margin are drawn.
    const Case cases[] = {
        {"Updating feeds...", glyphInk("Updating feeds...")},
        {"0 / 1024 KB", glyphInk("0 / 1024 KB")},
        {"", 0},
        {std::string(40, 'M'), glyphInk(std::string(30, 'M'))},
    };
    for (const Case& c : cases) {
        setDialogItemText(w, 1101, c.text);
        EXPECT_EQ(inkInFirstLine(w, width), c.expected) << c.text;
    }

    setDialogItemText(w, 1101, "512 / 1024 KB");
    sendDialogItemMessage(w, 1102, kMsgProgressSetPos, 100, 0);
    const ItemRect frame = progressItemFrame(width, height);
    EXPECT_EQ(toolWindowPixel(w, frame.x + frame.width / 2, frame.y + frame.height / 2), kProgressBar);
    EXPECT_EQ(inkInFirstLine(w, width), glyphInk("512 / 1024 KB")) << "the bar keeps the text";

    std::thread([&] { setDialogItemText(w, 1101, ""); }).join();
    EXPECT_EQ(dialogItemText(w, 1101).value_or("?"), "");
    EXPECT_EQ(inkInFirstLine(w, width), glyphInk("512 / 1024 KB")) << "another thread does not draw";

    destroyToolWindow(w);
    releaseToolWindowDisplay();
}

}  // namespace
