// Tests of the squad stop and the squad actions: a client only asks the host, the deferred-action
// program, the action kinds and their requests, the refused client action numbers and the stop.
#include "behaviour/orders/squadactions.h"
#include "behaviour/squads/squads.h"
#include "behaviour/tests/squadtestworld.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgids.h"
#include "hud/screenfader.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/objext.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zq;
using namespace zq::test;

namespace {

// Marks the parameter slots that the expected command leaves unset. All four slots are compared,
// so a stray parameter fails the test too.
constexpr int32_t U = kCmdParamUnset;

class SquadActionTest : public SquadWorldTest {
protected:
    // A copy of the shared request log in the order asked; each pair is the request number and its
    // argument, so {80, 2} is request 80 asked about action 2.
    std::vector<std::pair<int32_t, int32_t>> asked() const { return g_requestsAsked; }
};

TEST_F(SquadActionTest, AClientsStopAndActionOnlyAskTheHost)
{
    beClient();
    std::vector<_OBJECT*> members = squad(kActionType, 2);
    // A command already in the list makes a stop carried out locally visible, since a stop changes
    // the list's first command.
    CGroupCmdUtils::addCmdWithParams(GROUPCMD_WAITFORDISTANCE, 0, 0, members[0]);
    CGroupCmdUtils::finishCmd(members[0]);
    // Copied by value, because getObjExt gives a pointer to the live record and a comparison
    // through it would always match.
    const _OBJEXT before = *getObjExt(members[0]);
    firedEvents().clear();

    do_squad_stop(members[0]);
    EXPECT_EQ(opcodes(NetStream::Immediate), std::vector<uint16_t>{NETMSG_SQUADSTOP});
    do_squad_action(members[0], 2, 0x1FF);  // the argument travels as its low byte
    EXPECT_EQ(opcodes(NetStream::Immediate), (std::vector<uint16_t>{NETMSG_SQUADSTOP, NETMSG_SQUADACTION}));
    // The third byte is action 2 and the fifth is the argument. The 0 after 0xFF shows that bit 8
    // of 0x1FF was dropped.
    EXPECT_EQ(tail(6, NetStream::Immediate), (std::vector<uint8_t>{0, 0, 2, 0, 0xFF, 0}));

    EXPECT_TRUE(firedEvents().empty());
    EXPECT_TRUE(g_requestsAsked.empty());
    const std::vector<const _GROUPCMD*> cmds = commands(members[0]);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0]->sCode, GROUPCMD_WAITFORDISTANCE);
    EXPECT_EQ(objExtOf(members[0])->lFlags, before.lFlags);
    EXPECT_EQ(objExtOf(members[0])->lLastPosX, before.lLastPosX);

    // A blocked action is not even asked for.
    getObjExt(members[0])->lFlags |= kObjExtBlocksActions;
    do_squad_action(members[0], 3, 0);
    // The count stays at the two earlier messages, so the block is tested before anything is sent.
    EXPECT_EQ(opcodes(NetStream::Immediate).size(), 2u);
}

TEST_F(SquadActionTest, ADeferredActionAppendsTheSevenCommandProgram)
{
    _OBJECT* unit = create(kActionType);
    // Answer 1 to request 80 defers the action. Request 21, which would carry it out at once, must
    // then be missing from the log.
    g_requestAnswer = RequestAnswer::integer(1);
    do_squad_action(unit, 2, 1);
    EXPECT_EQ(asked(), (std::vector<std::pair<int32_t, int32_t>>{{80, 2}}));

    struct Row {
        int16_t code;
        uint32_t flags;
        int16_t params[4];
    };
    // A wait, a check and a conditional jump stand before the action, and the same three follow it
    // with the check for its end. The action number 2 is repeated in both checks and in the action
    // itself.
    const Row expected[] = {
        {GROUPCMD_WAIT, 0x2104, {1000, U, U, U}},
        {GROUPCMD_SQUADACTION_ISPOSSIBLE, 0x104, {2, U, U, U}},
        {GROUPCMD_JMP_ONSTATE_LABEL, 0x80c, {-1, 0, U, U}},
        {GROUPCMD_SQUADACTION, 0x806, {2, U, U, U}},
        {GROUPCMD_WAIT, 0x2104, {1000, U, U, U}},
        {GROUPCMD_SQUADACTION_ISFINISHED, 0x104, {2, U, U, U}},
        {GROUPCMD_JMP_ONSTATE_LABEL, 0x80c, {-1, 0, U, U}},
    };
    const std::vector<const _GROUPCMD*> cmds = commands(unit);
    ASSERT_EQ(cmds.size(), std::size(expected));
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i]->sCode, expected[i].code) << i;
        // Only the low 16 flag bits are compared; a difference in the higher bits goes unnoticed
        // here.
        EXPECT_EQ(cmds[i]->lFlags & 0xFFFF, expected[i].flags) << i;
        for (int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(cmds[i]->sParams[p], expected[i].params[p]) << i << " " << p;
    }
}

TEST_F(SquadActionTest, EachActionKindAsksItsRequest)
{
    using Asked = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t n;
        int32_t a;
        int32_t answer;
        Asked asked;
        size_t commands;
    };
    // One answer serves every request of a case. Request 80 defers on 1 but not on 2; request 81
    // stops the action on 2 and lets it go on with 0 or 1. So {4, 0, 2} ends after request 81,
    // while {4, 0, 1} goes on to request 30.
    const Case cases[] = {
        {2, 0, 0, {{21, kSpecialAction}}, 0},             // special action at once
        {2, 1, 2, {{80, 2}, {21, kSpecialAction}}, 0},    // the type does not defer it
        {3, 0, 0, {{81, 3}, {30, 1}}, 0},                 // kinds 3..5 ask request 30 with 1..3
        {4, 0, 1, {{81, 4}, {30, 3}}, 0},
        {4, 0, 2, {{81, 4}}, 0},                          // not allowed now
        {4, 5, 1, {{80, 4}}, 7},                          // deferred
        {1, 1, 0, {}, 3},                                 // mode switch off: the switch commands
        {7, 542, 2, {{80, 7}, {21, kSpecialAction}}, 0},  // a script names the column itself
    };
    for (const Case& c : cases) {
        // A new unit for each case starts with an empty command list, so the count belongs to this
        // action alone.
        _OBJECT* unit = create(kActionType);
        g_requestsAsked.clear();
        g_requestAnswer = RequestAnswer::integer(c.answer);
        do_squad_action(unit, c.n, c.a);
        EXPECT_EQ(asked(), c.asked) << c.n << " " << c.a;
        EXPECT_EQ(commands(unit).size(), c.commands) << c.n << " " << c.a;
    }
}

TEST_F(SquadActionTest, AClientRequestNamesOnlyActionsOneToFour)
{
    _OBJECT* unit = create(kActionType);
    // With this answer the script call 7, 542 does ask its requests in the table above, so the
    // empty log below comes from the client flag.
    g_requestAnswer = RequestAnswer::integer(2);
    do_squad_action(unit, 7, 542, true);
    do_squad_action(unit, 0, 542, true);
    EXPECT_TRUE(g_requestsAsked.empty());
    do_squad_action(unit, 2, 0, true);
    EXPECT_EQ(asked(), (std::vector<std::pair<int32_t, int32_t>>{{21, kSpecialAction}}));
}

TEST_F(SquadActionTest, BlockedActionsDoNothing)
{
    _OBJECT* unit = create(kActionType);
    getObjExt(unit)->lFlags |= kObjExtBlocksAction1;
    // Unblocked, this call would append the three commands of the mode switch.
    do_squad_action(unit, 1, 1);
    EXPECT_TRUE(commands(unit).empty());
    do_squad_action(unit, 2, 0);  // bit 27 blocks action 1 only
    EXPECT_EQ(g_requestsAsked.size(), 1u);
    // Assigned rather than or-ed in: the bit for action 1 is gone, and the refusal comes from this
    // flag alone.
    getObjExt(unit)->lFlags = kObjExtBlocksActions;
    do_squad_action(unit, 2, 0);
    EXPECT_EQ(g_requestsAsked.size(), 1u);
}

TEST_F(SquadActionTest, TheSpecialMemberCarriesOutTheActionsOfItsType)
{
    std::vector<_OBJECT*> members = squad(kLineType, 2);
    _OBJECT* special = create(kSpecialType);
    appendToCmdGroup(special, members[0], false, false, false);
    getObjExt(members[0])->lFlags |= kObjExtHasCol102Member;

    // Action 1 of the special member's type names the special member itself: the mode switch.
    g_destinationLinePending = true;
    // The order goes to an ordinary member, yet the special member's type decides the action.
    // Argument 0 drops the pending destination line; argument 1 queues the switch on the first
    // member.
    do_squad_action(members[1], 1, 0);
    EXPECT_FALSE(g_destinationLinePending);
    do_squad_action(members[1], 1, 1);
    const std::vector<const _GROUPCMD*> cmds = commands(members[0]);
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[2]->sCode, GROUPCMD_SWITCHALTMODE);
}

TEST_F(SquadActionTest, TheStopSettlesTheSquadAheadOfItsCentre)
{
    std::vector<_OBJECT*> members = squad(kLineType, 3);
    for (_OBJECT* member : members)
        setObjectPath(*member, {{1000.0f, 400.0f}});
    CGroupCmdUtils::addCmdWithParams(GROUPCMD_WAITFORDISTANCE, 0, 0, members[0]);
    CGroupCmdUtils::finishCmd(members[0]);
    CGroupCmdUtils::addCmdWithParams(GROUPCMD_WAIT, 0, 0, members[0]);
    CGroupCmdUtils::finishCmd(members[0]);
    _OBJEXT* ext = getObjExt(members[0]);
    // Replaces all flags, so the exact comparison after the stop also proves that this one was
    // cleared.
    ext->lFlags = kObjExtBlocksPlacement;
    members[1]->fWantedSpeed = 30.0f;
    members[1]->fGpeSpeedFactor = 2.0f;
    members[1]->sDriveDirection = 8;  // along +x
    // Taken before the stop, as the base for the expected resting point.
    const SquadPoint centre = do_squad_getCenter(members[1], true);
    setGameTime(7000);
    firedEvents().clear();

    do_squad_stop(members[1]);

    for (const _OBJECT* member : members)
        EXPECT_LT(do_obj_getPathRemain(*member), 1.0f) << "a standing member's path ends where it stands";
    // Heading 8 moves x only. The 30 equals the wanted speed of the member that was given the
    // stop; the speed factor of 2 does not turn it into 60.
    EXPECT_EQ(ext->lLastPosX, centre.x + 30);
    EXPECT_EQ(ext->lLastPosY, centre.y);
    EXPECT_EQ(ext->lFlags, kObjExtSettling | kObjExtMemberLeft);
    EXPECT_EQ(ext->lSettleTime, 7000);
    const std::vector<const _GROUPCMD*> cmds = commands(members[0]);
    ASSERT_EQ(cmds.size(), 2u);
    // The stop command stands where the distance wait was, and a wait still follows it.
    EXPECT_EQ(cmds[0]->sCode, GROUPCMD_STOPUNITANDEXIT);
    EXPECT_EQ(cmds[1]->sCode, GROUPCMD_WAIT);
    std::vector<int32_t> halts;
    for (const auto& [number, event] : firedEvents()) {
        if (event == kEventSquadHalted || event == kEventSquadHaltedAfter)
            halts.push_back(event);
    }
    // The order matters: every member gets 306 before the first one gets 578. Firing both in a
    // single pass over the squad would give 306, 578, 306 and so on.
    EXPECT_EQ(halts, (std::vector<int32_t>{306, 306, 306, 578, 578, 578}));
    for (const _OBJECT* member : members)
        EXPECT_EQ(eventsOf(member), (std::vector<int32_t>{306, 578}));
}

}  // namespace
