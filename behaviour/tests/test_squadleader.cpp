// Tests of the squad leader: the leader tests, the leader and the next leader by slot, the lead
// passed on when the leader is killed, and the formation position of a member around a centre.
#include "behaviour/combat/objectkill.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/tests/squadtestworld.h"
#include "commands/protocol/netmsgids.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zq;
using namespace zq::test;

namespace {

using SquadLeaderTest = SquadWorldTest;

void setSlot(_OBJECT* object, int16_t x, int16_t y)
{
    object->sFormationX = x;
    object->sFormationY = y;
}

TEST_F(SquadLeaderTest, AUnitAloneOrLeftAloneLeadsItself)
{
    _OBJECT* alone = create(kFormationType);
    setSlot(alone, 3, 2);
    EXPECT_TRUE(do_squad_isLeader(alone));
    EXPECT_TRUE(do_squad_isLeaderFree(alone));
    EXPECT_EQ(do_squad_getLeader(alone), alone);
    EXPECT_EQ(do_squad_pickNewLeader(alone), alone);

    std::vector<_OBJECT*> pair = squad(kFormationType, 2);
    releaseFromCmdGroup(pair[1]);
    ASSERT_NE(squadListOf(pair[0]), nullptr);
    ASSERT_EQ(squadListOf(pair[0])->lObjectCnt, 1);
    setSlot(pair[0], 3, 2);
    EXPECT_TRUE(do_squad_isLeader(pair[0]));
    EXPECT_TRUE(do_squad_isLeaderFree(pair[0]));
    EXPECT_EQ(do_squad_getLeader(pair[0]), pair[0]);

    EXPECT_EQ(do_squad_getLeader(nullptr), nullptr);
    EXPECT_EQ(do_squad_pickNewLeader(nullptr), nullptr);
}

TEST_F(SquadLeaderTest, FormationSquadsLeadFromEitherLeaderSlot)
{
    std::vector<_OBJECT*> members = squad(kFormationType, 3);
    setSlot(members[0], 1, 0);
    setSlot(members[1], -1, 0);
    setSlot(members[2], 0, 0);
    EXPECT_FALSE(do_squad_isLeaderFree(members[0]));
    EXPECT_TRUE(do_squad_isLeaderFree(members[1]));
    EXPECT_TRUE(do_squad_isLeaderFree(members[2]));
    EXPECT_TRUE(do_squad_isLeader(members[0]));  // the first member all the same
    EXPECT_FALSE(do_squad_isLeader(members[2]));
    EXPECT_EQ(do_squad_getLeader(members[0]), members[1]);

    // Without column 31 the first member leads whatever its slot.
    std::vector<_OBJECT*> line = squad(kLineType, 2);
    setSlot(line[0], 4, 4);
    setSlot(line[1], 0, 0);
    EXPECT_TRUE(do_squad_isLeaderFree(line[0]));
    EXPECT_FALSE(do_squad_isLeaderFree(line[1]));
    EXPECT_EQ(do_squad_getLeader(line[1]), line[0]);
}

TEST_F(SquadLeaderTest, WithoutAnyoneInALeaderSlotTheFirstMemberTakesIt)
{
    std::vector<_OBJECT*> members = squad(kFormationType, 3);
    setSlot(members[0], 2, 1);
    setSlot(members[1], 0, 1);
    setSlot(members[2], -2, 0);
    EXPECT_EQ(do_squad_getLeader(members[2]), members[0]);
    EXPECT_EQ(members[0]->sFormationX, 0);
    EXPECT_EQ(members[0]->sFormationY, 0);
    EXPECT_TRUE(do_squad_isLeaderFree(members[0]));
}

TEST_F(SquadLeaderTest, TheNextLeaderStandsNearestToTheLeaderSlot)
{
    struct Case {
        int16_t slots[3][2];
        int32_t picked;
    };
    const Case cases[] = {
        {{{2, 0}, {0, 1}, {1, 1}}, 1},
        {{{0, -1}, {1, 0}, {0, 0}}, 2},
        {{{-1, 0}, {1, 0}, {0, 1}}, 0},  // a tie goes to the first in squad order
        {{{-3, 4}, {5, 0}, {4, 3}}, 0},
    };
    std::vector<_OBJECT*> members = squad(kFormationType, 3);
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 3; ++i)
            setSlot(members[size_t(i)], c.slots[i][0], c.slots[i][1]);
        EXPECT_EQ(do_squad_pickNewLeader(members[1]), members[size_t(c.picked)]) << c.picked;
    }
}

TEST_F(SquadLeaderTest, KillingTheLeaderPassesTheLeadToTheMemberNearestTheLeaderSlot)
{
    beHost();
    std::vector<_OBJECT*> members = squad(kFormationType, 3);
    setSlot(members[0], 2, 0);
    setSlot(members[1], 0, 0);  // the leader, second in squad order
    setSlot(members[2], 1, -1);
    firedEvents().clear();
    do_obj_kill(members[1], 0);
    const std::vector<uint16_t> sent = opcodes();
    EXPECT_NE(std::find(sent.begin(), sent.end(), NETMSG_KILLOBJECT), sent.end());
    EXPECT_EQ(members[2]->sFormationX, 0);
    EXPECT_EQ(members[2]->sFormationY, 0);
    EXPECT_EQ(eventsOf(members[2]), std::vector<int32_t>{kEventTookLeaderSlot});
    EXPECT_TRUE(eventsOf(members[0]).empty());
    EXPECT_EQ(eventsOf(members[1]), (std::vector<int32_t>{295, kEventLeftGroup})) << "its death, then its release";
    EXPECT_EQ(members[0]->sFormationX, 2);

    sweep();
    ASSERT_EQ(squadListOf(members[0])->lObjectCnt, 2);
    EXPECT_EQ(do_squad_getLeader(members[0]), members[2]);

    // Killing a member that does not lead changes no slot.
    firedEvents().clear();
    do_obj_kill(members[0], 1);
    EXPECT_TRUE(eventsOf(members[2]).empty());
    EXPECT_EQ(members[2]->sFormationX, 0);
}

TEST_F(SquadLeaderTest, WithoutLeaderSlotsTheFirstMemberLeadsAndTheNearestSurvivorFollows)
{
    std::vector<_OBJECT*> members = squad(kLineType, 3);
    setSlot(members[0], 0, 0);
    setSlot(members[1], 0, 1);
    setSlot(members[2], 1, 1);
    firedEvents().clear();
    do_obj_kill(members[1], 0);  // not the first member: no new leader
    EXPECT_TRUE(eventsOf(members[0]).empty());
    EXPECT_TRUE(eventsOf(members[2]).empty());
    do_obj_kill(members[0], 0);  // the dead member nearer the slot has left the squad
    EXPECT_EQ(members[2]->sFormationX, 0);
    EXPECT_EQ(members[2]->sFormationY, 0);
    EXPECT_EQ(eventsOf(members[2]), std::vector<int32_t>{kEventTookLeaderSlot});
    EXPECT_EQ(members[1]->sFormationY, 1);

    // A unit alone leads no squad.
    _OBJECT* alone = create(kFormationType);
    firedEvents().clear();
    do_obj_kill(alone, 0);
    EXPECT_EQ(eventsOf(alone), (std::vector<int32_t>{295, kEventLeftGroup})) << "its death and its own release";
    EXPECT_EQ(firedEvents().size(), 2u);
}

TEST_F(SquadLeaderTest, TheFormationPositionTurnsTheSlotByTheSquadHeading)
{
    _OBJECT* alone = create(kFormationType);
    int32_t x = 0;
    int32_t y = 0;
    do_squad_getFormationPos(alone, 37, -37, x, y);
    EXPECT_EQ(x, 32);  // snapped toward zero
    EXPECT_EQ(y, -32);

    std::vector<_OBJECT*> members = squad(kFormationType, 2);
    _OBJEXT* ext = getObjExt(members[0]);
    ASSERT_NE(ext, nullptr);
    struct Case {
        int16_t heading;
        int16_t slotX;
        int16_t slotY;
        int32_t x;
        int32_t y;
    };
    // Spacing 10: x moves by half, y by a quarter of the spacing per slot.
    const Case cases[] = {
        {90, 2, 0, 1010, 2000}, {90, 0, 2, 1000, 2005}, {0, 2, 0, 1000, 2005},
        {0, 0, 2, 990, 2000},   {450, 2, 0, 1010, 2000}, {-270, 2, 0, 1010, 2000},
    };
    for (const Case& c : cases) {
        ext->sAngle = c.heading;
        setSlot(members[1], c.slotX, c.slotY);
        do_squad_getFormationPos(members[1], 1000, 2000, x, y);
        EXPECT_EQ(x, c.x) << c.heading << " " << c.slotX << "," << c.slotY;
        EXPECT_EQ(y, c.y) << c.heading << " " << c.slotX << "," << c.slotY;
    }

    // An object that points at a squad it is no member of leaves the result alone.
    _OBJECT* stranger = create(kFormationType);
    stranger->hSquad = members[0]->hSquad;
    x = -5;
    y = -6;
    do_squad_getFormationPos(stranger, 1000, 2000, x, y);
    stranger->hSquad = 0;
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -6);
}

}  // namespace
