// Tests of the proximity groups: clusters of a squad, the connect distance, a lone object, and
// picking groups by size rank.
#include "behaviour/squads/proximitygroups.h"
#include "objects/orders/cmdgroups.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectworld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Fixture for the group builder. squadAt makes soldiers of party 1 at the given points and appends
// them to the first one, so index 0 leads. objectsOf turns a set of references back into pointers,
// so that the tests compare members as well as their order.
class ProximityGroupTest : public GroupWorldTest {
protected:
    // A squad led by the first point's unit.
    std::vector<_OBJECT*> squadAt(const std::vector<std::pair<int16_t, int16_t>>& points)
    {
        std::vector<_OBJECT*> members;
        for (const auto& [x, y] : points) {
            members.push_back(create(kSoldier, 1, x, y));
            if (members.size() > 1)
                appendToCmdGroup(members.back(), members.front(), false, false, false);
        }
        return members;
    }
    static std::vector<_OBJECT*> objectsOf(const CObjectVector& set)
    {
        // References are resolved with the live test, so an entry whose object is gone would show
        // up as a null pointer and fail the comparison instead of being skipped.
        std::vector<_OBJECT*> out;
        for (const _REFOBJ& ref : set.entries())
            out.push_back(getRefObjectLive(ref));
        return out;
    }
};

TEST_F(ProximityGroupTest, TwoClustersGiveTwoGroupsLargestFirst)
{
    // Two clusters, listed mixed: x 100, 150, 120 and x 900, 700. The closest pair across them,
    // 150 and 700, is 550 apart. The builder starts from m[3], a follower in the smaller cluster,
    // so neither the leader nor the start decides which group comes first.
    const std::vector<_OBJECT*> m = squadAt({{100, 100}, {900, 100}, {150, 120}, {700, 100}, {120, 160}});
    std::vector<CObjectVector> groups;
    do_obj_buildNodeGroups(m[3], groups);
    ASSERT_EQ(do_obj_getNodeGroupCount(groups), 2);
    EXPECT_EQ(objectsOf(groups[0]), (std::vector<_OBJECT*>{m[0], m[2], m[4]}));
    EXPECT_EQ(objectsOf(groups[1]), (std::vector<_OBJECT*>{m[1], m[3]}));

    CObjectVector picked;
    // Rank 0 is the larger group. The same output set is passed to all four picks: each pick
    // replaces the earlier content, and a rank outside 0..1, such as 2 or -1, leaves it empty.
    do_obj_pickNodeGroup(2, 0, groups, picked);
    EXPECT_EQ(objectsOf(picked), (std::vector<_OBJECT*>{m[0], m[2], m[4]}));
    EXPECT_TRUE(picked.contains(m[4]));
    do_obj_pickNodeGroup(2, 1, groups, picked);
    EXPECT_EQ(objectsOf(picked), (std::vector<_OBJECT*>{m[1], m[3]}));
    do_obj_pickNodeGroup(2, 2, groups, picked);
    EXPECT_EQ(picked.size(), 0);
    do_obj_pickNodeGroup(2, -1, groups, picked);
    EXPECT_EQ(picked.size(), 0);
}

TEST_F(ProximityGroupTest, MembersExactlyAtTheConnectDistanceAreConnected)
{
    // The gaps are 356 - 100 = 256 and 613 - 356 = 257: the first still connects, the second no
    // longer does.
    const std::vector<_OBJECT*> m = squadAt({{100, 100}, {356, 100}, {613, 100}});
    std::vector<CObjectVector> groups;
    do_obj_buildNodeGroups(m[0], groups);
    ASSERT_EQ(do_obj_getNodeGroupCount(groups), 2);
    EXPECT_EQ(objectsOf(groups[0]), (std::vector<_OBJECT*>{m[0], m[1]}));
    EXPECT_EQ(objectsOf(groups[1]), (std::vector<_OBJECT*>{m[2]}));
}

TEST_F(ProximityGroupTest, ALoneObjectIsOneGroupAndEqualSizesPickTheLaterGroupFirst)
{
    _OBJECT* lone = create();
    std::vector<CObjectVector> groups;
    do_obj_buildNodeGroups(lone, groups);
    ASSERT_EQ(do_obj_getNodeGroupCount(groups), 1);
    EXPECT_EQ(objectsOf(groups[0]), std::vector<_OBJECT*>{lone});

    const std::vector<_OBJECT*> m = squadAt({{100, 100}, {1000, 100}});
    // The vector still holds the lone object's group; two groups rather than three show that a
    // build discards the old content.
    do_obj_buildNodeGroups(m[0], groups);
    ASSERT_EQ(do_obj_getNodeGroupCount(groups), 2);
    CObjectVector picked;
    do_obj_pickNodeGroup(2, 0, groups, picked);
    EXPECT_EQ(objectsOf(picked), std::vector<_OBJECT*>{m[1]});
    // A null object is accepted and empties the list.
    do_obj_buildNodeGroups(nullptr, groups);
    EXPECT_EQ(do_obj_getNodeGroupCount(groups), 0);
}

}  // namespace
