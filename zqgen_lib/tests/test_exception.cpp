/*
 * Tests error raising that depends on a counter of open try brackets. Raising first tells the
 * installed handler, along with whether a throw will follow, and then throws only if the counter
 * is above zero. tryOpen and tryClose move the counter, and brackets may nest. Handler and counter
 * are static state, so the fixture resets both after each test.
 */
#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

// willThrow keeps what the handler was told, so a test can compare the announcement with what
// raise then did.
struct Reported {
    std::string message;
    bool willThrow;
};

std::vector<Reported> g_reported;

void recordingHandler(const _string& message, bool willThrow)
{
    g_reported.push_back({message.text(), willThrow});
}

class ExceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reported.clear();
        _exception::setHandler(recordingHandler);
    }
    void TearDown() override
    {
        _exception::setHandler(nullptr);
        // A test that stops halfway may leave brackets open, and raises in later tests would then
        // throw; closing stops at zero because one call too many is itself reported.
        while (_exception::isTryOpen())
            _exception::tryClose();
    }
};

}  // namespace

// Uses no fixture, since the recording handler must not be installed here.
TEST(Exception, RaiseWithoutBracketOrCallbackReturns)
{
    _exception::setHandler(nullptr);
    ASSERT_FALSE(_exception::isTryOpen());
    EXPECT_NO_THROW(_exception::raise("nobody hears this..."));
}

TEST(Exception, ConstructionAndCopy)
{
    const _exception empty;
    EXPECT_EQ(empty.length(), 0);
    const _exception first("csb is readonly...");
    const _exception copy(first);
    EXPECT_STREQ(copy.text(), "csb is readonly...");
    EXPECT_STREQ(first.text(), "csb is readonly...");
}

TEST_F(ExceptionTest, WithoutBracketOnlyTheCallbackHearsIt)
{
    EXPECT_NO_THROW(_exception::raise("CChunkFile::gotoSubChunk; no file..."));
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].message, "CChunkFile::gotoSubChunk; no file...");
    EXPECT_FALSE(g_reported[0].willThrow);
}

TEST_F(ExceptionTest, InsideBracketTheCallbackRunsThenItThrows)
{
    _exception::tryOpen();
    EXPECT_TRUE(_exception::isTryOpen());
    std::string caught;
    try {
        // The member form raises an object that already holds its message; other tests use the
        // static form with a text.
        _exception("csb is readonly...").raise();
        ADD_FAILURE() << "raise must throw inside a bracket";
    } catch (const zq::_exception& e) {
        caught = e.text();
        EXPECT_EQ(g_reported.size(), 1u) << "the callback runs before the throw";
    }
    _exception::tryClose();
    EXPECT_EQ(caught, "csb is readonly...");
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_TRUE(g_reported[0].willThrow);
    EXPECT_FALSE(_exception::isTryOpen());
}

TEST_F(ExceptionTest, NestedBracketsThrowUntilTheLastCloses)
{
    _exception::tryOpen();
    _exception::tryOpen();
    // The counter goes from 2 to 1, so one bracket is still open and the next raise must throw.
    _exception::tryClose();
    EXPECT_THROW(_exception::raise("inner..."), zq::_exception);
    _exception::tryClose();
    EXPECT_NO_THROW(_exception::raise("outer..."));
    EXPECT_EQ(_exception::tryCount(), 0);
}

TEST_F(ExceptionTest, ClosingTooOftenIsReportedNotThrown)
{
    _exception::tryOpen();
    _exception::tryClose();
    // The extra close is reported without a throw because no bracket is open at that point.
    EXPECT_NO_THROW(_exception::tryClose());
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].message, "zq::_exception::tryClose() called too many times...");
    EXPECT_FALSE(g_reported[0].willThrow);
    EXPECT_EQ(_exception::tryCount(), 0);

    // The counter stayed at 0: the next raise does not throw, and one open bracket works again.
    EXPECT_NO_THROW(_exception::raise("after..."));
    // Had the extra close taken the counter to -1, this open would only bring it back to 0 and the
    // raise would not throw.
    _exception::tryOpen();
    EXPECT_THROW(_exception::raise("bracketed..."), zq::_exception);
    _exception::tryClose();
    EXPECT_EQ(_exception::tryCount(), 0);
}
