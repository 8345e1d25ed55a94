// The script debugger's six windows: selection by index and keys, the order in which the console
// views offer window messages, and the debugger's keys reaching a hidden code window.
#include "app/console/debugwindows.h"
#include "app/devtools/developermode.h"
#include "app/frame/gamewindow.h"
#include "gui/windows/window.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/winmsg.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

std::vector<std::string> g_offers;

// Records each message it is offered, with the window's name and whether it was shown then.
class RecordingCtrl : public CWindowCtrl {
public:
    RecordingCtrl(std::string name, bool takes) : m_name(std::move(name)), m_takes(takes) {}
    bool onInput(uint32_t, uint32_t message, uint64_t wParam, int64_t) override
    {
        g_offers.push_back(m_name + (window()->isActive() ? "+" : "-") + std::to_string(message) + ":" +
                           std::to_string(wParam));
        return m_takes;
    }

private:
    std::string m_name;
    bool m_takes;
};

const std::array<const char*, kDebugWindowCount> kNames{"code", "threads", "files", "stack", "expression",
                                                        "console"};

class DebugWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { install({}); }
    void TearDown() override
    {
        for (int32_t i = 0; i < kDebugWindowCount; ++i)
            SetDebugWindow(i, nullptr);
        g_debuggerView = false;
        g_consoleView = false;
        g_modifierKeys = 0;
        g_offers.clear();
    }

    // Six windows; the named ones take every message.
    void install(const std::vector<std::string>& taking)
    {
        for (int32_t i = 0; i < kDebugWindowCount; ++i) {
            const std::string name = kNames[size_t(i)];
            bool takes = false;
            for (const std::string& t : taking)
                takes = takes || t == name;
            windows[size_t(i)] = std::make_unique<CWindow>();
            ctrls[size_t(i)] = std::make_unique<RecordingCtrl>(name, takes);
            windows[size_t(i)]->setCtrlNotOwned(ctrls[size_t(i)].get());
            SetDebugWindow(i, windows[size_t(i)].get());
        }
        g_debuggerView = true;
        SelectDebugWindow(kDebugCodeWindow);
        g_debuggerView = false;
        g_offers.clear();
    }

    // The index of the one shown window; -1 when none or several are shown.
    int32_t shown() const
    {
        int32_t found = -1;
        for (int32_t i = 0; i < kDebugWindowCount; ++i) {
            if (!windows[size_t(i)]->isActive())
                continue;
            if (found >= 0)
                return -1;
            found = i;
        }
        return found;
    }

    // Presses the key with the modifier word in the debugger view; the shown window after it.
    int32_t press(int32_t key, uint32_t modifiers)
    {
        g_modifierKeys = modifiers;
        DebugWindowsRoute(1, WM_KEYDOWN, uint64_t(key), 1);
        return shown();
    }

    std::array<std::unique_ptr<CWindow>, kDebugWindowCount> windows;
    std::array<std::unique_ptr<RecordingCtrl>, kDebugWindowCount> ctrls;
};

TEST_F(DebugWindowsTest, SelectionKeysMoveThroughTheSixWindowsInTheDebuggerView)
{
    g_debuggerView = true;
    struct Step {
        int32_t key;
        uint32_t modifiers;
        int32_t shown;
    };
    const Step steps[] = {
        {VK_TAB, 0, kDebugThreadsWindow},
        {VK_TAB, 0, kDebugFilesWindow},
        {VK_TAB, kModifierShift, kDebugThreadsWindow},
        {'6', kModifierCtrl, kDebugConsoleWindow},
        // Shift+Tab from the console selects the expression window.
        {VK_TAB, kModifierShift, kDebugExpressionWindow},
        {VK_TAB, 0, kDebugConsoleWindow},
        {VK_TAB, 0, kDebugCodeWindow},
        {VK_TAB, kModifierShift, kDebugConsoleWindow},
        {'3', kModifierCtrl, kDebugFilesWindow},
        // Ctrl+Tab belongs to the view cycling, a digit without Ctrl and '7' select nothing.
        {VK_TAB, kModifierCtrl, kDebugFilesWindow},
        {'1', 0, kDebugFilesWindow},
        {'7', kModifierCtrl, kDebugFilesWindow},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(press(step.key, step.modifiers), step.shown) << step.key << " " << step.modifiers;
        EXPECT_EQ(ActiveDebugWindow(), step.shown);
    }
}

TEST_F(DebugWindowsTest, SelectionNeedsTheDebuggerViewAndAllSixWindows)
{
    g_consoleView = true;
    SelectDebugWindow(kDebugStackWindow);
    EXPECT_EQ(shown(), kDebugCodeWindow);

    g_consoleView = false;
    g_debuggerView = true;
    SetDebugWindow(kDebugFilesWindow, nullptr);
    SelectDebugWindow(kDebugStackWindow);
    EXPECT_EQ(ActiveDebugWindow(), kDebugCodeWindow);
    SetDebugWindow(kDebugFilesWindow, windows[kDebugFilesWindow].get());
    SelectDebugWindow(kDebugStackWindow);
    EXPECT_EQ(shown(), kDebugStackWindow);
}

TEST_F(DebugWindowsTest, MessagesReachTheConsoleWindowsByView)
{
    struct Case {
        bool debuggerView;
        bool consoleView;
        std::vector<std::string> taking;
        bool taken;
        std::vector<std::string> offers;
    };
    const std::string msg = std::to_string(WM_CHAR) + ":65";
    const Case cases[] = {
        {false, false, {"console", "code"}, false, {}},
        // The console view's one window takes the keyboard: it is active.
        {false, true, {}, false, {"console+" + msg}},
        {false, true, {"console", "code"}, true, {"console+" + msg}},
        {true, false, {}, false,
         {"console-" + msg, "stack-" + msg, "threads-" + msg, "code+" + msg, "files-" + msg, "expression-" + msg}},
        // Every window is asked, also after one took the message.
        {true, false, {"threads"}, true,
         {"console-" + msg, "stack-" + msg, "threads-" + msg, "code+" + msg, "files-" + msg, "expression-" + msg}},
    };
    for (const Case& c : cases) {
        install(c.taking);
        g_debuggerView = c.debuggerView;
        g_consoleView = c.consoleView;
        EXPECT_EQ(DebugWindowsRoute(1, WM_CHAR, 'A', 1), c.taken);
        EXPECT_EQ(g_offers, c.offers);
    }
}

// The console's input line takes typing only while the console is active.
TEST_F(DebugWindowsTest, TheConsoleTakesTheKeyboardWhereItIsTheOneWindowElseTheSelectionDecides)
{
    CWindow& console = *windows[kDebugConsoleWindow];
    g_consoleView = true;
    DebugWindowsRoute(1, WM_CHAR, 'A', 1);
    EXPECT_TRUE(console.isActive());

    // Back in the debugger view the selected code window alone is active.
    g_consoleView = false;
    g_debuggerView = true;
    DebugWindowsRoute(1, WM_CHAR, 'A', 1);
    EXPECT_FALSE(console.isActive());
    EXPECT_EQ(shown(), kDebugCodeWindow);
    EXPECT_EQ(press('6', kModifierCtrl), kDebugConsoleWindow);
    DebugWindowsRoute(1, WM_CHAR, 'A', 1);
    EXPECT_EQ(shown(), kDebugConsoleWindow);

    // Without the debugger's windows (the menu) the debugger view shows the console alone.
    EXPECT_EQ(press('1', kModifierCtrl), kDebugCodeWindow);
    for (int32_t i = 0; i < kDebugConsoleWindow; ++i)
        SetDebugWindow(i, nullptr);
    DebugWindowsRoute(1, WM_CHAR, 'A', 1);
    EXPECT_TRUE(console.isActive());
}

TEST_F(DebugWindowsTest, DebuggerKeysReachTheCodeWindowShownAndLeaveItAsItWas)
{
    EXPECT_TRUE(SendKeyToCodeWindow(1, VK_F10, 1));
    EXPECT_TRUE(windows[kDebugCodeWindow]->isActive());

    windows[kDebugCodeWindow]->clearFlags(WF_ACTIVE);
    g_offers.clear();
    for (const int32_t key : {VK_F5, VK_F11, VK_F10})
        EXPECT_TRUE(SendKeyToCodeWindow(1, key, 1));
    EXPECT_FALSE(SendKeyToCodeWindow(1, 'A', 1));
    const std::string down = std::to_string(WM_KEYDOWN) + ":";
    EXPECT_EQ(g_offers, (std::vector<std::string>{"code+" + down + std::to_string(VK_F5),
                                                  "code+" + down + std::to_string(VK_F11),
                                                  "code+" + down + std::to_string(VK_F10)}));
    EXPECT_FALSE(windows[kDebugCodeWindow]->isActive());

    SetDebugWindow(kDebugCodeWindow, nullptr);
    EXPECT_FALSE(SendKeyToCodeWindow(1, VK_F5, 1));
}

}  // namespace
