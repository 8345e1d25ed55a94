/*
 * Checks how randomFloat and randomInt map raw generator values onto a range. ScriptedRandom is
 * installed through setRandom, so the calls consume known values in order and the expected results
 * are exact.
 */
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/random/randomrange.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

// A generator that answers a fixed list of values.
class ScriptedRandom : public CRandom {
public:
    explicit ScriptedRandom(std::initializer_list<int32_t> values) : m_values(values) {}
    // The list must not be empty, since its size is the divisor; past the end the script starts
    // over.
    int32_t next() override { return m_values[m_pos++ % m_values.size()]; }

private:
    std::vector<int32_t> m_values;
    size_t m_pos = 0;
};

TEST(RandomRange, FloatTakesOneOf1001Steps)
{
    ScriptedRandom r({0, 1000, 1001, 500, 2002 + 250});
    setRandom(&r);
    EXPECT_FLOAT_EQ(randomFloat(2.0f, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(randomFloat(2.0f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(randomFloat(2.0f, 4.0f), 2.0f);  // 1001 wraps to 0
    EXPECT_FLOAT_EQ(randomFloat(0.0f, -10.0f), -5.0f);
    // 2252 % 1001 = 250, and 250 / 1000 is 0.25.
    EXPECT_FLOAT_EQ(randomFloat(0.0f, 1.0f), 0.25f);
    setRandom(nullptr);
}

TEST(RandomRange, IntCoversTheRangeAndSurvivesEmptyRanges)
{
    ScriptedRandom r({0, 6, 7, 32767});
    setRandom(&r);
    EXPECT_EQ(randomInt(3, 9), 3);
    EXPECT_EQ(randomInt(3, 9), 9);
    EXPECT_EQ(randomInt(3, 9), 3);
    EXPECT_EQ(randomInt(-5, -5), -5);
    EXPECT_EQ(randomInt(5, 4), 5);  // hi - lo + 1 = 0: no division by zero
    EXPECT_EQ(randomInt(5, 1), 5);
    // This seventh call reads script index 6 % 4 = 2, the value 7, so the empty ranges above
    // consume values too.
    EXPECT_EQ(randomInt(INT32_MIN, INT32_MAX), INT32_MIN + 7);
    setRandom(nullptr);
}

}  // namespace
