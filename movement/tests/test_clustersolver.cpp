// The cluster solver: which pairs merge and when the limit stops it, the merged centre and
// radius, and the serial form read back, refused when damaged.
#include "movement/clustersolver.h"

#include "zqgen_lib/io/serialbuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace zq;

namespace {

// The flat list holds x and y in turn, so its size must be even: {0, 0, 3, 4} is two points.
void initialise(_clusterSolver& solver, const std::vector<float>& xy, float limit)
{
    solver.initialise(xy.data(), int32_t(xy.size() / 2), limit);
}

TEST(ClusterSolver, MergesWhileThePairFitsTheLimit)
{
    struct Case {
        const char* name;
        std::vector<float> xy;
        float limit;
        int32_t clusters;
    };
    // The first two cases use the 3-4-5 triangle: both points have radius 0 and lie exactly 5
    // apart, so 5.0 shows the limit is inclusive and 4.99 leaves them apart. In the last case each
    // near pair merges, and the two centres, 0.5 and 1000.5, are then far beyond the limit of 10.
    const Case cases[] = {
        {"distance equal to the limit merges", {0, 0, 3, 4}, 5.0f, 1},
        {"slightly more does not", {0, 0, 3, 4}, 4.99f, 2},
        {"one point stays one cluster", {7, 7}, 100.0f, 1},
        {"far groups stay apart", {0, 0, 1, 0, 1000, 0, 1001, 0}, 10.0f, 2},
    };
    for (const Case& c : cases) {
        _clusterSolver solver;
        initialise(solver, c.xy, c.limit);
        // Four points need at most three merges, so 100 steps leave room for the one that finds no
        // pair to merge; that step, not the last merge, sets the solved flag.
        solver.process(100);
        EXPECT_TRUE(solver.isSolved()) << c.name;
        EXPECT_EQ(solver.clusterCount(), c.clusters) << c.name;
    }
}

TEST(ClusterSolver, ProcessCountsMergeStepsAndZeroDoesNothing)
{
    _clusterSolver solver;
    initialise(solver, {0, 0, 1, 0, 3, 0}, 10.0f);
    solver.process(0);
    EXPECT_FALSE(solver.isSolved());
    EXPECT_EQ(solver.clusterCount(), 3);

    // Three points in a row at distances 1 and 2: the closer two merge first.
    solver.process(1);
    ASSERT_EQ(solver.clusterCount(), 2);
    EXPECT_FALSE(solver.isSolved());
    // The new cluster goes behind the clusters that are left, so the untouched point at x 3 moves
    // down to index 0 and the merged pair is found at index 1.
    const _cluster* merged = solver.cluster(1);
    EXPECT_EQ(merged->getChildCount(), 2);
    EXPECT_FLOAT_EQ(merged->x(), 0.5f);
    EXPECT_FLOAT_EQ(merged->radius(), 0.5f);
    EXPECT_FLOAT_EQ(solver.cluster(0)->x(), 3.0f);
}

// With no pair to find, even a call of zero steps sets the flag, unlike the three-point case
// above, where zero steps leave it unset. The reset must clear it again.
TEST(ClusterSolver, AnEmptySolverIsSolvedAtOnce)
{
    _clusterSolver solver;
    solver.process(0);
    EXPECT_TRUE(solver.isSolved());
    solver.reset();
    EXPECT_FALSE(solver.isSolved());
}

TEST(ClusterSolver, EqualDistancesMergeTheFirstPairInOrder)
{
    // (0,1) and (1,2) are both 2 apart; the pair of the first two points merges.
    _clusterSolver solver;
    initialise(solver, {0, 0, 2, 0, 4, 0}, 100.0f);
    solver.process(1);
    ASSERT_EQ(solver.clusterCount(), 2);
    // Had the later pair won the tie, the clusters would stand at 0 and 3 instead of 4 and 1.
    EXPECT_FLOAT_EQ(solver.cluster(0)->x(), 4.0f);
    EXPECT_FLOAT_EQ(solver.cluster(1)->x(), 1.0f);
}

// The centre becomes the mean of the leaf centres, (0 + 4) / 2 = 2. The radius is the largest sum
// of distance from the new centre, child radius and the cluster's own radius before the call, so
// that former radius of 2 counts in both sums below.
TEST(ClusterSolver, UpdateMeansTheLeavesAndKeepsTheFormerRadius)
{
    _cluster cluster(0, 0, 2.0f);
    cluster.addChild(new _cluster(0, 0, 1.0f));
    cluster.addChild(new _cluster(4, 0, 0.0f));
    cluster.update();
    EXPECT_FLOAT_EQ(cluster.x(), 2.0f);
    // max(2 + 1 + 2, 2 + 0 + 2)
    EXPECT_FLOAT_EQ(cluster.radius(), 5.0f);

    // A cluster without children has nothing to average and must keep its centre and radius.
    _cluster leaf(3, 4, 1.0f);
    leaf.update();
    EXPECT_FLOAT_EQ(leaf.x(), 3.0f);
    EXPECT_FLOAT_EQ(leaf.radius(), 1.0f);
}

// Flattens a tree to four numbers per node, so that two trees can be compared as plain lists. The
// child count is included so that a difference in nesting shows, not just one in position. The
// cast requires each collected node to be a _cluster.
std::vector<float> snapshot(const _object& root)
{
    std::vector<_object*> all;
    root.collectAll(all);
    std::vector<float> values;
    for (const _object* node : all) {
        const auto* cluster = static_cast<const _cluster*>(node);
        values.insert(values.end(), {cluster->x(), cluster->y(), cluster->radius(), float(cluster->getChildCount())});
    }
    return values;
}

TEST(ClusterSolver, WriteAndReadGiveTheSameTree)
{
    _clusterSolver solver;
    initialise(solver, {0, 0, 1, 0, 5, 5, 6, 5, 40, 40}, 3.0f);
    solver.process(2);
    // The two merges join the pairs that lie 1 apart. Nothing else fits the limit of 3, but no
    // step has found that out yet, so the form is written with the flag still unset.
    ASSERT_FALSE(solver.isSolved());

    CSerialBuffer buffer(64);
    ASSERT_TRUE(solver.write(buffer));
    // Flag, limit, count, then 16 bytes per cluster: 3 top-level clusters, 4 leaves below two.
    EXPECT_EQ(buffer.getSize(), 1 + 4 + 4 + 16 * 7);

    // Writing leaves the position at the end, so it has to go back to the start before the read.
    buffer.rewind();
    _clusterSolver copy;
    ASSERT_TRUE(copy.read(buffer));
    EXPECT_EQ(copy.isSolved(), solver.isSolved());
    EXPECT_FLOAT_EQ(copy.sizeLimit(), 3.0f);
    EXPECT_EQ(snapshot(copy), snapshot(solver));

    // The copy goes on as the original would.
    solver.process(10);
    copy.process(10);
    EXPECT_EQ(snapshot(copy), snapshot(solver));
}

TEST(ClusterSolver, ADamagedFormIsRefusedAndResetsTheSolver)
{
    _clusterSolver solver;
    initialise(solver, {0, 0, 1, 0, 9, 9}, 3.0f);
    solver.process(1);
    CSerialBuffer good(64);
    ASSERT_TRUE(solver.write(good));
    const std::vector<uint8_t> bytes(good.getData(), good.getData() + good.getSize());

    // Each case overwrites one field in a fresh copy, so the damages never add up. The flag is at
    // offset 0, the limit at 1, the top-level count at 5, and the first cluster starts at 9 with
    // x, y, radius and, 12 bytes on, its child count.
    const auto patched = [&](int32_t offset, const void* value, int32_t width) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(copy.data() + offset, value, size_t(width));
        return copy;
    };
    const uint32_t hugeCount = 0x7fffffff;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<uint8_t> form;
    };
    // The form ends with a cluster's four-byte child count, so cutting three bytes leaves just one
    // byte of that field.
    const Case cases[] = {
        {"a solver count beyond the bytes left", patched(5, &hugeCount, 4)},
        {"a cluster's child count beyond the bytes left", patched(9 + 12, &hugeCount, 4)},
        {"a size limit that is not finite", patched(1, &inf, 4)},
        {"a centre that is not a number", patched(9, &nan, 4)},
        {"a cut-off form", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)},
    };
    for (const Case& c : cases) {
        _clusterSolver target;
        // The target starts with two clusters, 1.41 apart at limit 1, and is solved. A count of 0
        // and an unset flag after the failed read therefore come from the reset and not from a
        // fresh solver.
        initialise(target, {1, 1, 2, 2}, 1.0f);
        target.process(5);
        CSerialBuffer buffer(c.form.data(), int32_t(c.form.size()));
        EXPECT_FALSE(target.read(buffer)) << c.name;
        EXPECT_EQ(target.clusterCount(), 0) << c.name;
        EXPECT_FALSE(target.isSolved()) << c.name;
    }
}

// One call per level would risk running out of stack at this depth, so reading, updating and
// writing must each walk the tree in a loop.
TEST(ClusterSolver, ADeepStoredTreeReadsWithoutRecursion)
{
    // 200,000 nested clusters, each the only child of the one before.
    constexpr int32_t kDepth = 200000;
    CSerialBuffer buffer(16 * kDepth + 16);
    buffer.writeUChar(0);
    buffer.writeFloat(1.0f);
    buffer.writeULong(1);
    for (int32_t i = 0; i < kDepth; ++i) {
        buffer.writeFloat(0.0f);
        buffer.writeFloat(0.0f);
        buffer.writeFloat(0.0f);
        buffer.writeULong(i + 1 < kDepth ? 1 : 0);
    }
    buffer.rewind();
    _clusterSolver solver;
    ASSERT_TRUE(solver.read(buffer));
    EXPECT_EQ(solver.clusterCount(), 1);
    // A further point merges with the deep cluster; the update walks all its levels.
    solver.addPoint(0.5f, 0.0f);
    solver.process(1);
    EXPECT_EQ(solver.clusterCount(), 1);
    CSerialBuffer again(16 * kDepth + 64);
    EXPECT_TRUE(solver.write(again));
    // The two extra clusters are the added point and the new parent that holds it and the deep
    // chain.
    EXPECT_EQ(again.getSize(), 9 + 16 * (kDepth + 2));
}

}  // namespace

namespace {

// The merge rule spelled out: every pair scanned in (i, j) order each step.
void solveByEveryPair(_clusterSolver& solver, int32_t n)
{
    while (n-- > 0) {
        int32_t bestI = -1;
        int32_t bestJ = -1;
        // The comparison below is strict, so a pair at this distance or more is never chosen, and
        // among equal distances the first pair scanned stays.
        float best = _clusterSolver::kStartDistance;
        for (int32_t i = 0; i < solver.clusterCount(); ++i) {
            for (int32_t j = i + 1; j < solver.clusterCount(); ++j) {
                const float dx = solver.cluster(i)->x() - solver.cluster(j)->x();
                const float dy = solver.cluster(i)->y() - solver.cluster(j)->y();
                const float distance = std::sqrt(dx * dx + dy * dy);
                if (distance < best) {
                    best = distance;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        // Only the closest pair is tested against the limit; when it does not fit, the solving
        // ends without trying pairs further apart. No pair at all, as with a single cluster, ends
        // it too.
        if (bestI < 0 || !clustersFitWithin(*solver.cluster(bestI), *solver.cluster(bestJ), solver.sizeLimit()))
            return;
        auto* merged = new _cluster();
        solver.addChild(merged);
        // bestJ is the larger index, so moving it first leaves bestI valid. The order also decides
        // the order of the children, which the snapshots compare. The update has to wait until
        // both are in place.
        solver.moveChild(bestJ, merged);
        solver.moveChild(bestI, merged);
        merged->update();
    }
}

}  // namespace

// Points on a coarse lattice (many equal distances) merge into the same tree, in the same order,
// as the scan over every pair gives, whether solved at once or a few steps a call.
TEST(ClusterSolver, MergesAsTheScanOverEveryPairDoes)
{
    std::vector<float> xy;
    // A fixed seed and wrapping unsigned arithmetic give the same points on each run: multiples of
    // 10 from 0 to 290 on both axes.
    uint32_t seed = 7;
    for (int32_t i = 0; i < 160; ++i) {
        seed = seed * 1103515245u + 12345u;
        xy.push_back(float((seed >> 16) % 30) * 10.0f);
        seed = seed * 1103515245u + 12345u;
        xy.push_back(float((seed >> 16) % 30) * 10.0f);
    }
    for (const float limit : {25.0f, 80.0f, 400.0f}) {
        _clusterSolver reference;
        initialise(reference, xy, limit);
        // 160 points allow at most 159 merges, so 160 steps always reach the end, including the
        // step that finds nothing left to merge.
        solveByEveryPair(reference, 160);
        _clusterSolver atOnce;
        initialise(atOnce, xy, limit);
        atOnce.process(160);
        _clusterSolver inSteps;
        initialise(inSteps, xy, limit);
        while (!inSteps.isSolved())
            inSteps.process(7);
        EXPECT_EQ(snapshot(atOnce), snapshot(reference)) << "limit " << limit;
        EXPECT_EQ(snapshot(inSteps), snapshot(reference)) << "limit " << limit;
        EXPECT_TRUE(atOnce.isSolved());
    }
}
