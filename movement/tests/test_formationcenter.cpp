// The squad formation centre: the middle of the main row, the midpoint for an even row, the
// object itself without a squad, always lifted by the height shift; and the path debug markers.
#include "movement/formation.h"
#include "movement/pathdebug.h"

#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

class FormationCenterTest : public GroupWorldTest {
protected:
    // A squad of n soldiers at x = 100, 200, ..., y = 500, in that member order.
    std::vector<_OBJECT*> squad(int32_t n, int16_t kind, int16_t width)
    {
        std::vector<_OBJECT*> members{create(kSoldier, 1, 100, 500)};
        for (int32_t i = 1; i < n; ++i) {
            members.push_back(create(kSoldier, 1, int16_t(100 * (i + 1)), 500));
            appendToCmdGroup(members.back(), members.front(), true, false, true);
        }
        // The words as the squad's formation step reads them (squadFormationOf).
        _OBJEXT* ext = getObjExt(members.front());
        ext->sWord120 = kind;
        ext->sFormationKind = width;
        return members;
    }
};

TEST_F(FormationCenterTest, MiddleOfTheMainRow)
{
    const struct {
        int32_t members;
        int16_t kind;
        int16_t width;
        float x;  // 100 per member index, + 100
    } cases[] = {
        {5, 0, 3, 200.0f},  // one row, 3 across: member 1
        {6, 0, 4, 250.0f},  // 4 across: between members 1 and 2
        {5, 1, 3, 400.0f},  // two side rows of 1 first, main row of 3: member 2 + 1
        {3, 0, 0, 100.0f},  // no width counts as 1: the first member
        {2, 0, 9, 150.0f},  // a row narrower than the width: both members
    };
    for (const auto& c : cases) {
        const std::vector<_OBJECT*> members = squad(c.members, c.kind, c.width);
        const std::optional<_vector2D> centre = getSquadFormationCenter(*members.back());
        ASSERT_TRUE(centre.has_value()) << c.members << " kind " << c.kind;
        EXPECT_FLOAT_EQ(centre->x, c.x) << c.members << " kind " << c.kind << " width " << c.width;
        EXPECT_FLOAT_EQ(centre->y, 500.0f);
        world().deleteAllObjects();
        sweep();
    }
}

TEST_F(FormationCenterTest, HeightShiftAndTheObjectAlone)
{
    _OBJECT* alone = create(kSoldier, 1, 300, 400);
    alone->sHeight = 20;
    const std::optional<_vector2D> own = getSquadFormationCenter(*alone);
    ASSERT_TRUE(own.has_value());
    EXPECT_FLOAT_EQ(own->x, 300.0f);
    EXPECT_FLOAT_EQ(own->y, 400.0f - 20.0f / 1.176f);

    const std::vector<_OBJECT*> members = squad(3, 0, 3);
    members[0]->sHeight = 20;  // the asking object's shift lifts the member's point
    const std::optional<_vector2D> centre = getSquadFormationCenter(*members[0]);
    ASSERT_TRUE(centre.has_value());
    EXPECT_FLOAT_EQ(centre->x, 200.0f);
    EXPECT_FLOAT_EQ(centre->y, 500.0f - 20.0f / 1.176f);
}

TEST_F(FormationCenterTest, PathMarkersFollowTheSegmentFlags)
{
    _OBJECT* unit = create(kSoldier, 1, 100, 100);
    CapturedLog::clear();
    setLogOutputHook(CapturedLog::hook);
    drawPathDebug(*unit);  // no path: nothing
    EXPECT_TRUE(CapturedLog::joined().empty()) << CapturedLog::joined();

    setObjectPath(*unit, {{10.5f, 20.9f}, {30.0f, 40.0f}, {-5.7f, 60.0f}});
    _PATHSEGMENT* segments = pathSegments(*unit);
    ASSERT_NE(segments, nullptr);
    segments[0] = {12.0f, 1 | 4};
    segments[1] = {0.0f, 2};
    segments[2] = {5.0f, 0};
    drawPathDebug(*unit);
    setLogOutputHook(nullptr);
    EXPECT_EQ(CapturedLog::joined(), "addOtao 0x8004 10 20 7\n"
                                     "addOtao 0x8004 10 20 266\n"
                                     "addOtao 0x8004 30 40 261\n"
                                     "addOtao 0x8002 30 40 522\n");
}

}  // namespace
