#include "platform/msgbox/headlessmsgbox.h"
#include "platform/testsupport/queuedmsgbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace zq::platform;

namespace {

std::string readAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char chunk[256];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    return text;
}

}  // namespace

TEST(MessageBox, HeadlessWritesTheTextAndGivesItsAnswer)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    HeadlessMessageBox box(out);

    struct Case {
        int32_t configured;
        uint32_t type;
        int32_t expected;
    };
    const Case cases[] = {
        {0, kMbOk, kIdOk},
        {0, kMbYesNo | kMbIconError, kIdYes},
        {0, kMbOkCancel, kIdOk},
        {kIdNo, kMbYesNo, kIdNo},
        {kIdNo, kMbOk, kIdOk},          // no such button: the first one
        {kIdCancel, kMbOkCancel, kIdCancel},
        {kIdCancel, kMbYesNo, kIdYes},
    };
    for (const Case& c : cases) {
        box.setDefaultAnswer(c.configured);
        EXPECT_EQ(box.show({0, "text", "caption", c.type, "", ""}), c.expected) << c.configured << " " << c.type;
    }

    box.setDefaultAnswer(0);
    box.show({0, "line one\nline two", "Error", kMbYesNo, "", ""});
    const std::string written = readAll(out);
    EXPECT_NE(written.find("[Error]\nline one\nline two\n"), std::string::npos) << written;
    std::fclose(out);
}

TEST(MessageBox, QueuedAnswersInOrderThenTheFirstButton)
{
    ScopedQueuedMessageBox scoped;
    scoped.box.queueAnswer(kIdNo);
    scoped.box.queueAnswer(kIdCancel);

    EXPECT_EQ(messageBoxService().show({9, "a", "A", kMbYesNo, "", ""}), kIdNo);
    EXPECT_EQ(messageBoxService().show({0, "b", "B", kMbOkCancel, "", ""}), kIdCancel);
    EXPECT_EQ(messageBoxService().show({0, "c", "C", kMbYesNo, "", ""}), kIdYes);

    const auto shown = scoped.box.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].ownerWindow, 9u);
    EXPECT_EQ(shown[0].text, "a");
    EXPECT_EQ(shown[1].caption, "B");
    EXPECT_EQ(shown[2].type, kMbYesNo);
}

TEST(MessageBox, DefaultServiceIsHeadless)
{
    EXPECT_EQ(&messageBoxService(), &headlessMessageBox());
    EXPECT_EQ(headlessMessageBox().defaultAnswer(), 0);
}
