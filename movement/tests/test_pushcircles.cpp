// Push circles: the circles of single objects and formation blocks, the push between fixed
// circles, placement offsets and the capacity errors.
#include "movement/pushcircles.h"

#include "objects/orders/cmdgroups.h"
#include "objects/placed/pushcirclelist.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"

#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kPusher = 9;  // push radius 20 x 20, no formation squad
constexpr int16_t kCircleObject = CPushCircleFuncs::kCircleListType;

class PushCircleTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 31, {1, 2})
            .set(kSoldier, 26, {48})
            .set(kSoldier, 441, {20, 20})
            .set(kPusher, 98, {3})
            .set(kPusher, 441, {20, 20})
            .setFloats(kSettingsRow, 566, {1.0f, 1.0f})
            .set(kCircleObject, 98, {0})
            .load();
    }
    CPushCircleFuncs funcs;
};

}  // namespace

TEST_F(PushCircleTest, OneMemberSquadGivesThreeCircles)
{
    _OBJECT* unit = create(kSoldier, 1, 1000, 1000);
    _PUSHCIRCLE c[8];
    ASSERT_EQ(funcs.getSquadCircles(*unit, c, 0, 8, 500.0f, 600.0f, 2.0f), 3);
    std::vector<float> xs{c[0].x, c[1].x, c[2].x};
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{468.0f, 500.0f, 532.0f}));
    for (const _PUSHCIRCLE& k : c) {
        if (&k - c >= 3)
            break;
        EXPECT_EQ(k.y, 600.0f);
        EXPECT_EQ(k.r, 40.0f);
    }
    _OBJECT* plain = create(kTank, 1, 1000, 1000);
    EXPECT_EQ(funcs.getSquadCircles(*plain, c, 0, 8, 0.0f, 0.0f, 1.0f), 0);
}

TEST_F(PushCircleTest, FormationBlockIsRotatedAndCapacityChecked)
{
    _OBJECT* a = create(kSoldier, 1, 1000, 1000);
    for (int32_t i = 0; i < 5; ++i)
        appendToCmdGroup(create(kSoldier, 1, 1000, 1000), a, true, false, true);
    getObjExt(a)->sFormationWidth = 3;
    // 6 members at width 3: half width 48, half depth 24; across 2 * 2 + 3 = 7 circles 16 apart,
    // along 2 * 1 + 1 = 3 circles 24 apart.
    std::vector<_PUSHCIRCLE> c(256);
    ASSERT_EQ(funcs.getSquadCircles(*a, c.data(), 90, 256, 0.0f, 0.0f, 1.0f), 21);
    // Heading 90: s = 0, no turn; y halved.
    EXPECT_FLOAT_EQ(c[0].x, -48.0f);
    EXPECT_FLOAT_EQ(c[0].y, 0.0f);
    EXPECT_FLOAT_EQ(c[2].y, 24.0f);
    EXPECT_FLOAT_EQ(c[20].x, 48.0f);
    // Heading 0: s = 90, across runs along y.
    ASSERT_EQ(funcs.getSquadCircles(*a, c.data(), 0, 256, 0.0f, 0.0f, 1.0f), 21);
    EXPECT_NEAR(c[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(c[0].y, -24.0f, 1e-4f);

    EXPECT_EQ(funcs.getSquadCircles(*a, c.data(), 0, 20, 100.0f, 200.0f, 1.0f), 0);
    EXPECT_NE(funcs.lastError().find("CPushCircleFuncs::getSquadCircles:\nmax. circles exceeded\nsGroup: 5\npos: (100,200)"),
              std::string::npos)
        << funcs.lastError();
    EXPECT_NE(funcs.lastError().find("pushcircles.cpp("), std::string::npos);
    EXPECT_EQ(funcs.getSquadCircles(*a, c.data(), 0, 0, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(funcs.lastError(), "max. circles exceeded");
}

TEST_F(PushCircleTest, PushEndsWhenNothingOverlapsOrTheDirectionTurns)
{
    // No overlap: nothing moves.
    _PUSHCIRCLE moving[1] = {{0.0f, 0.0f, 50.0f}};
    const _PUSHCIRCLE far[1] = {{500.0f, 0.0f, 50.0f}};
    funcs.pushCircleSet(moving, 1, far, 1);
    EXPECT_EQ(moving[0].x, 0.0f);
    EXPECT_EQ(funcs.crowding(), 0.0f);

    // One fixed circle: pushed straight away until clear.
    const _PUSHCIRCLE one[1] = {{-30.0f, 0.0f, 50.0f}};
    funcs.pushCircleSet(moving, 1, one, 1);
    EXPECT_EQ(moving[0].x, 80.0f);  // 40, 80: 110 apart, clear
    EXPECT_EQ(moving[0].y, 0.0f);

    // Fixed circles on both sides: one step right, then the push turns back by 180 degrees.
    moving[0] = {0.0f, 0.0f, 50.0f};
    const _PUSHCIRCLE sides[2] = {{-60.0f, 0.0f, 50.0f}, {70.0f, 0.0f, 50.0f}};
    funcs.pushCircleSet(moving, 1, sides, 2);
    EXPECT_EQ(moving[0].x, 40.0f);
    EXPECT_GT(funcs.crowding(), 0.0f);
}

TEST_F(PushCircleTest, PlacementOffsetAndTheIgnoreFlag)
{
    _OBJECT* unit = create(kPusher, 1, 100, 100);
    create(kPusher, 2, 1010, 1000);  // a static neighbour just right of the destination
    funcs.placeWithPushCircles(1000, 1000, *unit, 0);
    EXPECT_LT(funcs.lastPushX(), 0);
    EXPECT_EQ(funcs.lastPushY(), 0);
    EXPECT_EQ(funcs.lastPushX() % 40, 0);  // whole steps of 40

    funcs.placeWithPushCircles(2000, 2000, *unit, 0);  // nothing around
    EXPECT_EQ(funcs.lastPushX(), 0);
    EXPECT_EQ(funcs.lastPushY(), 0);

    getObjExt(unit)->lFlags |= 0x40;
    funcs.placeWithPushCircles(1000, 1000, *unit, 0);
    EXPECT_EQ(funcs.lastPushX(), 0);
    EXPECT_EQ(funcs.lastPushY(), 0);
}

TEST_F(PushCircleTest, PushCircleObjectsBringTheirOwnCirclesAmongTheStaticOnes)
{
    _OBJECT* block = create(kCircleObject, 0, 1000, 1000);
    // Filed under its key as the level's circle objects are.
    opsIdSectorsInsertObject(objectWorld().osectors, block);
    _PUSHCIRCLELIST list;
    list.count = 3;
    const int8_t triples[3][3] = {{0, 0, 2}, {2, -1, 1}, {-3, 0, 4}};
    std::memcpy(list.circles, triples, sizeof(triples));
    setPushCircleList(*block, list);
    create(kPusher, 2, 1200, 1000);
    create(kPusher, 2, 3000, 1000);  // outside the box

    const int32_t box[4] = {900, 900, 1300, 1100};
    std::vector<_PUSHCIRCLE> c(CPushCircleFuncs::kStaticCapacity);
    ASSERT_EQ(funcs.getStaticCircles(box, c.data(), -1, 0, false), 6);
    const _PUSHCIRCLE expected[3] = {{1000.0f, 1000.0f, 64.0f}, {1064.0f, 968.0f, 32.0f}, {904.0f, 1000.0f, 128.0f}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c[size_t(i)].x, expected[i].x) << i;
        EXPECT_EQ(c[size_t(i)].y, expected[i].y) << i;
        EXPECT_EQ(c[size_t(i)].r, expected[i].r) << i;
    }
    EXPECT_EQ(c[3].r, 20.0f);  // the neighbour's three circles follow
    EXPECT_EQ(funcs.getStaticCircles(box, c.data(), block->sOpsId, 0, false), 3) << "the caller's own key is left out";

    // A unit placed on the block is pushed off it.
    _OBJECT* unit = create(kPusher, 1, 100, 100);
    funcs.placeWithPushCircles(1000, 1000, *unit, 0);
    EXPECT_NE(funcs.lastPushX(), 0);

    // The list does not fit: the limit text without a position, and no circles.
    EXPECT_EQ(funcs.getSquadCircles(*block, c.data(), 0, 2, 1000.0f, 1000.0f, 1.0f), 0);
    EXPECT_NE(funcs.lastError().find("CPushCircleFuncs::getSquadCircles:\nmax. circles exceeded"), std::string::npos);
    EXPECT_EQ(funcs.lastError().find("sGroup"), std::string::npos);

    // A count beyond the record's room reads the 18 triples there are; a count of 0 gives nothing.
    list.count = 200;
    setPushCircleList(*block, list);
    EXPECT_EQ(funcs.getSquadCircles(*block, c.data(), 0, 256, 0.0f, 0.0f, 1.0f), kPushCircleListMax);
    list.count = 0;
    setPushCircleList(*block, list);
    EXPECT_EQ(funcs.getSquadCircles(*block, c.data(), 0, 256, 0.0f, 0.0f, 1.0f), 0);
}
