// The dedicated server's terminal lines and debug windows: the menu lines, a grey map window
// opened and closed by the same line, the object info of object 0 with its numbers wrapping, the
// 100 ms repaint, and lines cut from what arrives on the terminal.
#include "app/server/serverdebugwindows.h"
#include "app/server/serverterminal.h"
#include "objects/world/objectworld.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/toolwindow.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqscript_lib/runtime/scriptthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace zq {
namespace {

using test::CapturedLog;

TEST(ServerTerminal, MenuLines)
{
    struct Case {
        const char* line;
        int32_t command;
    };
    const Case cases[] = {{"routemap", 40063}, {" addmap\r", 40064}, {"objectinfo", 40065}, {"quit", 40022},
                          {"RouteMap", 0},     {"route map", 0},     {"", 0},               {"quit now", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ServerMenuCommandOf(c.line), c.command) << c.line;
}

class ServerDebugWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _OBJECT& object = *objectWorld().mainObject(0);
        m_saved = object;
        object.fSubX = 12.5f;
        object.fSubY = 7.0f;
        object.sAnchorX = 3;
        object.sAnchorY = -2;
        object.sGroup = -1;
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        serverDebugWindows().closeAll();
        *objectWorld().mainObject(0) = m_saved;
    }

    _OBJECT m_saved{};
};

TEST_F(ServerDebugWindowsTest, TheSameLineOpensAndClosesAGreyMapWindow)
{
    CServerDebugWindows& windows = serverDebugWindows();
    RunServerTerminalLine("routemap");
    ASSERT_TRUE(windows.isOpen(kCmdRouteMapWindow));
    const platform::WindowHandle handle = windows.handle(kCmdRouteMapWindow);
    EXPECT_EQ(platform::windowTitle(handle), "RouteMap");
    EXPECT_TRUE(platform::isWindowClassRegistered("zqRouteMapWndClass"));
    const std::vector<uint32_t>& pixels = windows.pixels(kCmdRouteMapWindow);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == kServerDebugGrey; }));
    EXPECT_FALSE(windows.isOpen(kCmdAddMapWindow));

    RunServerTerminalLine("routemap");
    EXPECT_FALSE(windows.isOpen(kCmdRouteMapWindow));
    EXPECT_FALSE(platform::windowExists(handle));
}

TEST_F(ServerDebugWindowsTest, ObjectInfoShowsObjectZeroAndWrapsItsNumbers)
{
    CServerDebugWindows& windows = serverDebugWindows();
    RunServerTerminalLine("objectinfo");
    ASSERT_TRUE(windows.isOpen(kCmdObjectInfoWindow));
    EXPECT_EQ(platform::windowTitle(windows.handle(kCmdObjectInfoWindow)), "ObjectInfo");
    EXPECT_EQ(windows.objectInfo(), "Object 0 ()\nx: 12.50 y:7.00\nhx: 15.50 hy:5.00\n");
    EXPECT_EQ(windows.pixels(kCmdObjectInfoWindow).front(), kServerDebugWhite);

    // Numpad - and + in the window: the numbers wrap within 0 to 8191.
    const platform::WindowHandle info = windows.handle(kCmdObjectInfoWindow);
    platform::sendWindowMessage(info, platform::WM_KEYDOWN, platform::VK_SUBTRACT, 0);
    EXPECT_EQ(windows.inspectedObject(), 8191);
    EXPECT_EQ(windows.objectInfo().rfind("Object 8191 (", 0), 0u) << windows.objectInfo();
    platform::sendWindowMessage(info, platform::WM_KEYDOWN, platform::VK_ADD, 0);
    EXPECT_EQ(windows.inspectedObject(), 0);

    // The window repaints every 100 ms.
    objectWorld().mainObject(0)->fSubX = 20.0f;
    windows.update(99);
    EXPECT_EQ(windows.objectInfo().find("x: 20.00"), std::string::npos);
    windows.update(1);
    EXPECT_NE(windows.objectInfo().find("x: 20.00"), std::string::npos) << windows.objectInfo();
}

// Other lines are the operator's script lines: one that does not compile logs the compiler's
// message and opens nothing; a blank line does nothing.
TEST_F(ServerDebugWindowsTest, OtherLinesRunAsScriptLines)
{
    RunServerTerminalLine("objectinfo please");
    RunServerTerminalLine("   ");
    for (const ServerDebugWindowSpec& spec : kServerDebugWindows)
        EXPECT_FALSE(serverDebugWindows().isOpen(spec.command));
    EXPECT_NE(CapturedLog::joined(), "");
    EXPECT_FALSE(RunServerConsoleLine("objectinfo please"));
    EXPECT_TRUE(RunServerConsoleLine("int a; a = 2 + 3;"));
}

// The operator's line leaves the thread ids of the level's later threads as they would be: the
// counter they draw from is world state (a save keeps it, the state hash covers it).
TEST_F(ServerDebugWindowsTest, AnOperatorLineLeavesTheWorldsThreadIds)
{
    const uint32_t counter = CScriptThread::idCounter();
    EXPECT_TRUE(RunServerConsoleLine("print(\"probe\\n\");"));
    EXPECT_EQ(CScriptThread::idCounter(), counter);
}

TEST(TerminalLines, CompleteLinesOnlyAndLongLinesInPieces)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    CTerminalLines terminal(fds[0]);
    EXPECT_TRUE(terminal.poll().empty()) << "nothing waits: no blocking";

    ASSERT_EQ(write(fds[1], "routemap\naddm", 13), 13);
    EXPECT_EQ(terminal.poll(), std::vector<std::string>{"routemap"});
    ASSERT_EQ(write(fds[1], "ap\n", 3), 3);
    EXPECT_EQ(terminal.poll(), std::vector<std::string>{"addmap"});

    const std::string longLine(5000, 'x');
    ASSERT_EQ(write(fds[1], (longLine + "\n").data(), longLine.size() + 1), ssize_t(longLine.size() + 1));
    const std::vector<std::string> pieces = terminal.poll();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), kTerminalLineBufferSize - 1);
    EXPECT_EQ(pieces[0].size() + pieces[1].size(), longLine.size());
    close(fds[1]);
    EXPECT_TRUE(terminal.poll().empty()) << "the end of the input";
    close(fds[0]);
}

}  // namespace
}  // namespace zq
