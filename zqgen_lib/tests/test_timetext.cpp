/*
 * Checks the time and date texts against a fixed clock, then, with the source set back to null,
 * against digit patterns, as the values are no longer known beforehand.
 */
#include "zqgen_lib/time/timetext.h"

#include "platform/threads/clock.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zq;

namespace {

platform::LocalTime fixedTime()
{
    // Single digits and 42 ms make the zero padding visible.
    return {2009, 3, 5, 7, 4, 9, 42};
}

}  // namespace

TEST(TimeText, FormatsOfTheLocalTime)
{
    platform::setLocalTimeSource(fixedTime);
    EXPECT_STREQ(getTimeText(), "07:04:09");
    EXPECT_STREQ(getTimeTextMs(), "07:04:09:0042");
    EXPECT_STREQ(getDateTextIso(), "2009-03-05");
    platform::setLocalTimeSource(nullptr);

    EXPECT_TRUE(std::regex_match(getTimeText(), std::regex(R"(\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(getTimeTextMs(), std::regex(R"(\d\d:\d\d:\d\d:\d{4})")));
    EXPECT_TRUE(std::regex_match(getDateTextIso(), std::regex(R"(\d{4}-\d\d-\d\d)")));
}
