#include "platform/toolwindow.h"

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
