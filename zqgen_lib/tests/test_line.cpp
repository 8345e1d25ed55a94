#include "zqgen_lib/geometry/line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zq;

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

Cells walk(const CLine& line, bool fourConnected)
{
    Cells cells;
    line.traverse([&](int32_t x, int32_t y) {
        cells.emplace_back(x, y);
        return true;
    }, fourConnected);
    return cells;
}

TEST(Line, LengthAndDirections)
{
    CLine line(1, 1, 4, 5);
    EXPECT_FLOAT_EQ(line.getLength(), 5.0f);
    EXPECT_FLOAT_EQ(line.getDirX(), 0.6f);
    EXPECT_FLOAT_EQ(line.getDirY(), 0.8f);
    CLine iso(0, 0, 6, 4);  // doubled y difference: (6, 8) / 10
    EXPECT_FLOAT_EQ(iso.getIsoDirX(), 0.6f);
    EXPECT_FLOAT_EQ(iso.getIsoDirY(), 0.8f);

    CLine3D line3(0, 0, 0, 2, 3, 6);
    CLine& base = line3;
    EXPECT_FLOAT_EQ(base.getLength(), 7.0f);  // the 3-D length through the base
    EXPECT_FLOAT_EQ(base.getDirX(), 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(line3.getDirZ(), 6.0f / 7.0f);
}

TEST(Line, Intersect)
{
    CLine a(0, 0, 10, 10);
    CLine b(0, 10, 10, 0);
    ASSERT_TRUE(a.intersect(b));
    EXPECT_NEAR(a.ix, 5.0f, 1e-4);
    EXPECT_NEAR(a.iy, 5.0f, 1e-4);

    CLine c(0, 1, 10, 11);  // parallel
    EXPECT_FALSE(a.intersect(c));
    CLine d(20, 0, 30, -10);  // the lines cross outside both segments
    EXPECT_FALSE(a.intersect(d));

    CLine vertical(5, -5, 5, 20);
    ASSERT_TRUE(vertical.intersect(a));
    EXPECT_FLOAT_EQ(vertical.x1, 5.001f);  // the vertical line is nudged
    EXPECT_NEAR(vertical.ix, 5.0f, 0.01);
}

TEST(Line, ExtendAndShift)
{
    CLine line(0, 0, 10, 0);
    line.extendAndShift(2, 1);
    EXPECT_FLOAT_EQ(line.x1, -1.0f);
    EXPECT_FLOAT_EQ(line.x2, 11.0f);
    EXPECT_FLOAT_EQ(line.y1, -2.0f);  // the normal of +x is (0, -1)
    EXPECT_FLOAT_EQ(line.y2, -2.0f);
}

TEST(Line, TraverseBresenham)
{
    EXPECT_EQ(walk(CLine(0, 0, 4, 1), false), (Cells{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(walk(CLine(0, 0, 4, 1), true), (Cells{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(walk(CLine(2.7f, 3.2f, 2.1f, 0.9f), false), (Cells{{2, 3}, {2, 2}, {2, 1}, {2, 0}}));
    EXPECT_EQ(walk(CLine(3, 3, 0, 0), false), (Cells{{3, 3}, {2, 2}, {1, 1}, {0, 0}}));
    EXPECT_EQ(walk(CLine(1, 1, 1, 1), false), (Cells{{1, 1}}));

    // Four-connected walks never step diagonally.
    const Cells cells = walk(CLine(0, 0, -7, 3), true);
    for (size_t i = 1; i < cells.size(); ++i)
        EXPECT_EQ(std::abs(cells[i].first - cells[i - 1].first) + std::abs(cells[i].second - cells[i - 1].second), 1);
    EXPECT_EQ(cells.back(), std::make_pair(-7, 3));

    // The walk does not stop early; the last answer is the result.
    int calls = 0;
    const bool last = CLine(0, 0, 3, 0).traverse([&](int32_t x, int32_t) {
        ++calls;
        return x == 3;
    }, false);
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(last);
}

TEST(Line, SamplePointsCarriesTheSpacing)
{
    CLine line(0, 0, 10, 0);
    float out[16];
    float carry = 0.0f;
    ASSERT_EQ(line.samplePoints(4, carry, out, 16), 3);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 4.0f);
    EXPECT_FLOAT_EQ(out[4], 8.0f);
    EXPECT_FLOAT_EQ(carry, 2.0f);

    // The next segment continues the spacing.
    CLine next(10, 0, 10, 5);
    ASSERT_EQ(next.samplePoints(4, carry, out, 16), 1);
    EXPECT_FLOAT_EQ(out[1], 2.0f);
    EXPECT_FLOAT_EQ(carry, 1.0f);

    // A segment shorter than the carry takes no point.
    CLine shortLine(0, 0, 1, 0);
    carry = 3.0f;
    EXPECT_EQ(shortLine.samplePoints(4, carry, out, 16), 0);
    EXPECT_FLOAT_EQ(carry, 2.0f);

    // The capacity (in floats) limits the points.
    carry = 0.0f;
    EXPECT_EQ(line.samplePoints(1, carry, out, 5), 2);

    // A segment without length gives its start, not NaN.
    CLine point(3, 4, 3, 4);
    carry = 0.0f;
    ASSERT_EQ(point.samplePoints(4, carry, out, 16), 1);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 4.0f);
}

TEST(Line, SamplePoints3D)
{
    CLine3D line(0, 0, 0, 0, 0, 9);
    float out[12];
    float carry = 0.0f;
    ASSERT_EQ(line.samplePoints(3, carry, out, 12), 4);
    EXPECT_FLOAT_EQ(out[11], 9.0f);
    EXPECT_FLOAT_EQ(carry, 3.0f);

    // Half-y: the length counts half the y difference, the points run the full segment.
    CLine3D slope(0, 0, 0, 0, 8, 0);
    carry = 0.0f;
    ASSERT_EQ(slope.samplePointsHalfY(2, carry, out, 12), 3);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[4], 4.0f);
    EXPECT_FLOAT_EQ(out[7], 8.0f);
    EXPECT_FLOAT_EQ(carry, 2.0f);
}

}  // namespace
