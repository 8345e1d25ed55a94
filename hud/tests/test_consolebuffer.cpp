#include "hud/consolebuffer.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

TEST(ConsoleBuffer, KeepsTheLatestLinesOnceCreated)
{
    ConsoleBufferAppend("before\n");
    ConsoleBufferCreate();
    EXPECT_EQ(ConsoleBufferGetText(), "");
    for (int i = 0; i < kConsoleBufferLines + 2; ++i)
        ConsoleBufferAppend((std::to_string(i) + "\n").c_str());
    const std::string text = ConsoleBufferGetText();
    EXPECT_EQ(text.substr(0, 2), "2\n");
    EXPECT_EQ(text.substr(text.size() - 4), "201\n");
}
