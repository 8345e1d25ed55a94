// Tests of the squad steps under the orders: stopping a squad fires 354 on every member, drops
// their paths and empties the shared list; the formation test reads column 31.
#include "behaviour/events.h"
#include "behaviour/squadorders.h"
#include "commands/groupcmdutils.h"
#include "objects/cmdgroups.h"
#include "objects/commandlists.h"
#include "objects/pathfollowing.h"
#include "objects/tests/grouptestworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

using SquadOrderTest = GroupWorldTest;

TEST_F(SquadOrderTest, StoppingASquadStopsEveryMemberAndEmptiesTheSharedList)
{
    std::vector<_OBJECT*> members = {create(), create(), create()};
    appendToCmdGroup(members[1], members[0], false, false, false);
    appendToCmdGroup(members[2], members[0], false, false, false);
    CGroupCmdUtils::addWait(members[0], 5);
    for (_OBJECT* member : members) {
        setObjectPath(*member, {{10.0f, 10.0f}, {20.0f, 20.0f}});
        ASSERT_GT(do_obj_getPathRemain(*member), 0.0f);
    }
    firedEvents().clear();
    do_obj_stopSquad(members[2]);
    for (const _OBJECT* member : members) {
        EXPECT_EQ(member->hCmdList, 0u);
        EXPECT_EQ(do_obj_getPathRemain(*member), 0.0f);
        EXPECT_NE(std::find(firedEvents().begin(), firedEvents().end(),
                            std::pair<int32_t, int32_t>{member->sObjNr, kEventSquadStopped}),
                  firedEvents().end());
    }
}

TEST_F(SquadOrderTest, FormationSquadsAreTheTypesWithColumn31)
{
    EXPECT_TRUE(do_squad_mainTypeHasCol31(create(kSoldier)));
    EXPECT_FALSE(do_squad_mainTypeHasCol31(create(kTank)));
    EXPECT_FALSE(do_squad_mainTypeHasCol31(nullptr));
    EXPECT_FALSE(do_group_orderMoveTo(10, 10, create(kSoldier)));
}

}  // namespace
