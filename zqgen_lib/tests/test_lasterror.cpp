/*
 * Checks an error text that is set, extended and cleared with printf-style formatting, and the
 * length limit on each formatted piece.
 */
#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqgen_lib/diagnostics/error.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

TEST(LastError, SetAddAndClear)
{
    CLastError error;
    EXPECT_FALSE(error.hasError());
    EXPECT_STREQ(error.getError(), "");

    error.addError("first %d", 1);  // a copy when there was none
    EXPECT_STREQ(error.getError(), "first 1");
    error.addError("; %s", "second");
    EXPECT_STREQ(error.getError(), "first 1; second");
    error.setError("only %s...", "this");
    EXPECT_STREQ(error.getError(), "only this...");

    // The copy has text of its own, so clearing the source leaves it unchanged.
    CLastError copy = error;
    error.clear();
    EXPECT_FALSE(error.hasError());
    EXPECT_STREQ(copy.getError(), "only this...");
}

TEST(LastError, EachFormattedPieceIsCutAt16383Characters)
{
    const std::string longText(20000, 'e');
    CLastError error;
    error.setError("%s", longText.c_str());
    EXPECT_EQ(std::string(error.getError()).size(), 16383u);
    error.addError("%s", longText.c_str());
    // The limit applies to each piece, not to the total: two cut pieces add up to 32766
    // characters.
    EXPECT_EQ(std::string(error.getError()).size(), 2u * 16383u);
}

TEST(Error, WordStartsAtZero)
{
    CError error;
    EXPECT_EQ(error.errorWord, 0);
}
