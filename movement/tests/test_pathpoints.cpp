// Path-point operations: sub-cell blending, both simplifications, curve smoothing with its trim,
// ring copy and prepend.
#include "movement/bsplinefuncs.h"
#include "movement/pathpoints.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace zq;

namespace {

// The direction tables are filled before every test, so no test relies on another having run
// first.
class PathPoints : public ::testing::Test {
protected:
    void SetUp() override { fillDirectionTables(); }
};

// Gives each point z = 0; tests that follow z through an operation write their points out in full.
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
    // The offsets inside the 16-unit cells are (5, 11) for the start and (13, 2) for the target,
    // all different, so a swapped axis or end shows up.
    const int32_t start[2] = {2 * 16 + 5, 1 * 16 + 11};
    const int32_t target[2] = {10 * 16 + 13, 4 * 16 + 2};
    blendSubCell(points.data(), 3, start[0], start[1], target[0], target[1]);
    EXPECT_EQ(points[0].x, float(target[0]));
    EXPECT_EQ(points[0].y, float(target[1]));
    EXPECT_EQ(points[2].x, float(start[0]));
    EXPECT_EQ(points[2].y, float(start[1]));
    // The middle point is halfway along the list, so it takes half of each end's offset: x = 96 +
    // 13 - 4 = 105 and y = 64 + 2 + 4.5 = 70.5.
    EXPECT_EQ(points[1].x, 96 + 13 + (5 - 13) * 0.5f);
    EXPECT_EQ(points[1].y, 64 + 2 + (11 - 2) * 0.5f);

    auto single = line({{16, 16}});
    // A lone point has no other end to blend toward, so its x stays 16 instead of taking an offset
    // of 3 or 9.
    blendSubCell(single.data(), 1, 3, 3, 9, 9);
    EXPECT_EQ(single[0].x, 16.0f);

    // Negative remainders keep their sign.
    auto neg = line({{0, 0}, {0, 0}});
    // The remainder of -3 by 16 is -3 in C++, not 13, so the last point moves to -3.
    blendSubCell(neg.data(), 2, -3, 0, 0, 0);
    EXPECT_EQ(neg[1].x, -3.0f);
}

TEST_F(PathPoints, SimplifyByToleranceDropsNearlyStraightPoints)
{
    auto points = line({{0, 0}, {10, 1}, {20, 0}, {20, 30}, {21, 60}, {20, 90}});
    int16_t n = int16_t(points.size());
    EXPECT_TRUE(simplifyByTolerance(points.data(), n, 2.0f));
    // One call may leave points that can still go, so it is repeated until it reports no removal.
    // (10, 1) and (21, 60) lie about 1 unit off their neighbours' line and go; the corner (20, 0)
    // is far beyond the tolerance of 2 and stays.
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
    // The steps of 5 are under the limit of 8, so (5, 0) and (10, 0) go while the corner (15, 0)
    // stays. (15, 100) survives although it is on a straight line, because its segments are 100
    // long.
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
    // Heading 0 points along +y and 8 along +x, a quarter of the 32 directions; a zero step also
    // counts as 0.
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
    // The 64 edges are 5.625 degrees apart, half a direction's width: odd edges separate two
    // directions (edge 1 lies between 0 and 1), even ones are a direction's centre. Sine gives x
    // and cosine y because heading 0 is +y.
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
    // Quarter units are exact in float, so this grid holds true axis steps, true diagonals and the
    // zero step.
    for (int32_t x = -40; x <= 40; ++x) {
        for (int32_t y = -40; y <= 40; ++y)
            steps.emplace_back(float(x) * 0.25f, float(y) * 0.25f);
    }
    // The fixed seed repeats the same steps on every run. The shift keeps 24 bits, which become
    // multiples of 1/65536 from -128 up to just under 128, all exact in float.
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 16);
    };
    for (int32_t i = 0; i < 200000; ++i)
        steps.emplace_back(next(), next());
    int32_t wrong = 0;
    for (const auto& [dx, dy] : steps) {
        // The counter rises only on a mismatch, and only the first five are printed; the check
        // after the loop still sees the full number.
        if (stepHeading32(dx, dy) != CDirection32::vectorToDir32u(dx, dy) && ++wrong <= 5)
            ADD_FAILURE() << "step " << dx << ", " << dy;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PathPoints, SmoothingEmitsHeadingChangesAndTrimsTheFarEnd)
{
    // Smoothing writes its result over its input and may return more points than it got, so the
    // buffer has the full capacity of 64 for three points.
    std::vector<_curvepoint> points(64);
    const auto corner = line({{0, 0}, {0, 200}, {200, 200}});
    std::copy(corner.begin(), corner.end(), points.begin());
    int16_t n = 3;
    // A heading of -1 leaves that end without a given tangent. Half of each 200-unit leg would be
    // 100, so the handles are capped at 80.
    smoothPathBSpline(points.data(), n, 64, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    ASSERT_GE(n, 4);
    // The far end's first evaluated point is kept; nothing else lies within 10 units of it.
    EXPECT_NEAR(points[0].x, 0.0f, 0.5f);
    // The curve is evaluated strictly between the ends of each span, so the result starts past y =
    // 0 and, below, ends short of x = 200.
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
    // A single point has no span to smooth and comes back unchanged.
    smoothPathBSpline(points.data(), n, 1, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    EXPECT_EQ(n, 1);
    std::vector<_curvepoint> zig(200);
    for (int32_t i = 0; i < 100; ++i)
        zig[size_t(i)] = {float(i * 40), float((i % 2) * 40), 0.0f};
    int16_t count = 100;
    smoothPathBSpline(zig.data(), count, 200, 20, -1.0f, -1.0f, 0.5f, 80.0f);
    // The zigzag offers far more heading changes than 200, so capacity ends the output; trimming
    // near the first point can then bring the count below it.
    EXPECT_LE(count, 200);
    EXPECT_GT(count, 100);
}

TEST_F(PathPoints, RingCopyWrapsAndCopiesXYOnly)
{
    const auto points = line({{1, 1}, {2, 2}, {3, 3}});
    // The -1 and 9 mark the slots, so an untouched x, y or z can be told from a copied one.
    std::vector<_curvepoint> ring(4, _curvepoint{-1, -1, 9});
    // Starting at slot 3 of 4, the three points land in slots 3, 0 and 1; slot 2 keeps its -1.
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
    // Four points and two more would need 6 of 5 places, so the call refuses and leaves the count
    // as it was.
    EXPECT_FALSE(prependPathPoints(list.data(), count, 5, found.data(), 2));
    EXPECT_EQ(count, 4);
}

namespace {

// The smoothing as first written (control list by headings worked out per point, one evaluation
// object per segment, a list of all emitted points trimmed at the end): the reference the
// faster form must match bit for bit.
namespace reference {

// A negative k steps backwards along the heading, which is how the handle before a point is made.
_curvepoint along(const _curvepoint& c, float heading, float k)
{
    return {c.x + k * CDirection32::dirX(heading), c.y + k * CDirection32::dirY(heading), 0.0f};
}

// Lays out 3n - 2 entries: each point with a handle before and after it, except that the first has
// none before and the last none after. Point i therefore sits at index 3i.
std::vector<_curvepoint> controlList(const _curvepoint* points, int32_t n, float factor, float maxHandle,
                                     CBSplineFuncs::HeadingMode mode)
{
    std::vector<_curvepoint> out;
    for (int32_t i = 0; i < n; ++i) {
        const _curvepoint& c = points[i];
        // An end point stands in for its missing neighbour, which makes that length zero. The
        // zero-length tests below then put the end's handle on the point itself, as they do beside
        // a repeated point.
        const _curvepoint& p = i > 0 ? points[i - 1] : c;
        const _curvepoint& q = i + 1 < n ? points[i + 1] : c;
        const float in = CDirection32::vectorToAngle(c.x - p.x, c.y - p.y);
        const float outAngle = CDirection32::vectorToAngle(q.x - c.x, q.y - c.y);
        // The mean is taken of angles cut to whole degrees, so 359.9 enters as 359; a bit-for-bit
        // match depends on the same truncation.
        const float heading = mode == CBSplineFuncs::kIncomingHeading   ? in
                              : mode == CBSplineFuncs::kOutgoingHeading ? outAngle
                                                                        : CDirection32::meanAngle(int32_t(in), int32_t(outAngle));
        const float lenIn = length2D(c.x - p.x, c.y - p.y);
        const float lenOut = length2D(q.x - c.x, q.y - c.y);
        if (i > 0)
            out.push_back(lenOut == 0.0f ? _curvepoint{c.x, c.y, 0.0f}
                                         : along(c, heading, -std::min(maxHandle, factor * lenIn)));
        out.push_back(c);
        if (i + 1 < n)
            out.push_back(lenIn == 0.0f ? _curvepoint{c.x, c.y, 0.0f}
                                        : along(c, heading, std::min(maxHandle, factor * lenOut)));
    }
    return out;
}

// Evaluates the curve span by span, emits a point where the step heading changes, then drops the
// emitted points crowding the first one and writes the rest back over the input.
void smooth(_curvepoint* points, int16_t& n, int32_t capacity, int32_t steps, float startHeading, float endHeading,
            float factor, float maxHandle)
{
    if (n < 2 || steps < 2 || capacity < 1)
        return;
    CBSplineFuncs curve;
    curve.setParams(factor, maxHandle);
    std::vector<_curvepoint> control = controlList(points, n, factor, maxHandle, CBSplineFuncs::kMeanHeading);
    // The tangents work on the finished control list and have to be set before any span is read
    // from it.
    if (startHeading != -1.0f)
        curve.bsplineSetStartTangent(control.data(), startHeading, 1.0f);
    if (endHeading != -1.0f)
        curve.bsplineSetEndTangent(control.data(), int32_t(control.size()), endHeading, 1.0f);
    std::vector<_curvepoint> out;
    int32_t lastHeading = -1;
    _curvepoint previous{};
    // Capacity limits the points emitted before trimming, so a run cut short by it can still
    // return fewer than capacity.
    for (int32_t span = 0; span + 1 < n && int32_t(out.size()) < capacity; ++span) {
        // Neighbouring spans share a point: c[3] here is c[0] of the next span.
        const _curvepoint* c = control.data() + 3 * span;
        curve.setControlPoints(c[0], c[1], c[2], &c[3]);
        // Neither t = 0 nor t = 1 is evaluated: 20 steps give 0.05 to 0.95, and 2 steps give only
        // 0.5.
        for (int32_t k = 1; k < steps && int32_t(out.size()) < capacity; ++k) {
            const _curvepoint p = curve.bsplineEval(float(k) / float(steps));
            // The first point has no step behind it and is emitted without a heading. lastHeading
            // stays -1, so the second evaluated point is emitted too.
            if (span == 0 && k == 1) {
                out.push_back(p);
            } else {
                const int32_t heading = stepHeading32(p.x - previous.x, p.y - previous.y);
                if (heading != lastHeading) {
                    out.push_back(p);
                    lastHeading = heading;
                }
            }
            // This follows every evaluated point, not just the emitted ones, so a heading belongs
            // to one small step of the curve.
            previous = p;
        }
    }
    // Only the unbroken run after the first point is dropped, a distance of exactly 10 included; a
    // later point that curves back near the start stays.
    size_t first = 1;
    while (first < out.size() && length2D(out[first].x - out[0].x, out[first].y - out[0].y) <= 10.0f)
        ++first;
    n = 0;
    if (out.empty())
        return;
    points[n++] = out[0];
    for (size_t i = first; i < out.size(); ++i)
        points[n++] = out[i];
}

}  // namespace reference

// Comparing bytes tells 0 from -0, which == would not, and going field by field leaves any padding
// out.
bool sameBits(const _curvepoint& a, const _curvepoint& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

// A path as the route server smooths it: cell centres (16 units a cell) with sub-cell offsets,
// steps along the eight directions or farther jumps, now and then a repeated point.
std::vector<_curvepoint> randomRoute(std::mt19937& rng, int32_t n)
{
    std::uniform_int_distribution<int32_t> dir(-1, 1);
    std::uniform_int_distribution<int32_t> reach(1, 12);
    // Kind 0 repeats the last point, 1 to 5 step in one of the eight directions, 6 to 9 jump up to
    // 20 cells per axis; 8 and 9 add an offset, and 9 also sets z to 1. Offsets up to 7.5 around
    // the centre at 8 stay inside the cell.
    std::uniform_int_distribution<int32_t> kind(0, 9);
    std::uniform_real_distribution<float> offset(-7.5f, 7.5f);
    std::vector<_curvepoint> path;
    int32_t cx = 128, cy = 128;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = kind(rng);
        // The first point has nothing to repeat, so kind 0 makes an ordinary step there.
        if (k == 0 && !path.empty()) {
            path.push_back(path.back());
            continue;
        }
        const int32_t r = reach(rng);
        cx += k < 6 ? dir(rng) * r : std::uniform_int_distribution<int32_t>(-20, 20)(rng);
        cy += k < 6 ? dir(rng) * r : std::uniform_int_distribution<int32_t>(-20, 20)(rng);
        const bool blended = k >= 8;
        path.push_back({float(cx * 16 + 8) + (blended ? offset(rng) : 0.0f),
                        float(cy * 16 + 8) + (blended ? offset(rng) : 0.0f), k == 9 ? 1.0f : 0.0f});
    }
    return path;
}

}  // namespace

TEST_F(PathPoints, SmoothingGivesTheSamePointsBitForBitAsTheFirstForm)
{
    std::mt19937 rng(82);
    std::uniform_int_distribution<int32_t> length(1, 60);
    std::uniform_int_distribution<int32_t> pick(0, 3);
    std::uniform_real_distribution<float> heading(0.0f, 359.9f);
    // Pairs of handle factor and longest handle. With 0.25 and 8 each leg over 32 units is capped;
    // with 1.0 and 1000 no leg of these routes reaches the cap.
    const float factors[][2] = {{0.5f, 80.0f}, {0.3f, 40.0f}, {1.0f, 1000.0f}, {0.25f, 8.0f}};
    const int32_t stepCounts[] = {20, 2, 7, 64, 70};
    int32_t compared = 0;
    for (int32_t run = 0; run < 2000; ++run) {
        const int32_t n = length(rng);
        const std::vector<_curvepoint> route = randomRoute(rng, n);
        const auto& f = factors[size_t(pick(rng))];
        // Every fifth run takes the next step count in turn: run 0 uses 20, run 5 uses 2, run 10
        // uses 7.
        const int32_t steps = run % 5 == 0 ? stepCounts[size_t(run / 5 % 5)] : 20;
        // Mostly the server's own bound, sometimes one the output reaches.
        const int32_t capacity = run % 7 == 0 ? std::uniform_int_distribution<int32_t>(1, 3 * n)(rng) : 1024;
        const float start = pick(rng) == 0 ? heading(rng) : -1.0f;
        const float end = pick(rng) == 0 ? heading(rng) : -1.0f;
        // The route has to fit even when the drawn capacity is smaller than n.
        std::vector<_curvepoint> fast(size_t(std::max(capacity, n)));
        std::copy(route.begin(), route.end(), fast.begin());
        // Copied before the first call, because smoothing overwrites its input.
        std::vector<_curvepoint> slow = fast;
        int16_t fastCount = int16_t(n);
        int16_t slowCount = int16_t(n);
        smoothPathBSpline(fast.data(), fastCount, capacity, steps, start, end, f[0], f[1]);
        reference::smooth(slow.data(), slowCount, capacity, steps, start, end, f[0], f[1]);
        ASSERT_EQ(fastCount, slowCount) << "run " << run << " n " << n;
        for (int16_t i = 0; i < fastCount; ++i)
            ASSERT_TRUE(sameBits(fast[size_t(i)], slow[size_t(i)]))
                << "run " << run << " point " << i << ": " << fast[size_t(i)].x << "," << fast[size_t(i)].y
                << " against " << slow[size_t(i)].x << "," << slow[size_t(i)].y;
        compared += fastCount;

        // The control list in every heading mode.
        for (const auto mode : {CBSplineFuncs::kMeanHeading, CBSplineFuncs::kIncomingHeading,
                                CBSplineFuncs::kOutgoingHeading}) {
            if (n < 2)
                break;
            CBSplineFuncs curve;
            curve.setParams(f[0], f[1]);
            curve.setHeadingMode(mode);
            // The list must have exactly this size: two points give 4 entries, 60 give 178.
            std::vector<_curvepoint> control(size_t(3 * n - 2));
            ASSERT_EQ(curve.bsplineSmooth(route.data(), n, control.data()), 3 * n - 2);
            const std::vector<_curvepoint> expected = reference::controlList(route.data(), n, f[0], f[1], mode);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_TRUE(sameBits(control[i], expected[i])) << "run " << run << " mode " << mode << " entry " << i;
        }
    }
    // Guards against a pass in which hardly any points were compared.
    EXPECT_GT(compared, 15000);
}
