/*
 * Checks the message, error and info boxes of CMessage through a queued box that hands out
 * prepared answers and records what it was asked to show. A test queues an answer, opens a box,
 * then compares the result and the recorded text, caption and type. Hooks, info mode and owner
 * window are set through static calls, so the fixture puts them back after each test.
 */
#include "zqgen_lib/diagnostics/message.h"

#include "platform/testsupport/queuedmsgbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;
using namespace zq::platform;

namespace {

std::string g_events;
void pauseHook()
{
    g_events += "pause;";
}
void resumeHook()
{
    g_events += "resume;";
}

class MessageTest : public ::testing::Test {
protected:
    // A mode or hook left in place would change the boxes of the next test.
    void TearDown() override
    {
        CMessage::setHooks(nullptr, nullptr);
        CMessage::setInfoMode(0);
        CMessage::setOwnerWindow(0);
    }
    ScopedQueuedMessageBox boxes;
};

}  // namespace

TEST_F(MessageTest, MessageBoxRunsTheHooksAroundTheBox)
{
    g_events.clear();
    CMessage::setHooks(pauseHook, resumeHook);
    CMessage::setOwnerWindow(42);
    boxes.box.queueAnswer(kIdNo);
    EXPECT_EQ(messageBox("text", "warning only...", kMbYesNo | kMbIconError), kIdNo);
    EXPECT_EQ(g_events, "pause;resume;");

    const auto shown = boxes.box.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].ownerWindow, 42u);
    EXPECT_EQ(shown[0].text, "text");
    EXPECT_EQ(shown[0].caption, "warning only...");
    EXPECT_EQ(shown[0].type, kMbYesNo | kMbIconError);
}

TEST_F(MessageTest, ErrorBoxAppendsTheQuestion)
{
    boxes.box.queueAnswer(kIdNo);  // no debugger attached: returns as for Yes
    errorBox("bad %s (%d)", "thing", 7);
    const auto shown = boxes.box.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "bad thing (7)\n\nPress yes to continue.\nPress no to break.");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].type, kMbYesNo | kMbIconError);
}

TEST_F(MessageTest, ErrorBoxCutsItsTextAt16383)
{
    const std::string longText(17000, 'z');
    CMessage::errorBox("%s", longText.c_str());
    const auto shown = boxes.box.shown();
    ASSERT_EQ(shown.size(), 1u);
    // The limit covers the formatted text alone: 17000 characters are cut to 16383 and the
    // question is added after the cut, so it still appears in full.
    EXPECT_EQ(shown[0].text, std::string(16383, 'z') + kErrorBoxQuestion);
}

TEST_F(MessageTest, InfoBoxByMode)
{
    struct Case {
        int32_t mode;
        int32_t answer;
        uint32_t buttons;
        bool result;
    };
    // Mode 3 behaves like mode 0, a plain OK box that gives true. Modes 1 and 2 give false for No
    // and Cancel.
    const Case cases[] = {
        {0, kIdOk, kMbOk, true},
        {3, kIdOk, kMbOk, true},
        {1, kIdYes, kMbYesNo, true},
        {1, kIdNo, kMbYesNo, false},
        {2, kIdOk, kMbOkCancel, true},
        {2, kIdCancel, kMbOkCancel, false},
    };
    for (const Case& c : cases) {
        CMessage::setInfoMode(c.mode);
        boxes.box.queueAnswer(c.answer);
        EXPECT_EQ(infoBox("mode %d", c.mode), c.result) << c.mode << " " << c.answer;
        // The record grows with each case, so the last entry is the box just opened.
        const auto shown = boxes.box.shown();
        EXPECT_EQ(shown.back().caption, "Info");
        EXPECT_EQ(shown.back().type & kMbButtonsMask, c.buttons);
        EXPECT_EQ(shown.back().text, "mode " + std::to_string(c.mode));
    }
}

TEST_F(MessageTest, InfoBoxCutsItsTextAt1023)
{
    const std::string longText(1500, 'i');
    CMessage::infoBox("%s", longText.c_str());
    EXPECT_EQ(boxes.box.shown().back().text, std::string(1023, 'i'));
}
