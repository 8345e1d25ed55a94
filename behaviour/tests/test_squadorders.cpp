// Tests of the group orders: the immediate stop, the move-to-point patrol program with and
// without formation, and the timed build.
#include "behaviour/events/events.h"
#include "behaviour/orders/squadorders.h"
#include "behaviour/tests/squadtestworld.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgids.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Stands for a parameter that was never given, kept short so the expected tables stay readable. It
// is not the same as 0: commands with no parameters at all read 0 in the tests below.
constexpr int32_t U = kCmdParamUnset;

// Adds a unit with a one-command list, plus readers that see only what an order appended behind
// that command. The tests give one order and then compare the codes, flags and parameters of the
// commands that follow the first.
class SquadOrderTest : public SquadWorldTest {
protected:
    void TearDown() override
    {
        // The formation test sets this global to mimic a held key. Clearing it here, and not at
        // the end of that test, also covers a test that leaves early through a failed ASSERT.
        g_inputFlags = 0;
        SquadWorldTest::TearDown();
    }
    // A unit that takes orders through its list, whose one command ends at (endX, endY) and has
    // its patrol point at (500, 700).
    _OBJECT* patroller(int16_t type, int32_t endX, int32_t endY)
    {
        _OBJECT* unit = create(type);
        // Without this flag an order does not go through the unit's list and appends nothing, so
        // every unit that is to accept a move needs it.
        unit->lObjAttribs2 |= kAttr2Patrolling;
        // The setters up to finishCmd name no unit, so they act on the command opened here. They
        // have to stay between addCmd and finishCmd.
        CGroupCmdUtils::addCmd(GROUPCMD_GO, unit);
        CGroupCmdUtils::setCmdFlags(kCmdHasDest);
        CGroupCmdUtils::setCmdDest(endX, endY);
        CGroupCmdUtils::setCmdPatrolPoint(500, 700);
        CGroupCmdUtils::finishCmd(unit);
        return unit;
    }
    // The codes of the commands after the first.
    std::vector<int16_t> appendedCodes(const _OBJECT* unit)
    {
        std::vector<int16_t> out;
        for (const _GROUPCMD* cmd : commands(unit))
            out.push_back(cmd->sCode);
        // Drops the unit's own GO. The list must hold at least one command, because erasing the
        // first element of an empty vector is undefined.
        out.erase(out.begin());
        return out;
    }
    const _GROUPCMD* appended(const _OBJECT* unit, int16_t code)
    {
        const std::vector<const _GROUPCMD*> cmds = commands(unit);
        // The search starts at the second command; otherwise a look for GROUPCMD_GO would find the
        // unit's own first command and not the appended one. A code that is absent gives null.
        const auto found =
            std::find_if(cmds.begin() + 1, cmds.end(), [code](const _GROUPCMD* c) { return c->sCode == code; });
        return found == cmds.end() ? nullptr : *found;
    }
};

// The tail that ends every accepted program in these tests, in list order. Only the commands in
// front of it differ with the type, the flags and the held key.
const std::vector<int16_t> kLoop = {GROUPCMD_WAITFORDISTANCE, GROUPCMD_JMP_PATROLBEGIN, GROUPCMD_JMP_ONSTATE,
                                    GROUPCMD_WAIT,            GROUPCMD_JMP,             GROUPCMD_CONTINUE};

// Takes the head by value, so a braced list can be passed and extended while the shared kLoop
// stays unchanged.
std::vector<int16_t> concat(std::vector<int16_t> head, const std::vector<int16_t>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(SquadOrderTest, StoppingASquadStopsEveryMemberButSettlesOnlyTheOrderedOne)
{
    std::vector<_OBJECT*> members = squad(kLineType, 3);
    CGroupCmdUtils::addWait(members[0], 5);
    // A value other than the 1 that settling writes, so members the stop leaves alone can be told
    // from the one it settles.
    for (_OBJECT* member : members)
        member->sActivity = 5;
    // Drops the events fired while the squad was built, so the counts below cover the stop alone.
    firedEvents().clear();
    // The order goes to the last member and not to the leader, which shows that settling follows
    // the ordered object and not the place in the squad.
    do_obj_stopSquad(members[2]);
    for (const _OBJECT* member : members) {
        EXPECT_EQ(member->hCmdList, 0u);  // the one shared list is freed
        // Exactly one event for each member: a count of 0 means a member was missed, a count of 2
        // that it was stopped twice, for example once as the ordered object and again as a squad
        // member.
        EXPECT_EQ(std::count(firedEvents().begin(), firedEvents().end(),
                             std::pair<int32_t, int32_t>{member->sObjNr, kEventSquadStopped}),
                  1);
    }
    EXPECT_EQ(members[2]->sActivity, 1);
    EXPECT_EQ(members[0]->sActivity, 5);
    EXPECT_EQ(members[1]->sActivity, 5);
}

TEST_F(SquadOrderTest, FormationSquadsAreTheTypesWithColumn31)
{
    EXPECT_TRUE(do_squad_mainTypeHasCol31(create(kFormationType)));
    EXPECT_FALSE(do_squad_mainTypeHasCol31(create(kLineType)));
    EXPECT_FALSE(do_squad_mainTypeHasCol31(nullptr));
}

TEST_F(SquadOrderTest, NoPatrolPointNearTheTargetAppendsNothing)
{
    _OBJECT* unit = patroller(kLineType, 600, 600);
    // The patrol point is (500, 700). This target is 21 off in x and exact in y, the next is exact
    // in x and 21 off in y, so a miss on one axis alone must be enough to refuse.
    EXPECT_FALSE(do_group_orderMoveTo(521, 700, unit));
    EXPECT_FALSE(do_group_orderMoveTo(500, 679, unit));
    EXPECT_EQ(commands(unit).size(), 1u);

    // The next order names the patrol point exactly, so only the cleared flag can be the reason
    // for the refusal.
    unit->lObjAttribs2 &= ~kAttr2Patrolling;  // orders do not go through its list
    EXPECT_FALSE(do_group_orderMoveTo(500, 700, unit));
    EXPECT_FALSE(do_group_orderMoveTo(500, 700, create(kLineType)));  // no list
    EXPECT_EQ(commands(unit).size(), 1u);
}

TEST_F(SquadOrderTest, WithoutFormationTheProgramIsTheMoveAndThePatrolLoop)
{
    // The list ends at the target itself, and both lie 10 units from the patrol point on each
    // axis, which is near enough to be accepted.
    _OBJECT* unit = patroller(kLineType, 510, 690);
    ASSERT_TRUE(do_group_orderMoveTo(510, 690, unit));
    EXPECT_EQ(appendedCodes(unit), concat({GROUPCMD_WAITFOROTHERS, GROUPCMD_GO}, kLoop));

    const std::vector<const _GROUPCMD*> cmds = commands(unit);
    // Compares the low 16 bits only; whatever the upper half of the flags holds is left open.
    EXPECT_EQ(cmds[1]->lFlags & 0xFFFF, 0x100u);
    const _GROUPCMD* go = cmds[2];
    // Requires these four bits to be set and leaves the others free, unlike the exact comparisons
    // of the loop commands.
    EXPECT_EQ(go->lFlags & 0x2C2, 0x2C2u);
    EXPECT_EQ(go->lX, 510);  // from the list's end
    EXPECT_EQ(go->lY, 690);
    EXPECT_EQ(go->lDestX, 500);  // to the patrol point
    EXPECT_EQ(go->lDestY, 700);
    EXPECT_EQ(go->lFormationSlot, 0);
    // The third value is the formation kind, 1 for a unit without formation and 3 in the formation
    // test. The fourth is the facing, 269 because the list's end and the target are the same
    // point.
    EXPECT_EQ(std::vector<int16_t>(go->sParams, go->sParams + 4), (std::vector<int16_t>{0, 0, 1, 269}));

    // What each loop command must hold. A command without a destination reads -1 in both
    // coordinates.
    struct Row {
        uint32_t flags;
        bool toPatrolPoint;
        int16_t p0;
        int16_t p1;
    };
    // Flag 0x4 marks parameters given, 0x8 a second parameter.
    const Row loop[] = {{0x10C, true, U, 0},      {0, true, 0, 0},       {0xC, false, 0, 3},
                        {0x10C, false, U, 10000}, {0xC, false, U, -5}, {0, false, 0, 0}};
    // Index 0 is the unit's own GO, 1 the wait for the others and 2 the appended GO, so the loop
    // fills 3 to 8. In flags 0x10C and 0xC both parameter bits are set even where the first value
    // stays unset, as in the 10000 wait.
    for (size_t i = 0; i < std::size(loop); ++i) {
        const _GROUPCMD* cmd = cmds[3 + i];
        EXPECT_EQ(cmd->lFlags & 0xFFFF, loop[i].flags) << i;
        EXPECT_EQ(cmd->lDestX, loop[i].toPatrolPoint ? 500 : -1) << i;
        EXPECT_EQ(cmd->lDestY, loop[i].toPatrolPoint ? 700 : -1) << i;
        EXPECT_EQ(cmd->sParams[0], loop[i].p0) << i;
        EXPECT_EQ(cmd->sParams[1], loop[i].p1) << i;
    }
}

TEST_F(SquadOrderTest, TheFacingTurnsTheTravelAngleAndBit23SkipsTheWait)
{
    // The unit's list end and the facing expected in the GO. From (410, 690) the target lies along
    // +x and gives 0, from (610, 690) along -x and gives 180. With no distance between them there
    // is no direction, and the value is 269.
    struct Case {
        int32_t endX;
        int32_t endY;
        int16_t facing;
    };
    // The target (510, 690) seen from the end: ahead along +y faces 270, along +x 0.
    for (const Case c : {Case{510, 590, 270}, Case{410, 690, 0}, Case{610, 690, 180}, Case{510, 690, 269}}) {
        // A new unit for each case, so its list holds one program only and the lookup of the
        // appended GO is not met by an earlier one.
        _OBJECT* unit = patroller(kLineType, c.endX, c.endY);
        unit->lObjAttribs2 |= kAttr2NoWaitForOthers;
        ASSERT_TRUE(do_group_orderMoveTo(510, 690, unit));
        // With the flag set the program starts directly with the GO; the rest is unchanged.
        EXPECT_EQ(appendedCodes(unit), concat({GROUPCMD_GO}, kLoop));
        EXPECT_EQ(appended(unit, GROUPCMD_GO)->sParams[3], c.facing) << c.endX << "," << c.endY;
    }
}

TEST_F(SquadOrderTest, FormationSquadsLayTheFormationOutFirst)
{
    _OBJECT* unit = patroller(kFormationType, 510, 690);
    // Has to be set before the order, which copies the kind into the program: it returns as the
    // first parameter of the recompute command and the third of the GO.
    getObjExt(unit)->sFormationKind = 3;
    ASSERT_TRUE(do_group_orderMoveTo(510, 690, unit));
    EXPECT_EQ(appendedCodes(unit), concat({GROUPCMD_WAITFOROTHERS, GROUPCMD_RECOMPUTEFORMATION,
                                           GROUPCMD_ASSIGNGETROUTETIX, GROUPCMD_GO},
                                          kLoop));
    const _GROUPCMD* recompute = appended(unit, GROUPCMD_RECOMPUTEFORMATION);
    EXPECT_EQ(recompute->lFlags & 0x802, 0x802u);
    // The formation is laid out at (510, 690), while the GO behind it leads to the patrol point.
    EXPECT_EQ(recompute->lDestX, 510);
    EXPECT_EQ(recompute->lDestY, 690);
    EXPECT_EQ(std::vector<int16_t>(recompute->sParams, recompute->sParams + 4), (std::vector<int16_t>{3, 269, U, U}));
    const _GROUPCMD* routes = appended(unit, GROUPCMD_ASSIGNGETROUTETIX);
    EXPECT_EQ(routes->lFlags & 0xFFFF, 0x80Cu);
    EXPECT_EQ(routes->sParams[0], U);
    // 0 here, when the formation was recomputed just before; 1 below, when the key keeps the old
    // one.
    EXPECT_EQ(routes->sParams[1], 0);
    EXPECT_EQ(appended(unit, GROUPCMD_GO)->sParams[2], 3);

    // Holding the key that keeps the formation leaves the formation as it is.
    g_inputFlags = kInputKeepFormation;
    // A second unit, because the first already carries its program and would show both.
    _OBJECT* kept = patroller(kFormationType, 510, 690);
    getObjExt(kept)->sFormationKind = 3;
    ASSERT_TRUE(do_group_orderMoveTo(510, 690, kept));
    EXPECT_EQ(appendedCodes(kept),
              concat({GROUPCMD_WAITFOROTHERS, GROUPCMD_ASSIGNGETROUTETIX, GROUPCMD_GO}, kLoop));
    EXPECT_EQ(appended(kept, GROUPCMD_ASSIGNGETROUTETIX)->sParams[1], 1);
}

TEST_F(SquadOrderTest, ATimedBuildLivesOneMinute)
{
    EXPECT_EQ(do_obj_createTimed(1, 500, 500, kLineType, "Complex_7", "01"), nullptr);  // no complexes yet

    beHost();
    // Stands first in the list handed over, so simply taking the first entry would mark the wrong
    // object. The mark belongs to the first one of the asked type, and to that one alone.
    _OBJECT* other = create(kFormationType);
    _OBJECT* first = create(kLineType);
    _OBJECT* second = create(kLineType);
    EXPECT_EQ(do_obj_markTimedBuild({other, first, second}, kLineType), first);
    EXPECT_TRUE(gpeHasKey(first, kGpeTimedBuild));
    EXPECT_FALSE(gpeHasKey(second, kGpeTimedBuild));
    EXPECT_FALSE(gpeHasKey(other, kGpeTimedBuild));
    EXPECT_EQ(opcodes().back(), NETMSG_GPE_ADD_ZEROPARAM);
    // 60000 is 0xEA60, sent low byte first as 0x60, 0xEA. It fits 16 bits only when read unsigned.
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{13, 0x60, 0xEA}));  // 60000 as its 16-bit word
    EXPECT_EQ(do_obj_markTimedBuild({other}, kLineType), nullptr);
}

}  // namespace
