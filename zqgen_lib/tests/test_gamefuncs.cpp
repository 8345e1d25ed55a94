/*
 * Checks small helpers that mostly work on their arguments alone: text copies, vector and
 * rectangle arithmetic, stepwise approach to a value, party relations and name lookup. The text
 * copies are the exception, as they keep a global byte count that copying raises and freeing
 * lowers.
 */
#include "zqgen_lib/gamefuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zq;

namespace {

TEST(GameFuncs, StrDupMemCountsTheFullLength)
{
    // The counter is global and may not start at zero, so the test compares differences.
    const int32_t before = g_strDupMemBytes;
    char* copy = strDupMem("hello");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hello");
    // Five letters and the terminator.
    EXPECT_EQ(g_strDupMemBytes - before, 6);

    // Texts beyond a 16-bit count are copied whole.
    const std::string longText(40000, 'x');
    // 40000 lies above 32767, the largest signed 16-bit value.
    char* big = strDupMem(longText.c_str());
    EXPECT_EQ(std::strlen(big), 40000u);
    EXPECT_EQ(g_strDupMemBytes - before, 6 + 40001);

    strFreeMem(big);
    strFreeMem(copy);
    EXPECT_EQ(g_strDupMemBytes, before);
    EXPECT_EQ(strDupMem(nullptr), nullptr);
}

TEST(GameFuncs, VectorsRectanglesAndApproach)
{
    EXPECT_FLOAT_EQ(vectorLength(-6, 8), 10.0f);
    EXPECT_TRUE(isPointInRectF(2, 2, 5, 5, 0, 0));
    EXPECT_TRUE(isPointInRectF(5, 0, 5, 5, 0, 0));
    EXPECT_FALSE(isPointInRectF(5.1f, 0, 5, 5, 0, 0));

    float v = 0.0f;
    approachValue(v, 1.0f, 0.3f);
    EXPECT_FLOAT_EQ(v, 0.3f);
    approachValue(v, 0.5f, 0.3f);
    // 0.3 + 0.3 would give 0.6, so the step is cut off at the target 0.5. Going down from there,
    // 0.5 - 0.3 gives 0.2.
    EXPECT_FLOAT_EQ(v, 0.5f);  // would pass the target
    approachValue(v, -1.0f, 0.3f);
    EXPECT_FLOAT_EQ(v, 0.2f);
    approachValue(v, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(v, 0.2f);
}

TEST(GameFuncs, PartyHostility)
{
    PartyRelationMatrix m{};
    for (auto& row : m)
        for (auto& cell : row)
            cell = 1;
    // The value 32 is stored in both directions, so the order of the parties alone decides: 2 is
    // hostile towards 5, but 5 is not towards 2.
    m[2][5] = 32;
    m[5][2] = 32;
    m[3][4] = 33;
    m[4][3] = 0;
    m[0][1] = 0;
    m[1][0] = 0;

    EXPECT_TRUE(isPartyHostile(m, 2, 5));
    EXPECT_FALSE(isPartyHostile(m, 5, 2));
    EXPECT_FALSE(isPartyHostile(m, 3, 4));  // 33 needs A > B
    EXPECT_TRUE(isPartyHostile(m, 4, 3));
    EXPECT_FALSE(isPartyHostile(m, 0, 1));  // party 0 never
    EXPECT_FALSE(isPartyHostile(m, 1, 0));
    EXPECT_FALSE(isPartyHostile(m, -1, 3));
    EXPECT_FALSE(isPartyHostile(m, 2, 9));  // outside the matrix
    EXPECT_FALSE(isPartyHostile(m, 6, 7));

    // True through the opposite direction: 5 towards 2 is not hostile, 2 towards 5 is.
    EXPECT_TRUE(isPartyHostileEitherWay(m, 5, 2));
    EXPECT_TRUE(isPartyHostileEitherWay(m, 3, 4));
    EXPECT_FALSE(isPartyHostileEitherWay(m, 1, 0));
    EXPECT_FALSE(isPartyHostileEitherWay(m, 6, 7));
}

TEST(GameFuncs, FindValueByNameIsCaseSensitive)
{
    EXPECT_EQ(findValueByName("FILENR", g_gfxListFieldNames), 0);
    EXPECT_EQ(findValueByName("ANIMNR", g_gfxListFieldNames), 1);
    EXPECT_EQ(findValueByName("DELTAANIMNR", g_gfxListFieldNames), 2);
    EXPECT_EQ(findValueByName("animnr", g_gfxListFieldNames), -1);
    EXPECT_EQ(findValueByName("", g_gfxListFieldNames), -1);

    const _VALUENAME dup[] = {{7, "A"}, {8, "A"}, {-1, nullptr}};
    // With duplicate names the first entry wins.
    EXPECT_EQ(findValueByName("A", dup), 7);
}

}  // namespace
