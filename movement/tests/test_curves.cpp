// Path curves: control lists with their handles, evaluation, end tangents and polyline measures.
#include "movement/bsplinefuncs.h"
#include "movement/polyline.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

// The handles are placed with the direction tables, which must be filled before a curve is built.
class Curves : public ::testing::Test {
protected:
    void SetUp() override { fillDirectionTables(); }
};

// Compares x and y only; tests that care about z check it themselves.
void expectPoint(const _curvepoint& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

}  // namespace

// n points give 3n - 2 entries, each inner point standing between its two handles: 4 for two
// points, 7 for three. A point keeps its z while handles get 0, and a single point gives no curve.
TEST_F(Curves, TwoPointsGiveFourEntries)
{
    CBSplineFuncs curve;
    curve.setParams(0.25f, 100.0f);
    const _curvepoint points[2] = {{0, 0, 7}, {0, 40, 9}};
    _curvepoint out[4];
    ASSERT_EQ(curve.bsplineSmooth(points, 2, out), 4);
    // An end point has no segment on its outer side, so its only handle coincides with it.
    expectPoint(out[0], 0, 0);
    EXPECT_EQ(out[0].z, 7.0f);
    expectPoint(out[1], 0, 0);
    EXPECT_EQ(out[1].z, 0.0f);
    expectPoint(out[2], 0, 40);
    EXPECT_EQ(out[2].z, 0.0f);
    expectPoint(out[3], 0, 40);
    EXPECT_EQ(out[3].z, 9.0f);
    EXPECT_EQ(curve.bsplineSmooth(points, 1, out), 0);
}

TEST_F(Curves, InnerPointsGetHandlesAlongTheMeanHeadingCappedByTheMaximum)
{
    CBSplineFuncs curve;
    curve.setParams(0.5f, 5.0f);
    const _curvepoint points[3] = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    _curvepoint out[7];
    ASSERT_EQ(curve.bsplineSmooth(points, 3, out), 7);
    // Heading 0 points along +y and 90 along +x. Half of each 100-unit segment would be 50, so the
    // cap of 5 applies, and the handles lie about 3.54 from the point on each axis, one behind and
    // one ahead.
    expectPoint(out[3], 0, 100);
    // Mean of 0 and 90 degrees is 45; the handles are capped at 5 units.
    const float h = 5.0f * dirX360[45];
    expectPoint(out[2], -h, 100 - 5.0f * dirY360[45]);
    expectPoint(out[4], h, 100 + 5.0f * dirY360[45]);

    // The same corner with one segment's heading instead of the mean: the incoming 0 degrees puts
    // the handle straight up, the outgoing 90 straight to the right.
    curve.setHeadingMode(CBSplineFuncs::kIncomingHeading);
    curve.bsplineSmooth(points, 3, out);
    expectPoint(out[4], 0, 105);
    curve.setHeadingMode(CBSplineFuncs::kOutgoingHeading);
    curve.bsplineSmooth(points, 3, out);
    expectPoint(out[4], 5, 100);
}

TEST_F(Curves, ZeroLengthNeighbourSegmentPutsTheHandleOnItsPoint)
{
    CBSplineFuncs curve;
    curve.setParams(0.5f, 100.0f);
    const _curvepoint points[3] = {{10, 10, 0}, {10, 10, 0}, {10, 50, 0}};
    _curvepoint out[7];
    ASSERT_EQ(curve.bsplineSmooth(points, 3, out), 7);
    // Point 1 follows a zero-length segment: its out-handle sits on it; point 0's out-handle too,
    // since its successor segment has length 0 it has length min(E, 0).
    expectPoint(out[4], 10, 10);
    expectPoint(out[2], 10, 10);
}

TEST_F(Curves, EvaluationIsBernsteinCubicOrQuadratic)
{
    CBSplineFuncs curve;
    const _curvepoint p0{0, 0, 0}, p1{0, 10, 0}, p2{10, 10, 0}, p3{10, 0, 0};
    curve.setControlPoints(p0, p1, p2, &p3);
    expectPoint(curve.bsplineEval(0.0f), 0, 0);
    expectPoint(curve.bsplineEval(1.0f), 10, 0);
    // The cubic weights at 0.5 are 1/8, 3/8, 3/8, 1/8, so y is 3.75 + 3.75. Without a fourth point
    // the quadratic weights 1/4, 1/2, 1/4 apply, and y is 5 + 2.5.
    expectPoint(curve.bsplineEval(0.5f), 5, 7.5f);
    curve.setControlPoints(p0, p1, p2);
    expectPoint(curve.bsplineEval(0.5f), 2.5f, 7.5f);
    // The count runs on across setControlPoints: three cubic evaluations and one quadratic.
    EXPECT_EQ(curve.evalCount(), 4);
    curve.resetEvalCounter();
    EXPECT_EQ(curve.evalCount(), 0);
}

TEST_F(Curves, EndTangentsFollowTheGivenHeading)
{
    CBSplineFuncs curve;
    curve.setParams(0.5f, 100.0f);
    _curvepoint control[4] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 20, 0}};
    // The length is factor x 0.5 x the 20 units between the end points, here 10. Both handles are
    // laid out from their own end point along the given heading, so 180 degrees takes the end
    // handle down from y 20.
    curve.bsplineSetStartTangent(control, 90.0f, 1.0f);
    expectPoint(control[1], 10, 0);
    curve.bsplineSetEndTangent(control, 4, 180.0f, 2.0f);
    expectPoint(control[2], 0, 0);  // 20 - 2 x 0.5 x 20
}

TEST(Polyline, LengthAndPointAtLength)
{
    _spline2D line;
    EXPECT_EQ(polylineLength(line), 0.0f);
    line.points = {{0, 0}, {30, 0}, {30, 40}};
    EXPECT_FLOAT_EQ(polylineLength(line), 70.0f);
    // Lengths outside 0 to 70 clamp to the first or last point. 50 uses up the first segment's 30
    // and goes 20 up the second.
    const struct {
        float s, x, y;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {15, 15, 0}, {30, 30, 0}, {50, 30, 20}, {70, 30, 40}, {500, 30, 40}};
    for (const auto& c : cases) {
        const _vector2D p = pointAtLength(line, c.s);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.s;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.s;
    }
}

// With no segment to walk along, any length, negative ones included, must give the point itself.
TEST(Polyline, OnePointHasLengthZeroAndIsEveryPoint)
{
    _spline2D line;
    line.points = {{7, 9}};
    EXPECT_EQ(polylineLength(line), 0.0f);
    for (float s : {-1.0f, 0.0f, 3.0f}) {
        EXPECT_EQ(pointAtLength(line, s).x, 7.0f);
        EXPECT_EQ(pointAtLength(line, s).y, 9.0f);
    }
}
