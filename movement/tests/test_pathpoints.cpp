// Path-point operations: sub-cell blending, both simplifications, curve smoothing with its trim,
// ring copy and prepend.
#include "movement/pathpoints.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace zq;

namespace {

class PathPoints : public ::testing::Test {
protected:
    void SetUp() override { fillDirectionTables(); }
};

std::vector<_curvepoint> line(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<_curvepoint> points;
    for (const auto& [x, y] : xy)
        points.push_back({x, y, 0.0f});
    return points;
}

}  // namespace

TEST_F(PathPoints, BlendingEndsExactlyAtStartAndTarget)
{
    // Goal cell (10, 4) first, start cell (2, 1) last.
    auto points = line({{160, 64}, {96, 64}, {32, 16}});
    const int32_t start[2] = {2 * 16 + 5, 1 * 16 + 11};
    const int32_t target[2] = {10 * 16 + 13, 4 * 16 + 2};
    blendSubCell(points.data(), 3, start[0], start[1], target[0], target[1]);
    EXPECT_EQ(points[0].x, float(target[0]));
    EXPECT_EQ(points[0].y, float(target[1]));
    EXPECT_EQ(points[2].x, float(start[0]));
    EXPECT_EQ(points[2].y, float(start[1]));
    EXPECT_EQ(points[1].x, 96 + 13 + (5 - 13) * 0.5f);
    EXPECT_EQ(points[1].y, 64 + 2 + (11 - 2) * 0.5f);

    auto single = line({{16, 16}});
    blendSubCell(single.data(), 1, 3, 3, 9, 9);
    EXPECT_EQ(single[0].x, 16.0f);

    // Negative remainders keep their sign.
    auto neg = line({{0, 0}, {0, 0}});
    blendSubCell(neg.data(), 2, -3, 0, 0, 0);
    EXPECT_EQ(neg[1].x, -3.0f);
}

TEST_F(PathPoints, SimplifyByToleranceDropsNearlyStraightPoints)
{
    auto points = line({{0, 0}, {10, 1}, {20, 0}, {20, 30}, {21, 60}, {20, 90}});
    int16_t n = int16_t(points.size());
    EXPECT_TRUE(simplifyByTolerance(points.data(), n, 2.0f));
    while (simplifyByTolerance(points.data(), n, 2.0f)) {
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(points[0].x, 0.0f);
    EXPECT_EQ(points[1].x, 20.0f);
    EXPECT_EQ(points[1].y, 0.0f);
    EXPECT_EQ(points[2].y, 90.0f);
    EXPECT_FALSE(simplifyByTolerance(points.data(), n, 2.0f));
}

TEST_F(PathPoints, SimplifyByHeadingDropsShortRuns)
{
    // Short steps (5) along +x, then long ones: the inner short points go.
    auto in = line({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {15, 100}, {15, 200}});
    std::vector<_curvepoint> out(in.size());
    const int32_t n = simplifyByHeading(in.data(), int32_t(in.size()), out.data(), 8.0f);
    std::vector<float> xs;
    for (int32_t i = 0; i < n; ++i)
        xs.push_back(out[size_t(i)].x);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[1].x, 15.0f);
    EXPECT_EQ(out[1].y, 0.0f);
    EXPECT_EQ(out[3].y, 200.0f);

    // Long segments keep every point.
    auto longs = line({{0, 0}, {50, 0}, {50, 50}});
    EXPECT_EQ(simplifyByHeading(longs.data(), 3, out.data(), 8.0f), 3);
    EXPECT_EQ(stepHeading32(0, 0), 0);
    EXPECT_EQ(stepHeading32(0, 1), 0);
    EXPECT_EQ(stepHeading32(1, 0), 8);
    EXPECT_EQ(stepHeading32(-0.01f, 1.0f), 0);  // sector 63 joins direction 0
}

TEST_F(PathPoints, TheStepHeadingIsTheExactDirectionOfEveryStep)
{
    // Steps on and beside every sector edge, the axes and diagonals, the lengths a smoothed path
    // has (a few units) and long ones, and a random sweep: the heading always equals the exact
    // direction's.
    std::vector<std::pair<float, float>> steps;
    for (int32_t edge = 0; edge < 64; ++edge) {
        const double angle = double(edge) * 5.625 * 3.14159265358979323846 / 180.0;
        for (const double nudge : {-1e-3, -1e-6, -1e-9, 0.0, 1e-9, 1e-6, 1e-3}) {
            for (const float length : {0.01f, 1.0f, 3.7f, 16.0f, 900.0f}) {
                steps.emplace_back(float(std::sin(angle + nudge)) * length, float(std::cos(angle + nudge)) * length);
            }
        }
    }
    for (const float d : {0.001f, 0.7f, 1.0f, 2.5f, 13.0f, 4096.0f}) {
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f})
                steps.emplace_back(sx * d, sy * d);  // the diagonals
        }
    }
    for (int32_t x = -40; x <= 40; ++x) {
        for (int32_t y = -40; y <= 40; ++y)
            steps.emplace_back(float(x) * 0.25f, float(y) * 0.25f);
    }
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 16);
    };
    for (int32_t i = 0; i < 200000; ++i)
        steps.emplace_back(next(), next());
    int32_t wrong = 0;
    for (const auto& [dx, dy] : steps) {
        if (stepHeading32(dx, dy) != CDirection32::vectorToDir32u(dx, dy) && ++wrong <= 5)
            ADD_FAILURE() << "step " << dx << ", " << dy;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PathPoints, SmoothingEmitsHeadingChangesAndTrimsTheFarEnd)
{
    std::vector<_curvepoint> points(64);
    const auto corner = line({{0, 0}, {0, 200}, {200, 200}});
    std::copy(corner.begin(), corner.end(), points.begin());
    int16_t n = 3;
    smoothPathBSpline(points.data(), n, 64, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    ASSERT_GE(n, 4);
    // The far end's first evaluated point is kept; nothing else lies within 10 units of it.
    EXPECT_NEAR(points[0].x, 0.0f, 0.5f);
    EXPECT_GT(points[0].y, 0.0f);
    for (int16_t i = 1; i < n; ++i)
        EXPECT_GT(length2D(points[i].x - points[0].x, points[i].y - points[0].y), 10.0f) << i;
    // Consecutive emitted points change heading; the curve bends toward +x.
    EXPECT_GT(points[n - 1].x, 100.0f);
    EXPECT_LT(points[n - 1].x, 200.0f);

    // A straight line of two points emits once and trims everything within 10 units.
    std::vector<_curvepoint> straight = line({{0, 0}, {0, 19}});
    straight.resize(8);
    int16_t m = 2;
    smoothPathBSpline(straight.data(), m, 8, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    EXPECT_EQ(m, 1);
    // Both handles sit on the ends: y(0.05) = 19 (3 x 0.95 x 0.05^2 + 0.05^3).
    EXPECT_NEAR(straight[0].y, 0.13775f, 1e-4f);
}

TEST_F(PathPoints, SmoothingCapacityAndShortInput)
{
    std::vector<_curvepoint> points = line({{0, 0}});
    int16_t n = 1;
    smoothPathBSpline(points.data(), n, 1, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    EXPECT_EQ(n, 1);
    std::vector<_curvepoint> zig(200);
    for (int32_t i = 0; i < 100; ++i)
        zig[size_t(i)] = {float(i * 40), float((i % 2) * 40), 0.0f};
    int16_t count = 100;
    smoothPathBSpline(zig.data(), count, 200, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    EXPECT_LE(count, 200);
    EXPECT_GT(count, 100);
}

TEST_F(PathPoints, RingCopyWrapsAndCopiesXYOnly)
{
    const auto points = line({{1, 1}, {2, 2}, {3, 3}});
    std::vector<_curvepoint> ring(4, _curvepoint{-1, -1, 9});
    copyPathPointsToRing(points.data(), 3, ring.data(), 4, 3);
    EXPECT_EQ(ring[3].x, 1.0f);
    EXPECT_EQ(ring[0].x, 2.0f);
    EXPECT_EQ(ring[1].y, 3.0f);
    EXPECT_EQ(ring[2].x, -1.0f);
    EXPECT_EQ(ring[0].z, 9.0f);
}

TEST_F(PathPoints, PrependMovesExistingPointsWithAllValues)
{
    std::vector<_curvepoint> list = {{10, 10, 7}, {20, 20, 8}, {}, {}, {}};
    int16_t count = 2;
    const auto found = line({{1, 1}, {2, 2}});
    ASSERT_TRUE(prependPathPoints(list.data(), count, 5, found.data(), 2));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list[0].x, 1.0f);
    EXPECT_EQ(list[1].x, 2.0f);
    EXPECT_EQ(list[2].x, 10.0f);
    EXPECT_EQ(list[2].z, 7.0f);
    EXPECT_EQ(list[3].z, 8.0f);
    EXPECT_FALSE(prependPathPoints(list.data(), count, 5, found.data(), 2));
    EXPECT_EQ(count, 4);
}
