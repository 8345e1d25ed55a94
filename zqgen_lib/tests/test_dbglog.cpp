/*
 * Checks debug output by capturing the calls made to the log hook. Without a filter, a formatted
 * text goes out in one call; with one, it is split after newlines and each line is kept if it
 * starts with a listed prefix. A kept piece without a newline leaves its line open, so the next
 * call continues it. That state, the filter and the hook outlive a call.
 */
#include "zqgen_lib/diagnostics/dbglog.h"

#include "capturelog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using zq::test::CapturedLog;
using Calls = std::vector<std::string>;

namespace {

// Clears the captured calls and the filter before each test and removes filter and hook
// afterwards, so neither a prefix nor an open line leaks into the next test.
class DbgLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
        dbgLogSetFilter(nullptr);
    }
    void TearDown() override
    {
        dbgLogSetFilter(nullptr);
        setLogOutputHook(nullptr);
    }
};

}  // namespace

TEST_F(DbgLogTest, UnfilteredPassesTheWholeTextInOneCall)
{
    dbgLog("a %d\nb %s\n", 1, "two");
    dbgLog("%s", "100%");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"a 1\nb two\n", "100%"}));
}

TEST_F(DbgLogTest, FilterPassesMatchingLines)
{
    dbgLogSetFilter("net,snd");
    // The text is split into three lines: the first keeps its newline, foo is dropped, and the
    // last is passed although it has no newline.
    dbgLog("net: a\nfoo\nsnd b");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"net: a\n", "snd b"}));
}

TEST_F(DbgLogTest, PiecesOfALineFollowTheirFirstPiece)
{
    dbgLogSetFilter("net,snd");
    dbgLog("net: part ");
    dbgLog("two\n");
    dbgLog("other\n");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"net: part ", "two\n"}));

    // A dropped piece leaves no line in progress: the next piece is judged by its own start.
    CapturedLog::clear();
    dbgLog("other ");
    dbgLog("rest of other\n");
    dbgLog("net: judged alone\n");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"net: judged alone\n"}));
}

TEST_F(DbgLogTest, PrefixesAreCaseSensitiveAndEmptyPiecesDropped)
{
    // The empty entries between commas must be ignored, since an empty prefix would match every
    // line and let [NET] through.
    dbgLogSetFilter(",,[net],");
    dbgLog("[NET] x\n[net] y\n[ne\n\n");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"[net] y\n"}));

    CapturedLog::clear();
    dbgLog("%s", "");
    EXPECT_TRUE(CapturedLog::calls().empty());
}

TEST_F(DbgLogTest, ClearingTheFilterRestoresOutputAndEndsTheContinuation)
{
    dbgLogSetFilter("net");
    dbgLog("net: open ");
    dbgLogSetFilter("net");  // setting a filter ends the line in progress
    dbgLog("rest\n");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"net: open "}));

    dbgLog("net: again ");
    // Removing the filter must also forget the open "net: again " line, otherwise "tail" would
    // pass as its continuation once the snd filter is set.
    dbgLogSetFilter(nullptr);
    dbgLog("anything\n");
    dbgLogSetFilter("snd");
    dbgLog("tail\n");
    EXPECT_EQ(CapturedLog::calls(), (Calls{"net: open ", "net: again ", "anything\n"}));
}

TEST_F(DbgLogTest, LongTextsAreCutAt65535Characters)
{
    const std::string longText(70000, 'x');
    dbgLog("%s", longText.c_str());
    ASSERT_EQ(CapturedLog::calls().size(), 1u);
    EXPECT_EQ(CapturedLog::calls()[0].size(), 65535u);
}
