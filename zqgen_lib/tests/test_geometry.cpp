/*
 * Feeds small hand-computed inputs to the free geometry functions, CFormula and _vector2D and
 * compares the answers. Most functions are pure; several write results through reference or array
 * arguments, so a test calls first and then reads its own locals. Float results go through
 * EXPECT_FLOAT_EQ where rounding can matter, and limits are probed on both sides to fix which end
 * of a range belongs to it.
 */
#include "zqgen_lib/geometry/formula.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/geometry/vector2d.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zq;

namespace {

TEST(Geometry, LengthsComponentsAndMaps)
{
    EXPECT_FLOAT_EQ(length2D(3, 4), 5.0f);
    EXPECT_FLOAT_EQ(length3D(2, 3, 6), 7.0f);
    float ux, uy, uz;
    normalize2D(3, 4, ux, uy);
    EXPECT_FLOAT_EQ(ux, 0.6f);
    EXPECT_FLOAT_EQ(uy, 0.8f);
    normalize3D(0, 0, -2, ux, uy, uz);
    EXPECT_FLOAT_EQ(uz, -1.0f);
    // The vector (-3, 4) has length 5, so the shares of 10 are 10 × 3 / 5 = 6 and 10 × 4 / 5 = 8;
    // the negative x does not turn the answer negative.
    EXPECT_FLOAT_EQ(componentAlongX(10, -3, 4), 6.0f);
    EXPECT_FLOAT_EQ(componentAlongY(10, -3, 4), 8.0f);
    // The input 1 lies a quarter of the way from 0 to 4, so the output is 10 + 0.25 × 10 = 12.5.
    EXPECT_FLOAT_EQ(lerpMap(10, 20, 0, 4, 1), 12.5f);
    EXPECT_TRUE(isWithin(1.5f, 1.0f, 0.5f));
    EXPECT_FALSE(isWithin(1.6f, 1.0f, 0.5f));
    EXPECT_TRUE(isBetween(2.0, 2.0, 3.0));
    EXPECT_FALSE(isBetween(3.5, 2.0, 3.0));
    EXPECT_TRUE(isLessOrEqual(2, 2));
    EXPECT_FALSE(isLessOrEqual(2.5f, 2.0f));
}

TEST(Geometry, ClampsAndSwaps)
{
    float f = 7.5f;
    clampFloatTo(f, 0.0f, 5.0f);
    EXPECT_EQ(f, 5.0f);
    int32_t i = -9;
    clampIntTo(i, -3, 3);
    EXPECT_EQ(i, -3);
    int16_t s = 40;
    clampShortTo(s, 0, 100);
    EXPECT_EQ(s, 40);

    int32_t a = 1, b = 2;
    swapValues(a, b);
    EXPECT_EQ(a, 2);
    uint8_t c = 1, d = 9;
    swapValues(c, d);
    EXPECT_EQ(c, 9);
}

TEST(Geometry, NextPowerOfTwoAndFormula)
{
    // Zero answers 1, and an input that already is a power of two answers itself: 64 stays 64
    // while 65 goes to 128.
    const uint32_t in[] = {0, 1, 2, 3, 64, 65, 1000};
    const uint32_t out[] = {1, 1, 2, 4, 64, 128, 1024};
    for (size_t k = 0; k < std::size(in); ++k)
        EXPECT_EQ(nextPowerOfTwo(in[k]), out[k]);
    EXPECT_EQ(CFormula::powerOfTwo(-2), 1);
    EXPECT_EQ(CFormula::powerOfTwo(0), 1);
    EXPECT_EQ(CFormula::powerOfTwo(10), 1024);
}

TEST(Geometry, SolveQuadratic)
{
    float r1 = 0, r2 = 0;
    // The arguments are p and q of x² + px + q = 0. Here x² − 3x + 2 has roots 2 and 1, larger
    // first; x² + 2x + 1 has the double root −1 and counts as one; x² + 1 has no real root.
    ASSERT_EQ(CFormula::solveQuadratic(-3, 2, r1, r2), 2);
    EXPECT_FLOAT_EQ(r1, 2.0f);
    EXPECT_FLOAT_EQ(r2, 1.0f);
    ASSERT_EQ(CFormula::solveQuadratic(2, 1, r1, r2), 1);
    EXPECT_FLOAT_EQ(r1, -1.0f);
    EXPECT_EQ(CFormula::solveQuadratic(0, 1, r1, r2), 0);
}

TEST(Geometry, AddToByteSaturating)
{
    struct Case {
        uint8_t start;
        int32_t delta;
        bool wrap;
        uint8_t result;
        bool left;
    };
    // The answer tells whether the plain sum left 0 to 255, in both modes. 250 + 10 = 260 is held
    // at 255 or wraps to 260 − 256 = 4; 5 − 10 = −5 gives 0 or 251.
    const Case cases[] = {
        {10, 5, false, 15, false}, {250, 10, false, 255, true}, {5, -10, false, 0, true},
        {250, 10, true, 4, true},  {5, -10, true, 251, true},   {0, 255, false, 255, false},
    };
    for (const Case& c : cases) {
        uint8_t v = c.start;
        EXPECT_EQ(addToByteSaturating(v, c.delta, c.wrap), c.left);
        EXPECT_EQ(v, c.result);
    }
}

TEST(Geometry, PointInTriangleIsStrict)
{
    const _vector2D p0(0, 0), p1(10, 0), p2(0, 10);
    EXPECT_TRUE(isPointInTriangle(p0, p1, p2, 2, 2));
    EXPECT_TRUE(isPointInTriangle(p0, p2, p1, 2, 2));  // either winding
    EXPECT_FALSE(isPointInTriangle(p0, p1, p2, 5, 0));  // on an edge
    EXPECT_FALSE(isPointInTriangle(p0, p1, p2, 8, 8));
}

TEST(Geometry, PointInDiamond)
{
    EXPECT_TRUE(isPointInDiamond(64, 32, 100, 100, 100, 100));
    // Half axes are 32 and 16, so a point is inside while |dx| / 32 + |dy| / 16 stays below 1:
    // 16/32 + 7/16 = 0.94 is in, 16/32 + 9/16 = 1.06 is out.
    EXPECT_TRUE(isPointInDiamond(64, 32, 100, 100, 116, 107));
    EXPECT_FALSE(isPointInDiamond(64, 32, 100, 100, 116, 109));
    EXPECT_FALSE(isPointInDiamond(64, 32, 100, 100, 133, 100));
    // The width is taken as a 16-bit integer: 65536 + 64 behaves as 64.
    EXPECT_TRUE(isPointInDiamond(65536 + 64, 32, 100, 100, 116, 107));
}

TEST(Geometry, PointAlongAndNearSegment)
{
    const float a[2] = {0, 0}, b[2] = {10, 0};
    float q[2];
    const float p[2] = {3, 4};
    // Q is not the perpendicular foot (3, 0): the distance from A to P, here 5, is laid off along
    // AB. A distance beyond the segment's length, 11 against 10, fails.
    ASSERT_TRUE(pointAlongSegment2D(p, a, b, q));
    EXPECT_FLOAT_EQ(q[0], 5.0f);
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    const float far[2] = {11, 0};
    EXPECT_FALSE(pointAlongSegment2D(far, a, b, q));
    EXPECT_TRUE(isNearSegment2D(p, a, b, 4.5f));  // |P - Q| = sqrt(4 + 16)
    EXPECT_FALSE(isNearSegment2D(p, a, b, 4.4f));

    const float a3[3] = {0, 0, 0}, b3[3] = {0, 0, 10}, p3[3] = {0, 1, 1};
    float q3[3];
    ASSERT_TRUE(pointAlongSegment3D(p3, a3, b3, q3));
    EXPECT_FLOAT_EQ(q3[2], std::sqrt(2.0f));
    // Q is (0, 0, 1.414), so P lies sqrt(1 + 0.414²) ≈ 1.08 away, just under 1.1.
    EXPECT_TRUE(isNearSegment3D(p3, a3, b3, 1.1f));
}

TEST(Geometry, SpiralOffsets)
{
    // The runs grow 1, 1, 2, 2, 3 cells, turning from −x to −y, +x, +y and back to −x.
    const int16_t expected[][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                   {1, 0}, {1, 1},  {0, 1},   {-1, 1}, {-2, 1}};
    for (int i = 0; i < 10; ++i) {
        const int16_t* o = getSpiralOffsets(i);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o[0], expected[i][0]) << i;
        EXPECT_EQ(o[1], expected[i][1]) << i;
    }
    EXPECT_NE(getSpiralOffsets(2047), nullptr);
    EXPECT_EQ(getSpiralOffsets(2048), nullptr);
    EXPECT_EQ(getSpiralOffsets(-1), nullptr);

    // Every entry is a different cell, each next to the previous one.
    int16_t px = 0, py = 0;
    // Adding 50 turns offsets from −50 to 50 into valid indexes.
    bool seen[101][101] = {};
    for (int i = 0; i < kSpiralEntries; ++i) {
        const int16_t* o = getSpiralOffsets(i);
        ASSERT_FALSE(seen[o[0] + 50][o[1] + 50]) << i;
        seen[o[0] + 50][o[1] + 50] = true;
        if (i > 0) {
            EXPECT_EQ(std::abs(o[0] - px) + std::abs(o[1] - py), 1) << i;
        }
        px = o[0];
        py = o[1];
    }
}

TEST(Geometry, MsInWindow)
{
    // Arguments are the time, the end and the start, each reduced modulo 1000. Equal start and end
    // make an empty window; 1960 to 2020 becomes 960 to 20 and runs across the second.
    EXPECT_FALSE(isMsInWindow(500, 1200, 1200));
    EXPECT_TRUE(isMsInWindow(150, 1190, 1100));    // 100 <= 150 < 190
    EXPECT_TRUE(isMsInWindow(2100, 1190, 1100));   // only the phase counts
    EXPECT_FALSE(isMsInWindow(190, 1190, 1100));   // the end is excluded
    EXPECT_TRUE(isMsInWindow(100, 1190, 1100));    // the start is included
    EXPECT_TRUE(isMsInWindow(980, 2020, 1960));    // the second passed
    EXPECT_TRUE(isMsInWindow(10, 2020, 1960));
    EXPECT_FALSE(isMsInWindow(500, 2020, 1960));
}

TEST(Geometry, SnapToCellEdgeMid)
{
    struct Case {
        int32_t x, y, rx, ry;
    };
    const Case cases[] = {
        {48, 50, 48, 48},  // near the top edge of the cell (32, 48)
        {61, 56, 64, 56},  // near the right edge
        {35, 56, 32, 56},  // near the left edge
        {48, 62, 48, 64},  // near the bottom edge
    };
    for (const Case& c : cases) {
        // Cells are 32 × 16, so all four points fall in the cell from (32, 48) to (64, 64) with
        // its centre at (48, 56). The answer is the middle of the nearest edge.
        const int32_t* p = snapToCellEdgeMid(32, 16, c.x, c.y);
        EXPECT_EQ(p[0], c.rx) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.ry) << c.x << "," << c.y;
    }
}

TEST(Vector2D, ArithmeticAndNormalize)
{
    _vector2D v(3, 4);
    EXPECT_FLOAT_EQ(v.length(), 5.0f);
    v += _vector2D(1, 1);
    v *= 2.0f;
    EXPECT_EQ(v.x, 8.0f);
    EXPECT_EQ(v.y, 10.0f);
    const _vector2D w = -(v / _vector2D(2, 5));
    EXPECT_EQ(w.x, -4.0f);
    EXPECT_EQ(w.y, -2.0f);
    v.set(0, -2);
    v.normalize();
    EXPECT_EQ(v.y, -1.0f);
    _vector2D zero;
    // A zero vector has no length to divide by, so it must stay zero instead of turning into NaN.
    zero.normalize();
    EXPECT_TRUE(zero.isZero());
}

}  // namespace
