// The end of a dragged rectangle: a rectangle screenshot of a paused game on the OpenGL device
// (file name, size, quality, clipboard) and the selection paths of a running game by network role.

#include "app/frame/gametick.h"
#include "app/input/keysets.h"
#include "app/input/mouse.h"
#include "app/input/rectscreenshot.h"
#include "app/input/selectionrect.h"
#include "app/view/viewposition.h"
#include "apptestfolder.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "gfx/tests/golden.h"
#include "gfx/tests/jpegreader.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/fakekeystate.h"
#include "platform/threads/clock.h"
#include "platform/window/clipboard.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

using test::CapturedLog;
namespace fs = std::filesystem;

// The engine, the viewport and the row stride into the captured pixels share this size, and the
// clipped cases of ImageSizeIsThePartInsideTheScreen are worked out from it, so a change here
// changes their expected sizes.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// A fixed clock makes the file name predictable: 7 March, 14:05:09 becomes 0703_140509. The year
// does not appear in the name.
platform::LocalTime fixedTime()
{
    platform::LocalTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 7;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    return t;
}
// Written with a forward slash to be joined to the test folder's path; ScreenshotName() itself
// returns the same name with a backslash.
constexpr const char* kShotName = "screenshots/BrimelScreenshot_0703_140509.jpg";

using test::readJPEG;

// A frame of broad coloured areas (JPEG keeps them close at quality 50).
void drawKnownFrame(CGfxEngine& e)
{
    e.resetBlendFx();
    e.beginPipe();
    e.sceneBegin();
    e.setViewport(0, 0, kWidth, kHeight, 0);
    e.setBlendFx(110);
    e.setColor(0xFF203040);
    e.drawRect(0, 0, kWidth - 1, kHeight - 1);
    // Corners are inclusive: this area ends at x = 59 and the next starts at 60. The three areas
    // together fill 10,10 to 109,59, exactly the rectangle that the first test drags.
    e.setColor(0xFFE04020);
    e.drawRect(10, 10, 59, 59);
    e.setColor(0xFF20C060);
    e.drawRect(60, 10, 109, 34);
    e.setColor(0xFFF0F0F0);
    e.drawRect(60, 35, 109, 59);
    e.sceneEnd();
    e.endPipe();
    e.executePipe();
    e.clearPipe();
}

// Leaves a drag in progress. The mouse must stand at the start point before RecordSelectionStart,
// which takes the position from the globals; the end point is only stored there, for the
// EndSelectionRect call that the test makes itself.
void dragFromTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    g_mouseX = int16_t(x0);
    g_mouseY = int16_t(y0);
    RecordSelectionStart();
    BeginSelectionRect();
    g_mouseX = int16_t(x1);
    g_mouseY = int16_t(y1);
}

class RectScreenshot : public test::GLEngineTest {
protected:
    RectScreenshot() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check
        // drawKnownFrame would go on to dereference an engine that may not exist.
        if (HasFatalFailure())
            return;
        platform::setLocalTimeSource(fixedTime);
        platform::setClipboard(&m_clipboard);
        g_gamePaused = 1;
        // The view moved: the start point is kept in map coordinates.
        g_viewX = 300;
        g_viewY = 200;
        drawKnownFrame(*engine);
    }
    // These globals outlive the fixture, and the clipboard pointer refers to one of its members,
    // so it has to be cleared before the fixture is destroyed.
    void TearDown() override
    {
        g_gamePaused = 0;
        g_viewX = 0;
        g_viewY = 0;
        g_selectionDrag = SelectionDrag{};
        platform::setClipboard(nullptr);
        platform::setLocalTimeSource(nullptr);
        GLEngineTest::TearDown();
    }

    test::GameFolder m_folder;
    platform::FakeClipboard m_clipboard;
};

TEST_F(RectScreenshot, PausedDragWritesTheRectangleAndPutsItsPathOnTheClipboard)
{
    // Taken before the drag ends, so the file is compared with the frame as it was drawn.
    const std::vector<uint8_t> screen = capture();
    dragFromTo(10, 10, 109, 59);
    EndSelectionRect(*engine);
    EXPECT_FALSE(g_selectionDrag.active);

    const fs::path shot = m_folder.root() / kShotName;
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint8_t> rgb = readJPEG(shot.string(), width, height);
    // Both ends of the drag count: 109 - 10 + 1 = 100 wide and 59 - 10 + 1 = 50 high.
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 50);
    // Quality 50 keeps broad areas close to the captured region (edges ring a little).
    int64_t sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t got = rgb[(size_t(y) * width + x) * 3 + c];
                // Image pixel 0,0 is screen pixel 10,10, and the screen's rows are kWidth pixels
                // long, not width.
                const int32_t want = screen[(size_t(y + 10) * kWidth + x + 10) * 3 + c];
                sum += std::abs(got - want);
            }
        }
    }
    EXPECT_LT(double(sum) / double(width * height * 3), 4.0) << "the image is the captured region";
    // Image pixel 12,12 is screen pixel 22,22, well inside the 0xFFE04020 area and away from its
    // edges. Red near 0xE0 also shows that the channels are not swapped, as blue is 0x20 there.
    const size_t centre = (size_t(12) * width + 12) * 3;
    EXPECT_NEAR(rgb[centre], 0xE0, 12);
    EXPECT_NEAR(rgb[centre + 1], 0x40, 12);

    const std::string onClipboard = m_clipboard.getText().value_or("");
    EXPECT_TRUE(fs::path(onClipboard).is_absolute()) << onClipboard;
    // Compares the files the two paths lead to, so a different spelling of the same path still
    // passes.
    EXPECT_TRUE(fs::equivalent(onClipboard, shot)) << onClipboard;
}

TEST_F(RectScreenshot, AnUnwritableFolderLeavesTheClipboardUntouched)
{
    // The temporary stream closes at the end of this statement, so the file already blocks the
    // folder's name when the drag ends.
    std::ofstream(m_folder.root() / "screenshots") << "a file where the folder belongs";
    dragFromTo(10, 10, 109, 59);
    EndSelectionRect(*engine);
    EXPECT_FALSE(m_clipboard.getText().has_value());
}

TEST_F(RectScreenshot, ImageSizeIsThePartInsideTheScreen)
{
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1;
        int32_t width, height;
    };
    // The sizes follow from clipping to 0..159 by 0..119 with inclusive ends: 140..200 keeps
    // 140..159, which is 20 pixels, and -20..4 keeps 0..4, which is 5. A drag without width still
    // covers one column.
    const Case cases[] = {
        {"zero-width drag", 30, 10, 30, 59, 1, 50},
        {"zero-height drag", 10, 30, 59, 30, 50, 1},
        {"beyond the right and bottom edges", 140, 100, 200, 180, 20, 20},
        {"before the left and top edges", -20, -5, 4, 9, 5, 10},
        {"wholly outside", 200, 10, 260, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixed clock gives every case the same file name, so a leftover image would be read
        // as the result of the wholly outside case.
        fs::remove(m_folder.root() / kShotName);
        m_clipboard.clear();
        dragFromTo(c.x0, c.y0, c.x1, c.y1);
        EndSelectionRect(*engine);
        int32_t width = 0;
        int32_t height = 0;
        readJPEG((m_folder.root() / kShotName).string(), width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(m_clipboard.getText().has_value(), c.width > 0);
    }
}

TEST(ScreenshotName, DayBeforeMonthThenHourMinuteSecond)
{
    platform::setLocalTimeSource(fixedTime);
    EXPECT_EQ(ScreenshotName(), "screenshots\\BrimelScreenshot_0703_140509.jpg");
    platform::setLocalTimeSource(nullptr);
}

// The running game: which selection operations a drag reaches, by network role and binding 661.
class RunningSelection : public ::testing::Test {
protected:
    // The view is reset here because tests scroll it and TearDown leaves it as it is. The default
    // bindings make Shift the add key used below.
    void SetUp() override
    {
        SetDefaultKeyBindings();
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
        g_gamePaused = 0;
        g_viewX = 0;
        g_viewY = 0;
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        netmsgLayer().session() = NetSessionState{};
        g_selectionDrag = SelectionDrag{};
    }

    // The rectangle selections a drag ran, as their log lines.
    static std::vector<std::string> rectangles()
    {
        std::vector<std::string> lines;
        const std::string log = CapturedLog::joined();
        // If the last line has no newline, find returns npos and substr cuts the huge length down
        // to the rest of the log.
        for (size_t at = log.find("[sel] rectangle"); at != std::string::npos; at = log.find("[sel] rectangle", at + 1))
            lines.push_back(log.substr(at, log.find('\n', at) - at));
        return lines;
    }

    platform::ScopedFakeKeyState m_keys;
};

TEST_F(RunningSelection, RoleAndBindingChooseTheOperations)
{
    struct Case {
        const char* what;
        bool client, host, addHeld;
        size_t rectangles;
    };
    // Without the add binding the drag runs the rectangle selection once (a machine that is client
    // and host selects on its client path); with it each own object is taken one by one.
    const Case cases[] = {
        {"single player", false, false, false, 1},  {"single player adding", false, false, true, 0},
        {"host", false, true, false, 1},            {"client", true, false, false, 1},
        {"client adding", true, false, true, 0},    {"client and host", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        netmsgLayer().session().client = c.client;
        netmsgLayer().session().host = c.host;
        // Set in both directions, so a key held in one case does not stay down in the next.
        m_keys.fake.setKeyDown(platform::VK_SHIFT, c.addHeld);
        CapturedLog::clear();
        dragFromTo(5, 5, 40, 30);
        EndSelectionRect();
        EXPECT_EQ(rectangles().size(), c.rectangles);
    }
}

TEST_F(RunningSelection, TheRectangleSelectionTakesMapUnitsFromTheDragStart)
{
    g_viewX = 1000;
    g_viewY = 500;
    dragFromTo(40, 30, 2, 5);
    // The start was turned into map units at the press, 40 + 1000 = 1040, and must not move with
    // the view; the release uses the new view, 2 + 1010 = 1012.
    g_viewX = 1010;  // scrolled during the drag
    EndSelectionRect();
    // The start first, as pressed (the choice sorts by the distance to it), then the mouse's map
    // point at the release.
    EXPECT_EQ(rectangles(), std::vector<std::string>{"[sel] rectangle 1040 530 1012 505: 0"}) << CapturedLog::joined();
}

TEST_F(RunningSelection, OnlyAStartedRectangleEnds)
{
    g_mouseX = 20;
    g_mouseY = 20;
    RecordSelectionStart();  // a click without movement starts no rectangle
    EndSelectionRect();
    EXPECT_TRUE(rectangles().empty());
    dragFromTo(0, 0, 10, 10);
    EndSelectionRect();
    // The first call has already ended the drag, so this one must add no second rectangle.
    EndSelectionRect();
    EXPECT_EQ(rectangles().size(), 1u);
}

TEST_F(RunningSelection, NoObjectUnderTheCursorSelectsNothing)
{
    g_viewX = 100;
    g_mouseX = 20;
    SelectObjectUnderCursor(nullptr);
    EXPECT_EQ(getFirstSelectedObject(), nullptr);
    EXPECT_EQ(ITIF_SelectObject(nullptr, 120, 2), 0);
}

}  // namespace
}  // namespace zq
