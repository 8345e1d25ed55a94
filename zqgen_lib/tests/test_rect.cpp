/*
 * Checks an integer rectangle whose edges are inclusive, so one from 2 to 8 is 7 wide. A single
 * field holding kUnset makes the whole rectangle unset, and the tests follow that state through
 * sizes, inflate, normalize and unite. The rest covers intersection, bounding, containment and
 * clamping, partly with corners given in reverse order.
 */
#include "zqgen_lib/geometry/rect.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

TEST(Rect, NewAndResetRectanglesAreUnset)
{
    _rect r;
    EXPECT_FALSE(r.isSet());
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    r.set(1, 2, 3, 4);
    EXPECT_TRUE(r.isSet());
    r.reset();
    EXPECT_FALSE(r.isSet());
    EXPECT_EQ(r.x0, 0x7fffffff);
    // One unset field makes the whole rectangle unset.
    EXPECT_FALSE(_rect(0, 0, 0x7fffffff, 5).isSet());
}

TEST(Rect, SizeCentreAndNormalize)
{
    _rect r(8, 9, 2, 3);
    r.normalize();
    EXPECT_EQ(r, _rect(2, 3, 8, 9));
    EXPECT_EQ(r.width(), 7);
    EXPECT_EQ(r.height(), 7);
    EXPECT_EQ(r.centerX(), 2 + 7 / 2);
    EXPECT_EQ(r.centerY(), 3 + 7 / 2);
    r.inflate(2);
    EXPECT_EQ(r, _rect(0, 1, 10, 11));
    // Each edge moves inward by 8: (0, 1, 10, 11) becomes (8, 9, 2, 3), which is then sorted.
    r.inflate(-8);  // shrinking past the centre flips, then normalizes
    EXPECT_EQ(r, _rect(2, 3, 8, 9));

    _rect unset;
    unset.inflate(3);
    EXPECT_FALSE(unset.isSet());
    unset.normalize();
    EXPECT_EQ(unset.x0, _rect::kUnset);
}

TEST(Rect, Unite)
{
    _rect r;
    r.unite(_rect(0, 0, 5, 5));
    EXPECT_EQ(r, _rect(0, 0, 5, 5));
    r.unite(_rect());
    EXPECT_EQ(r, _rect(0, 0, 5, 5));
    // The reversed x edges are sorted to 7..9 before the union; otherwise the right edge would end
    // at 7.
    r.unite(_rect(9, -2, 7, 3));
    EXPECT_EQ(r, _rect(0, -2, 9, 5));
}

TEST(Rect, IntersectLeavesTheRectangleWhenEmpty)
{
    _rect r(0, 0, 5, 5);
    EXPECT_FALSE(r.intersect(_rect(6, 0, 9, 5)));
    EXPECT_EQ(r, _rect(0, 0, 5, 5));
    EXPECT_TRUE(r.intersect(_rect(3, -1, 9, 4)));
    EXPECT_EQ(r, _rect(3, 0, 5, 4));
    EXPECT_TRUE(r.intersect(_rect(5, 4, 6, 6)));  // touching corners share one cell
    EXPECT_EQ(r, _rect(5, 4, 5, 4));
}

TEST(Rect, BoundContainsAndClamp)
{
    _rect r(0, 0, 4, 4);
    // Edges only move outward: x0 falls to -2 and y1 rises to 7, while 1 and 3 lie inside.
    r.bound(_rect(-2, 1, 3, 7));
    EXPECT_EQ(r, _rect(-2, 0, 4, 7));

    const _rect flipped(5, 5, 0, 0);
    EXPECT_TRUE(flipped.contains(0, 5));
    EXPECT_TRUE(flipped.contains(3, 2));
    EXPECT_FALSE(flipped.contains(6, 2));

    int32_t x = 10, y = -3;
    _rect(0, 0, 4, 4).clampPoint(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(_rect(1, 1, 2, 2).differs(_rect(1, 1, 2, 3)));
}

}  // namespace
